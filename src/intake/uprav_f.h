#pragma once
// TUpravF: the edit dialog of "&Uprav..." (name, note and, through the
// movie-flags dialog, the genre flags of the selected disc), and the delete
// command of "&Vymaž".
//
// Use: create once, hand it the catalogue (Query1 and the schema flags of the
// open catalogue, owned by the creator) with SetCatalogue and the program's
// movie-flags dialog with SetMovieFlagsDialog; EditSelectedDisc runs the
// whole edit command. Closing only hides the dialog.
//
// A flag change confirmed in the flags dialog is held in the selected record
// until the dialog's OK posts it together with name and note; Storno throws
// it away, so a cancelled edit writes nothing at all.
#include <QDialog>
#include <QPushButton>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"

class QLabel;
class QLineEdit;

namespace mavora {

class MainWindowHost;
class TMovFlagF;

// A push button whose caption wraps onto several lines when it is narrow.
class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TUpravF : public QDialog {
    Q_OBJECT
public:
    explicit TUpravF(QWidget* parent = nullptr);

    void SetCatalogue(ResultSet* query, const SchemaFlags* flags);
    void SetMovieFlagsDialog(TMovFlagF* dialog);

    QLabel* LabeledEdit1Label;
    QLineEdit* LabeledEdit1;  // "Názov:", at most 32 characters typed
    QLabel* LabeledEdit2Label;
    QLineEdit* LabeledEdit2;  // "Poznámka:", at most 64 characters typed
    QPushButton* BitBtn1;     // "&Ok"
    QPushButton* BitBtn2;     // "&Storno"
    WrappingButton* BitBtn3;  // "Film - príznaky"

    // The edit command (Uprav1Click of the main window): fills the dialog
    // from the selected record, shows it and on OK stores the name and the
    // note the user changed; a field left as shown keeps what is stored.
    // Any failure reports error 7.
    void EditSelectedDisc();
    // The movie-flags button.
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TMovFlagF* MovieFlags();

    ResultSet* m_query = nullptr;
    const SchemaFlags* m_flags = nullptr;
    TMovFlagF* m_movFlag = nullptr;
    TMovFlagF* m_ownMovFlag = nullptr;
};

// The delete command of "&Vymaž" (Vyma1): asks, deletes the
// selected disc with the table held exclusively, packs the table and offers
// the renumbering. A failure of the delete reports error 9 and changes
// nothing; the catalogue is open again afterwards in every case.
void DeleteSelectedDisc(MainWindowHost& form);

}  // namespace mavora
