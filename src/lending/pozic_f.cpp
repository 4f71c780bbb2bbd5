/*
 * Builds the fixed-size lending dialog and runs one lend-or-return step for the catalogue's
 * current record. The note history is loaded from the program settings when the dialog is
 * constructed and written back when it is destroyed. Poian1Click needs SetCatalogue to have given
 * an open query first. It fills the controls from the record, shows the dialog modally, and only
 * on result 1 changes the record and posts it. After posting it rebuilds the lent list, updates
 * HasLentMedia and writes the history copy, in that order.
 */
#include "lending/pozic_f.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "catalogue/Catalogue.h"
#include "lending/Lending.h"
#include "shared/IniFile.h"
#include "shared/ProgramInfo.h"
#include "shared/QtText.h"
#include "shared/SettingsNotSaved.h"

namespace mavora {
namespace {

// A field combination that is not a real date gives an invalid QDate.
QDate ToQDate(const dbase::DbfDate& date) { return QDate(date.year, date.month, date.day); }

dbase::DbfDate FromQDate(const QDate& date) { return {date.year(), date.month(), date.day()}; }

// The label's size follows its UTF-8 text via adjustSize, and the parent owns it.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

}  // namespace

// m_today starts as LocalToday, and SetToday can replace it.
TPozicF::TPozicF(QWidget* parent) : QDialog(parent), m_today(LocalToday) {
    setObjectName(QStringLiteral("PozicF"));
    setWindowTitle(QStringLiteral("Požičanie"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(394, 159);
    setFont(SansSerifFont(11));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(4, 4, 386, 116);

    MakeLabel(this, "LabeledEdit1Label", "Názov:", 12, 9);
    LabeledEdit1 = new QLineEdit(this);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit1->setReadOnly(true);
    LabeledEdit1->setGeometry(12, 25, 370, 21);

    Label1 = MakeLabel(this, "Label1", "Požičané dňa:", 12, 52);
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("d.M.yyyy"));
    DateTimePicker1->setGeometry(12, 68, 104, 21);

    Label3 = MakeLabel(this, "Label3", "Poznámka:", 126, 52);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // Because of NoInsert, typed notes are not added by the box itself; Poian1Click adds them only
    // after a confirmed lending.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // The note is stored as typed: with a completer that ignores letter
    // case, the box would swap a typed "SUSEDIA" for the history's "susedia"
    // when the focus leaves it.
    ComboBox1->completer()->setCaseSensitivity(Qt::CaseSensitive);
    ComboBox1->setGeometry(126, 68, 256, 21);

    Label2 = MakeLabel(this, "Label2", "Zapíš ako", 12, 97);
    RadioButton1 = new QRadioButton(QStringLiteral("požičaný"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(126, 95, 90, 19);
    RadioButton2 = new QRadioButton(QStringLiteral("vrátený"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(226, 95, 90, 19);

    BitBtn1 = new QPushButton(QStringLiteral("Zapíš zmeny"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setGeometry(196, 127, 100, 25);
    BitBtn2 = new QPushButton(QStringLiteral("Storno"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn2->setGeometry(302, 127, 88, 25);
    // Poian1Click acts only on result 1. Storno (2), or closing the window (reject, 0), leaves the
    // record untouched.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(2); });

    // The combo items mirror m_history in the same order, and Poian1Click keeps them that way.
    m_history = ProgramSettings().ReadCountedList(kNoteHistorySection, 0, "");
    for (const auto& item : m_history) ComboBox1->addItem(ToQString(item));
    // Adding the first item to an editable box puts it in the edit field, so the field is cleared
    // here to avoid showing a note nobody typed.
    ComboBox1->setEditText(QString());
}

TPozicF::~TPozicF() {
    try {
        // The whole history, including notes added in this run, is written on destruction.
        ProgramSettings().WriteCountedList(kNoteHistorySection, 0, m_history);
    } catch (const std::exception& e) {
        // A destructor cannot let the failure reach the general handler.
        ReportSettingsNotSaved(0, e, QStringLiteral("história poznámok k požičaniu"));
    }
}

// Neither pointer is owned. A null query makes Poian1Click do nothing, and a null flags only skips
// the HasLentMedia update.
void TPozicF::SetCatalogue(ResultSet* query, SchemaFlags* flags) {
    m_query = query;
    m_flags = flags;
}

void TPozicF::SetLentListRebuild(std::function<bool()> rebuild) { m_rebuildLentList = std::move(rebuild); }

void TPozicF::SetToday(std::function<dbase::DbfDate()> today) { m_today = std::move(today); }

void TPozicF::Poian1Click() {
    // Without a record there is nothing to lend or return.
    if (m_query == nullptr || !m_query->IsOpen() || m_query->RecordCount() == 0 ||
        m_query->State() == ResultSetState::Insert)
        return;
    // Lending or returning works on the current record, so a record being inserted is excluded
    // above.
    ResultSet& query = *m_query;

    LabeledEdit1->setText(ToQString(query.GetText(kNAZOV_CD)));
    ComboBox1->setEditText(ToQString(query.GetText(kPOZIC)));
    const bool lent = IsLent(query);
    // A disc that is not lent defaults to today's date as the lending date.
    dbase::DbfDate shown = m_today();
    if (lent) {
        try {
            shown = query.GetDate(kD_POZIC);
        } catch (const Failure&) {
            // A damaged date shows today; the disc can still be returned.
        }
    }
    DateTimePicker1->setDate(ToQDate(shown));
    // Only the action the record allows is enabled and preselected, so the checked button is
    // always a legal one.
    RadioButton1->setEnabled(!lent);
    RadioButton2->setEnabled(lent);
    (lent ? RadioButton2 : RadioButton1)->setChecked(true);

    // Any result other than 1 returns before anything is changed.
    if (exec() != 1) return;

    if (RadioButton1->isChecked()) {
        const std::string typed = FromQString(ComboBox1->currentText());
        LendDisc(query, typed, FromQDate(DateTimePicker1->date()));
        // The note is offered to the history only after LendDisc has returned, and the box gets an
        // item only when AddToNoteHistory reports it was appended.
        if (AddToNoteHistory(m_history, typed)) ComboBox1->addItem(ToQString(typed));
    } else {
        ReturnDisc(query);
    }
    // The change is stored before anything else can fail, so that the
    // lending state is never left pending, and the list follows it even when
    // the copy of the history cannot be written.
    query.Post();
    // HasLentMedia takes the rebuild's answer, so after returning the last lent disc it becomes
    // false.
    if (m_rebuildLentList) {
        const bool anyLent = m_rebuildLentList();
        if (m_flags) m_flags->HasLentMedia = anyLent;
    }
    // The copy is written last: a failure here leaves the posted record and the rebuilt list in
    // place.
    WriteNoteHistoryCopy(ProgramFolder() / kNoteHistoryCopyName, m_history);
}

}  // namespace mavora
