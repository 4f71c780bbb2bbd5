/*
 * Builds the search dialog's three tab pages and bottom row as absolutely placed child widgets,
 * then restores three settings from the ini section and writes them back on destruction. Wire
 * records, for each control, which of the three Start-enabling rules runs on change or click, on
 * focus in and on focus out; signals and the dialog's own event filter both end in Run. Showing or
 * reactivating the dialog runs all three rules through FormActivate. The exception is coming back
 * from the variations warning, which changeEvent recognises through m_inOwnBox. Request copies
 * every control's state into a SearchRequest.
 */
#include "search/hladaj_f.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <utility>

#include "shared/IniFile.h"
#include "shared/Libr.h"
#include "shared/Prompts.h"
#include "shared/QtText.h"
#include "shared/SettingsNotSaved.h"
#include "shared/TypingLimit.h"

namespace mavora {
namespace {

// Read by the constructor and written by FormDestroy under the same keys E5, P1 and C9, so both
// sides must keep the same section and keys.
constexpr const char* kSection = "HLADAJ_F";
constexpr uint32_t kErrorSettings = 24;
// Bounds the stored page index and must equal the number of addTab calls in the constructor.
constexpr int kPageCount = 3;

// Works for any widget whose constructor takes (caption, parent); the parent owns the control and
// deletes it with itself.
template <typename T>
T* Make(QWidget* parent, const char* name, const QString& caption, int x, int y, int width, int height = 17) {
    auto* control = new T(caption, parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(x, y, width, height);
    return control;
}

// A maxLength of zero or less installs no typing limit, which is how the labeled edits come out
// unlimited.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int x, int y, int width, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, width, 21);
    if (maxLength > 0) TypingLimit::Install(edit, maxLength);
    return edit;
}

// The caption that the edit with label carries above it.
QLineEdit* MakeLabeledEdit(QWidget* parent, const char* name, const QString& caption, int x, int y, int width) {
    // The edit sits 15 pixels below the label's y. For example LabeledEdit1 has its label at y 4
    // and its edit at y 19.
    QLineEdit* edit = MakeEdit(parent, name, x, y + 15, width, 0);
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    label->move(x, y);
    label->adjustSize();
    label->setBuddy(edit);
    return edit;
}

}  // namespace

THladajF::THladajF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HladajF"));
    setWindowTitle(QStringLiteral("Hľadať"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(SansSerifFont(11));
    setFixedSize(342, 248);

    TabbedNotebook1 = new QTabWidget(this);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
    TabbedNotebook1->setGeometry(4, 4, 334, 160);
    auto* page0 = new QWidget;
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    page0->setObjectName(QStringLiteral("Page0"));
    page1->setObjectName(QStringLiteral("Page1"));
    page2->setObjectName(QStringLiteral("Page2"));
    TabbedNotebook1->addTab(page0, QStringLiteral("Štandardne"));
    TabbedNotebook1->addTab(page1, QStringLiteral("MP3/WMA"));
    TabbedNotebook1->addTab(page2, QStringLiteral("Špeciálne"));

    LabeledEdit1 = MakeLabeledEdit(page0, "LabeledEdit1", QStringLiteral("Názov:"), 8, 4, 312);
    LabeledEdit2 = MakeLabeledEdit(page0, "LabeledEdit2", QStringLiteral("Poznámka:"), 8, 42, 312);
    CheckBox1 = Make<QCheckBox>(page0, "CheckBox1", QStringLiteral("Veľké / malé písmená"), 8, 88, 170);
    CheckBox2 = Make<QCheckBox>(page0, "CheckBox2", QStringLiteral("Len celé slová"), 8, 108, 170);
    RadioButton1 = Make<QRadioButton>(page0, "RadioButton1", QStringLiteral("Podľa názvu"), 190, 88, 130);
    RadioButton2 = Make<QRadioButton>(page0, "RadioButton2", QStringLiteral("Podľa poznámky"), 190, 108, 130);
    // Radio buttons sharing a parent are mutually exclusive, so page 0, page 2 and the dialog's
    // own row each form a separate group.
    RadioButton1->setChecked(true);

    CheckBox3 = Make<QCheckBox>(page1, "CheckBox3", QStringLiteral(".MP3"), 8, 8, 80);
    CheckBox4 = Make<QCheckBox>(page1, "CheckBox4", QStringLiteral(".WMA"), 8, 28, 80);
    CheckBox8 = Make<QCheckBox>(page1, "CheckBox8", QStringLiteral(".MP4"), 8, 48, 80);
    // CheckBox9 has no caption; the extension it stands for is the text of Edit5 beside it, which
    // Request passes on together with it.
    CheckBox9 = Make<QCheckBox>(page1, "CheckBox9", QString(), 8, 70, 18);
    Edit5 = MakeEdit(page1, "Edit5", 28, 68, 100, 80);
    CheckBox5 = Make<QCheckBox>(page1, "CheckBox5", QStringLiteral("Hľadať text:"), 8, 100, 100);
    Edit1 = MakeEdit(page1, "Edit1", 110, 98, 210, 80);
    CheckBox3->setChecked(true);
    CheckBox4->setChecked(true);
    CheckBox8->setChecked(true);

    RadioButton3 = Make<QRadioButton>(page2, "RadioButton3", QStringLiteral("Podľa dátumu vloženia:"), 8, 10, 170);
    Edit2 = MakeEdit(page2, "Edit2", 180, 8, 100, 10);
    RadioButton4 = Make<QRadioButton>(page2, "RadioButton4", QStringLiteral("Podľa počtu súborov:"), 8, 38, 170);
    Edit3 = MakeEdit(page2, "Edit3", 180, 36, 60, 5);
    RadioButton5 = Make<QRadioButton>(page2, "RadioButton5", QStringLiteral("Podľa názvu súboru:"), 8, 66, 170);
    Edit4 = MakeEdit(page2, "Edit4", 8, 86, 312, 80);
    RadioButton5->setChecked(true);

    CheckBox6 = Make<QCheckBox>(this, "CheckBox6", QStringLiteral("Variácie diakritiky"), 10, 170, 160);
    CheckBox7 = Make<QCheckBox>(this, "CheckBox7", QStringLiteral("Fulltext"), 10, 190, 76);
    Label2 = Make<QLabel>(this, "Label2", QStringLiteral("(používajte aj nak +)"), 88, 190, 150);
    BitBtn1 = Make<QPushButton>(this, "BitBtn1", QStringLiteral("Št&art !"), 174, 216, 78, 25);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    BitBtn2 = Make<QPushButton>(this, "BitBtn2", QStringLiteral("&Storno"), 258, 216, 78, 25);
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    Label1 = Make<QLabel>(this, "Label1", QStringLiteral("Výsledok:"), 10, 222, 52);
    RadioButton6 = Make<QRadioButton>(this, "RadioButton6", QStringLiteral("Text"), 64, 220, 50);
    RadioButton7 = Make<QRadioButton>(this, "RadioButton7", QStringLiteral("Mriežka"), 116, 220, 60);
    RadioButton6->setChecked(true);
    // The result choice is built but hidden, and Request reads neither of its buttons.
    RadioButton6->setEnabled(false);
    Label1->hide();
    RadioButton6->hide();
    RadioButton7->hide();

    // Start and Storno close with codes 1 and 2, while Esc closes with reject, so callers can tell
    // all three apart.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(2); });
    // Also fires when CheckBox6Click unchecks the box itself; the handler then returns at once
    // because the box is unchecked.
    connect(CheckBox6, &QCheckBox::toggled, this, [this] { CheckBox6Click(); });

    for (QLineEdit* edit : {LabeledEdit1, LabeledEdit2}) Wire(edit, Page0, Page0, Page0);
    for (QWidget* button : std::initializer_list<QWidget*>{CheckBox1, CheckBox2, RadioButton1, RadioButton2})
        Wire(button, Page0, None, None);
    for (QCheckBox* box : {CheckBox3, CheckBox4, CheckBox8, CheckBox9}) Wire(box, Page1, Page1, Page1);
    // With no click rule, Wire connects no signal here but still installs the event filter, so
    // only the focus events re-evaluate Start.
    Wire(CheckBox5, None, Page1, Page1);
    Wire(Edit1, None, Page1, Page1);
    // Edit5 re-runs the page 1 rule only when the focus enters it; typing into it changes nothing
    // until another wired event.
    Wire(Edit5, None, Page1, None);
    for (QLineEdit* edit : {Edit2, Edit3, Edit4}) Wire(edit, Page2, Page2, Page2);
    for (QRadioButton* button : {RadioButton3, RadioButton4, RadioButton5}) Wire(button, Page2, Page2, Page2);

    // FormCreate: what the last run kept.
    try {
        const IniFile settings = ProgramSettings();
        Edit5->setText(ToQString(settings.ReadString(kSection, "E5", ".WAV")));
        // The default 2 opens the "Špeciálne" page.
        const int page = settings.ReadInteger(kSection, "P1", 2);
        // A page the notebook does not have opens the first run's page.
        TabbedNotebook1->setCurrentIndex(page >= 0 && page < kPageCount ? page : 2);
        CheckBox9->setChecked(settings.ReadBool(kSection, "C9", true));
    } catch (const std::exception&) {
        // A throw leaves the controls after the failing read at their constructed values. For
        // example CheckBox9 then stays unchecked, although its stored default is true.
        ReportError(kErrorSettings);
    }
    TabbedNotebook1->setFocus();
}

// This runs before the QWidget base deletes the children, so Edit5, TabbedNotebook1 and CheckBox9
// still exist here; moving the save any later would read deleted widgets.
THladajF::~THladajF() {
    FormDestroy();
}

void THladajF::FormDestroy() {
    // Failures are reported and swallowed, so no exception leaves the destructor.
    try {
        IniFile settings = ProgramSettings();
        settings.WriteString(kSection, "E5", FromQString(Edit5->text()));
        settings.WriteInteger(kSection, "P1", TabbedNotebook1->currentIndex());
        settings.WriteBool(kSection, "C9", CheckBox9->isChecked());
    } catch (const std::exception& failure) {
        ReportSettingsNotSaved(kErrorSettings, failure, QStringLiteral("nastavenia hľadania"));
    }
}

// Every control is appended and filtered, even with a None click rule, because its focus rules
// depend on the filter. RuleOf uses the first entry for a control.
void THladajF::Wire(QWidget* control, Rule onChangeOrClick, Rule onFocusIn, Rule onFocusOut) {
    m_wiring.push_back({control, onChangeOrClick, onFocusIn, onFocusOut});
    control->installEventFilter(this);
    if (onChangeOrClick == None) return;
    // textChanged also fires on setText, so text set by the program runs the rule too.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::textChanged, this, [this, onChangeOrClick] { Run(onChangeOrClick); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // A click, and a change of state made by the program, as the system's
        // check boxes and radio buttons report both.
        connect(button, &QAbstractButton::clicked, this, [this, onChangeOrClick] { Run(onChangeOrClick); });
        // A user click emits both clicked and toggled, so the rule runs twice; the rules only set
        // enabled states, so repeating them is harmless. Checking a radio button also toggles its
        // previously checked sibling, which runs that sibling's rule.
        connect(button, &QAbstractButton::toggled, this, [this, onChangeOrClick] { Run(onChangeOrClick); });
    }
}

// Linear search of m_wiring; a control that was never wired, or an event type not listed, yields
// None.
THladajF::Rule THladajF::RuleOf(QObject* control, QEvent::Type type) const {
    for (const Wiring& wiring : m_wiring) {
        if (wiring.control != control) continue;
        switch (type) {
        case QEvent::FocusIn: return wiring.focusIn;
        case QEvent::FocusOut: return wiring.focusOut;
        // A click into an edit; buttons report their clicks by signal.
        case QEvent::MouseButtonRelease: return qobject_cast<QLineEdit*>(control) ? wiring.click : None;
        default: return None;
        }
    }
    return None;
}

// The rule runs before the event is passed on, and the rule itself never stops it from reaching
// the control.
bool THladajF::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut || type == QEvent::MouseButtonRelease)
        Run(RuleOf(watched, type));
    return QDialog::eventFilter(watched, event);
}

