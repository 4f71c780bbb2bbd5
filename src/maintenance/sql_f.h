#pragma once
// TSQLF: the SQL dialog. The user keeps six SQL commands of their own in
// Edit1 ... Edit6 (at most 128 characters each), checks one of the radio
// buttons "Príkaz 1:" ... "Príkaz 6:" and confirms with "&Ok"; the checked
// command becomes ChosenSQL and runs in the catalogue's result set
// (RunSqlCommandDialog).
//
// One object lives from program start to end and is only hidden between
// uses, so the typed texts and the checked button stay, also after
// "&Storno". The six texts are read from mavora.ini (section SQL, keys 1 to
// 6) when it is made and written back when it is destroyed, whatever
// happened in between; a failure of either reports error 15.
#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "catalogue/ResultSet.h"
#include "shared/Progress.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mavora {

// The command of the last confirmation of the dialog (CP1250), kept for the
// whole run; emptied each time the dialog becomes active.
extern std::string ChosenSQL;

class TSQLF : public QDialog {
    Q_OBJECT
public:
    explicit TSQLF(QWidget* parent = nullptr);  // FormCreate
    ~TSQLF() override;                          // FormDestroy

    static constexpr int kCommands = 6;
    static constexpr int kMaxLength = 128;

    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton4;
    QRadioButton* RadioButton5;
    QRadioButton* RadioButton6;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QPushButton* BitBtn1;  // "&Ok", default; its "Tag" property is the chosen command, 0 ... 5
    QPushButton* BitBtn2;  // "&Storno"

    // Copies the tag of the radio button just checked into BitBtn1's tag.
    void RadioButton1Click(QRadioButton* sender);
    // ChosenSQL := the text of the edit box of BitBtn1's tag; closes with OK.
    // A text with characters Windows-1250 lacks is not taken: a message
    // names them, and the dialog stays open.
    void BitBtn1Click();
    void FormActivate();

    QRadioButton* RadioButton(int index) const { return m_radios[size_t(index)]; }
    QLineEdit* Edit(int index) const { return m_edits[size_t(index)]; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // FormKeyPress: Esc closes without a choice

private:
    void FormCreate();
    void FormDestroy();

    std::array<QRadioButton*, kCommands> m_radios{};
    std::array<QLineEdit*, kCommands> m_edits{};
};

// "&SQL príkaz...": shows the dialog modally; on "&Ok" runs ChosenSQL in query
// (OpenSqlCommand) over the catalogue of the program's folder under progress
// (the progress window, whose Stop! ends a command that runs too long) and
// then showRows (the main window's grid set-up and layout); a pending change
// is posted at the end. Any failure, Stop! included, reports error 11 and
// leaves query closed, so the grid stays empty until the whole catalogue is
// opened again.
void RunSqlCommandDialog(TSQLF& dialog, ResultSet& query, Progress& progress, const std::function<void()>& showRows);

}  // namespace mavora
