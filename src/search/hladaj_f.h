#pragma once
// THladajF (HladajF): the search dialog. It searches nothing itself: it keeps
// what the user states on its three pages, enables "Št&art !" by the rule of
// the page whose control was touched last, warns before diacritics variations
// are switched on, and hands its state to the engine as a SearchRequest.
//
// Created once at program start and kept, so every control keeps its value
// from one search to the next. Section HLADAJ_F of mavora.ini keeps Edit5
// (E5, ".WAV"), the page (P1, 2) and CheckBox9 (C9, true) across runs: read
// at creation, written at destruction (error 24 when that fails).
//
// The rules are wired to exactly these events, as users of the program know
// them: LabeledEdit1Change to change, click, focus in and out of the two
// labeled edits and clicks of CheckBox1, CheckBox2, RadioButton1 and
// RadioButton2; CheckBox3Click to clicks and focus changes of the four
// extension boxes, focus changes of CheckBox5 and Edit1 and focus entering
// Edit5; Edit2Change to change, click and focus changes of Edit2, Edit3, Edit4
// and clicks and focus changes of RadioButton3 to 5. CheckBox5 has no click
// handler: checking it shows on the Start button only when the focus enters
// or leaves it.
#include <QDialog>
#include <QEvent>
#include <vector>

#include "catalogue/Catalogue.h"
#include "search/SearchRequest.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace mavora {

class THladajF : public QDialog {
    Q_OBJECT
public:
    explicit THladajF(QWidget* parent = nullptr);  // FormCreate
    ~THladajF() override;                          // FormDestroy

    // The catalogue's schema flags (HasInsertDate); without them the date
    // criterion is disabled.
    void SetSchema(const SchemaFlags* flags) { m_flags = flags; }

    QTabWidget* TabbedNotebook1;
    // Page 0 "Štandardne".
    QLineEdit* LabeledEdit1;
    QLineEdit* LabeledEdit2;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    // Page 1 "MP3/WMA".
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QCheckBox* CheckBox8;
    QCheckBox* CheckBox9;
    QLineEdit* Edit5;
    QCheckBox* CheckBox5;
    QLineEdit* Edit1;
    // Page 2 "Špeciálne".
    QRadioButton* RadioButton3;
    QLineEdit* Edit2;
    QRadioButton* RadioButton4;
    QLineEdit* Edit3;
    QRadioButton* RadioButton5;
    QLineEdit* Edit4;
    // Below the notebook.
    QCheckBox* CheckBox6;
    QCheckBox* CheckBox7;
    QLabel* Label2;
    QPushButton* BitBtn1;  // "Št&art !", result 1
    QPushButton* BitBtn2;  // "&Storno", result 2
    QLabel* Label1;             // hidden
    QRadioButton* RadioButton6;  // hidden, disabled, selected
    QRadioButton* RadioButton7;  // hidden

    // The state of the controls as the engine reads it, texts in CP1250.
    SearchRequest Request() const;

    void LabeledEdit1Change();
    void CheckBox3Click();
    void Edit2Change();
    void CheckBox6Click();
    void FormActivate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum Rule { None, Page0, Page1, Page2 };
    // Runs rule on the given events of a control.
    void Wire(QWidget* control, Rule onChangeOrClick, Rule onFocusIn, Rule onFocusOut);
    void Run(Rule rule);
    Rule RuleOf(QObject* control, QEvent::Type type) const;
    void FormDestroy();

    struct Wiring {
        QObject* control;
        Rule click, focusIn, focusOut;
    };
    std::vector<Wiring> m_wiring;
    const SchemaFlags* m_flags = nullptr;
    bool m_inOwnBox = false;
    bool m_awayInOwnBox = false;
};

}  // namespace mavora
