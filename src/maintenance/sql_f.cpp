/*
 * The SQL dialog: six rows of a radio button and an edit box, plus Ok and Storno. Each radio
 * button carries its row index in its "Tag" property, and checking one copies that index into
 * BitBtn1's tag. BitBtn1Click uses that tag to pick the edit whose text becomes ChosenSQL.
 * ChosenSQL is emptied whenever the dialog becomes active, so after exec returns it holds a
 * command only when Ok took one. RunSqlCommandDialog drives a whole use: the modal exec, then the
 * command opened in the result set and the grid refreshed.
 */
#include "maintenance/sql_f.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

#include "dbase/SqlQuery.h"
#include "maintenance/SqlCommand.h"
#include "shared/IniFile.h"
#include "shared/Libr.h"
#include "shared/ProgramInfo.h"
#include "shared/Prompts.h"
#include "shared/QtText.h"
#include "shared/SettingsNotSaved.h"

namespace mavora {

// Assigned only by BitBtn1Click just before accept and read by RunSqlCommandDialog after exec
// returns; FormActivate empties it on each show, so a Storno leaves it empty.
std::string ChosenSQL;

namespace {

constexpr const char* kSection = "SQL";
constexpr uint32_t kErrorSql = 11;
constexpr uint32_t kErrorSettings = 15;
// Name of the dynamic property that holds a row index: on each radio button its own index 0 to 5,
// on BitBtn1 the index of the checked one.
constexpr const char* kTag = "Tag";

constexpr int kRowHeight = 28;
constexpr int kEditLeft = 82;
constexpr int kEditWidth = 470;
// Worked sizes: 82 + 470 + 10 = 562 pixels wide; with six rows of 28 the buttons start at 12 + 168
// + 6 = 186, so the height is 186 + 25 + 10 = 221.
constexpr int kWidth = kEditLeft + kEditWidth + 10;
constexpr int kButtonsTop = 12 + TSQLF::kCommands * kRowHeight + 6;
constexpr int kHeight = kButtonsTop + 25 + 10;


}  // namespace

TSQLF::TSQLF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SQLF"));
    setWindowTitle(QStringLiteral("SQL"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    setFont(SansSerifFont(11));

    // Nothing is checked during this loop, so no toggled signal can reach BitBtn1 before it
    // exists; the edits must exist before FormCreate fills them.
    for (int i = 0; i < kCommands; ++i) {
        const int top = 12 + i * kRowHeight;
        auto* radio = new QRadioButton(QStringLiteral("Príkaz %1:").arg(i + 1), this);
        radio->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        radio->setProperty(kTag, i);
        radio->setGeometry(8, top + 2, kEditLeft - 12, 17);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        edit->setMaxLength(kMaxLength);
        edit->setGeometry(kEditLeft, top, kEditWidth, 21);
        m_radios[size_t(i)] = radio;
        m_edits[size_t(i)] = edit;
        // A button becomes checked by a click or by the arrow keys alike.
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool checked) {
            if (checked) RadioButton1Click(radio);
        });
    }
    RadioButton1 = m_radios[0];
    RadioButton2 = m_radios[1];
    RadioButton3 = m_radios[2];
    RadioButton4 = m_radios[3];
    RadioButton5 = m_radios[4];
    RadioButton6 = m_radios[5];
    Edit1 = m_edits[0];
    Edit2 = m_edits[1];
    Edit3 = m_edits[2];
    Edit4 = m_edits[3];
    Edit5 = m_edits[4];
    Edit6 = m_edits[5];

    BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    BitBtn1->setProperty(kTag, 0);
    // Both buttons are right-aligned with a 6-pixel gap: Ok at 562 - 10 - 170 - 6 = 376, Storno at
    // 467.
    BitBtn1->setGeometry(kWidth - 10 - 2 * 85 - 6, kButtonsTop, 85, 25);
    BitBtn2 = new QPushButton(QStringLiteral("&Storno"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn2->setGeometry(kWidth - 10 - 85, kButtonsTop, 85, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &TSQLF::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Must follow BitBtn1's creation, because checking fires toggled and its handler writes
    // BitBtn1's tag.
    RadioButton1->setChecked(true);
    FormCreate();
}

TSQLF::~TSQLF() {
    FormDestroy();
}

void TSQLF::FormCreate() {
    try {
        // A missing key reads as an empty text; a failure stops the filling where it happened and
        // reports error 15.
        const IniFile settings = ProgramSettings();
        for (int i = 0; i < kCommands; ++i)
            m_edits[size_t(i)]->setText(ToQString(settings.ReadString(kSection, std::to_string(i + 1), "")));
    } catch (const std::exception&) {
        ReportError(kErrorSettings);
    }
}

void TSQLF::FormDestroy() {
    try {
        IniFile settings = ProgramSettings();
        for (int i = 0; i < kCommands; ++i)
            settings.WriteString(kSection, std::to_string(i + 1), FromQString(m_edits[size_t(i)]->text()));
    } catch (const std::exception& failure) {
        // A destructor lets nothing through: the report is all there is.
        try {
            ReportSettingsNotSaved(kErrorSettings, failure, QStringLiteral("uložené príkazy SQL"));
        } catch (...) {
        }
    }
}

void TSQLF::RadioButton1Click(QRadioButton* sender) {
    BitBtn1->setProperty(kTag, sender->property(kTag).toInt());
}

void TSQLF::BitBtn1Click() {
    const int tag = BitBtn1->property(kTag).toInt();
    // When the tag is out of range, the dialog still closes with OK, but ChosenSQL stays as
    // FormActivate left it, empty.
    if (tag >= 0 && tag < kCommands) {
        const QString text = m_edits[size_t(tag)]->text();
        // The command reaches the table as Windows-1250, where these would
        // become "?" and compare other text than the one typed.
        const std::string lacking = dbase::SqlCharactersCp1250Lacks(text.toStdString());
        if (!lacking.empty()) {
            Prompts::Current().Message(
                this, QStringLiteral("SQL"),
                QString::fromUtf8("Príkaz obsahuje znaky, ktoré kódovanie Windows-1250 nepozná, a preto ho "
                                  "nemožno spustiť: ") +
                    QString::fromStdString(lacking),
                Prompts::Icon::Warning);
            return;
        }
        ChosenSQL = FromQString(text);
    }
    accept();
}

void TSQLF::FormActivate() {
    ChosenSQL.clear();
}

void TSQLF::showEvent(QShowEvent* event) {
    // Centred on the screen, not on the main window.
    if (QScreen* desk = screen()) move(desk->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    // Runs after the base class on every show, so each use of the dialog starts with no choice.
    FormActivate();
}

void TSQLF::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A late activation of the dialog already closed (the window system may
    // deliver it after Ok) must not take the choice back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) FormActivate();
}

void TSQLF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RunSqlCommandDialog(TSQLF& dialog, ResultSet& query, Progress& progress, const std::function<void()>& showRows) {
    try {
        if (dialog.exec() == QDialog::Accepted) {
            // No wait cursor: the progress window shows the command running,
            // and its Stop! must look like what it is.
            query.SetDatabaseDir(ProgramFolder());
            OpenSqlCommand(query, ChosenSQL, progress);
            showRows();
        }
        // Reached after Storno as well, so an edit left pending in the result set is posted either
        // way.
        if (query.IsOpen() && query.Modified()) query.Post();
    } catch (const std::exception&) {
        ReportError(kErrorSql);
    }
}

}  // namespace mavora
