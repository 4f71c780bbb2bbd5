#pragma once
// TMovFlagF (MovFlagF): the movie-flags dialog, thin over lending/MovieFlags.
// One object lives from program start to end; its eight check states, the
// combo box text and the other-text history persist between uses. The
// history is read from mavora.ini (section Mov_Flag_INE, a counted list from
// index 0) when the dialog is made and written back when it is destroyed.
//
// The creator hands it the catalogue: the result set whose current record's
// INE_F FlagText and LoadFlagString read, and the schema flags (HasOtherFlag).
// Without them INE_F reads as empty and HasOtherFlag as false.
#include <QDialog>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "lending/MovieFlags.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace mavora {

class TMovFlagF : public QDialog {
    Q_OBJECT
public:
    explicit TMovFlagF(QWidget* parent = nullptr);  // FormCreate
    ~TMovFlagF() override;                          // FormDestroy

    void SetCatalogue(const ResultSet* query, const SchemaFlags* flags);

    QFrame* Panel1;
    QCheckBox* CheckBox1;  // Sci-Fi
    QCheckBox* CheckBox2;  // Horor
    QCheckBox* CheckBox3;  // Sex, porno
    QCheckBox* CheckBox4;  // Akcia
    QCheckBox* CheckBox5;  // Komédia
    QCheckBox* CheckBox6;  // Koncert
    QCheckBox* CheckBox7;  // Iné:
    QCheckBox* CheckBox8;  // Rozpávka
    QComboBox* ComboBox1;  // the other text, with the history as items
    QPushButton* BitBtn1;  // confirm, result 1
    QPushButton* BitBtn2;  // cancel, result 2
    QLabel* Label1;        // the caller's message

    // The result string (CP1250) from the check states and the other text;
    // a new other text joins the history.
    std::string BuildFlagString();
    // The readable genres of a MOV_FLAG value (CP1250).
    std::string FlagText(std::string_view movFlag) const;
    // Sets the check boxes (and, with INE_F, the other text) from a value;
    // "XX_NM" reports error 26 and leaves every box clear.
    void LoadFlagString(std::string_view movFlag);
    // Shows the dialog modally: 1 for the confirm button, 2 for cancel, Esc
    // or the close box.
    int Execute(const QString& message, const QString& confirmCaption, const QString& cancelCaption,
                bool confirmEnabled, bool cancelEnabled);

    MovieGenres Genres() const;
    const std::vector<std::string>& History() const { return m_history; }

    // Runs on every click of the eight boxes and on activation.
    void CheckBox2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCheckBox* BoxOf(Genre genre) const;
    std::string CurrentIneF() const;
    bool HasOtherFlag() const { return m_flags && m_flags->HasOtherFlag; }

    const ResultSet* m_query = nullptr;
    const SchemaFlags* m_flags = nullptr;
    std::vector<std::string> m_history;  // CP1250, insertion order
};

}  // namespace mavora