void THladajF::Run(Rule rule) {
    switch (rule) {
    case Page0: LabeledEdit1Change(); break;
    case Page1: CheckBox3Click(); break;
    case Page2: Edit2Change(); break;
    case None: break;
    }
}

// Start needs text in at least one of the two edits; a blank name with a note still enables it.
void THladajF::LabeledEdit1Change() {
    BitBtn1->setEnabled(!LabeledEdit1->text().isEmpty() || !LabeledEdit2->text().isEmpty());
}

// Trace: all four extension boxes unchecked and CheckBox5 unchecked gives Start disabled. Checking
// any box enables Edit1 and therefore Start, even while Edit1 is empty.
void THladajF::CheckBox3Click() {
    const bool anyExt =
        CheckBox3->isChecked() || CheckBox4->isChecked() || CheckBox8->isChecked() || CheckBox9->isChecked();
    CheckBox5->setEnabled(anyExt);
    Edit1->setEnabled(anyExt);
    // Edit1's text is not asked for; a checked CheckBox5 keeps Start enabled
    // even while it is disabled.
    BitBtn1->setEnabled(Edit1->isEnabled() || CheckBox5->isChecked() || CheckBox8->isChecked() ||
                        CheckBox9->isChecked());
}

// Edit2's text counts even while FormActivate has disabled it for lack of an insert date.
void THladajF::Edit2Change() {
    BitBtn1->setEnabled(!Edit2->text().isEmpty() || !Edit3->text().isEmpty() || !Edit4->text().isEmpty());
}

// Only checking the box asks; unchecking it needs no confirmation.
void THladajF::CheckBox6Click() {
    if (!CheckBox6->isChecked()) return;
    // Set around the modal question so changeEvent can tell that the dialog lost activation to its
    // own warning box.
    m_inOwnBox = true;
    const Prompts::Answer answer = Prompts::Current().Question(
        this, QStringLiteral("Upozornenie"),
        QStringLiteral("Toto nastavenie môže výrazne spomaliť vyhľadávanie!\nste si istý ?"), Prompts::Icon::Warning);
    m_inOwnBox = false;
    // Any answer other than Yes, closing the box included, undoes the check.
    if (answer != Prompts::Answer::Yes) CheckBox6->setChecked(false);
}

// Without SetSchema, m_flags is null and the date criterion stays disabled.
void THladajF::FormActivate() {
    const bool hasDate = m_flags && m_flags->HasInsertDate;
    RadioButton3->setEnabled(hasDate);
    Edit2->setEnabled(hasDate);
    // The page 2 rule runs last and decides Start on opening, whichever page
    // is shown.
    CheckBox3Click();
    LabeledEdit1Change();
    Edit2Change();
}

// Centres the frame, decorations included, on the screen's available area on every show, then
// re-evaluates the controls. For example an area of 1920x1040 at 0,0 has its centre at 959,519,
// and a 350x280 frame moves to 784,379.
void THladajF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placed by the dialog's own rule: centred on the desktop.
    if (const QScreen* display = screen()) {
        const QRect area = display->availableGeometry();
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    FormActivate();
}

void THladajF::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    // A deactivation records whether the cause was the warning box from CheckBox6Click.
    if (!isActiveWindow()) {
        // The variations warning takes the activation only for a moment:
        // coming back from it is no new activation of the dialog, and Start
        // keeps what the user's last touch decided.
        m_awayInOwnBox = m_inOwnBox;
        return;
    }
    // std::exchange both reads and clears the flag, so only the one reactivation straight after
    // the warning skips FormActivate.
    if (!std::exchange(m_awayInOwnBox, false)) FormActivate();
}

void THladajF::keyPressEvent(QKeyEvent* event) {
    // FormKeyPress: Esc closes the dialog as Storno does not: with Cancel.
    if (event->key() == Qt::Key_Escape) {
        // Returning without calling the base class keeps QDialog from also handling the key.
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Disabled controls are copied as they stand; for example Edit2's text is included even while the
// date criterion is disabled.
SearchRequest THladajF::Request() const {
    SearchRequest request;
    request.TabbedNotebook1 = TabbedNotebook1->currentIndex();
    request.LabeledEdit1 = FromQString(LabeledEdit1->text());
    request.LabeledEdit2 = FromQString(LabeledEdit2->text());
    request.CheckBox1 = CheckBox1->isChecked();
    request.CheckBox2 = CheckBox2->isChecked();
    request.RadioButton1 = RadioButton1->isChecked();
    request.RadioButton2 = RadioButton2->isChecked();
    request.CheckBox3 = CheckBox3->isChecked();
    request.CheckBox4 = CheckBox4->isChecked();
    request.CheckBox8 = CheckBox8->isChecked();
    request.CheckBox9 = CheckBox9->isChecked();
    request.Edit5 = FromQString(Edit5->text());
    request.CheckBox5 = CheckBox5->isChecked();
    request.Edit1 = FromQString(Edit1->text());
    request.RadioButton3 = RadioButton3->isChecked();
    request.Edit2 = FromQString(Edit2->text());
    request.RadioButton4 = RadioButton4->isChecked();
    request.Edit3 = FromQString(Edit3->text());
    request.RadioButton5 = RadioButton5->isChecked();
    request.Edit4 = FromQString(Edit4->text());
    request.CheckBox6 = CheckBox6->isChecked();
    request.CheckBox7 = CheckBox7->isChecked();
    return request;
}

}  // namespace mavora
