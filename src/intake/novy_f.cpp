/*
 * Runs the new-disc dialog and its scan. The user picks an area from the chooser, where each entry
 * carries its path as item data, or picks a folder through Manuálne. ScanArea walks that path with
 * a Scanner that fills m_collector, and the collector reports entries back through EntryReported.
 * BeginWalk and EndWalk bracket the walk and set m_walkRunning, which changes how exec, reject and
 * Storno behave until the walk ends. Storno during a walk only sets m_stopRequested, and the next
 * EntryReported throws WalkStopped to end the walk. Whatever was collected then goes through
 * AddScannedDisc to StoreScannedDisc, which is handed this dialog for its ConfirmStore and
 * ConfirmMovieFlags questions.
 */
#include "intake/novy_f.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "catalogue/Catalogue.h"
#include "intake/AreaChooser.h"
#include "intake/MountTable.h"
#include "intake/PieGauge.h"
#include "intake/Scanner.h"
#include "intake/SearchAnimation.h"
#include "lending/MovFlag.h"
#include "shared/Failure.h"
#include "shared/Libr.h"
#include "shared/Prompts.h"
#include "shared/QtText.h"

namespace mavora {
namespace {

// The typing limit for the name. SetEdit1Text can raise Edit1's limit above it for text set by the
// program, and Edit1Edited lowers it back toward this value as the user edits.
constexpr int kNameLength = 32;
constexpr int kNoteLength = 64;
// EntryReported skips window updates until this many milliseconds have passed since the last one:
// 1000 / 33 gives about 30 updates a second.
constexpr qint64 kUiIntervalMs = 33;  // about 30 updates a second during a walk
// The error code reported when the Manuálne path throws.
constexpr uint32_t kErrorManualScan = 14;

// Raised from the walk's entry report when the user has asked to stop; it
// ends the walk like a folder that cannot be listed.
struct WalkStopped {};

// Creates a child label at a fixed place in the 11-point sans-serif font, bold if asked. The Qt
// parent owns it.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, const QRect& place, bool bold = false) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setFont(SansSerifFont(11, bold));
    label->setGeometry(place);
    return label;
}

// Like MakeLabel, but for a 16-point bold button with a standard style icon. An "&" in the text
// marks the mnemonic letter.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QStyle::StandardPixmap picture,
                        const QRect& place) {
    auto* button = new QPushButton(parent->style()->standardIcon(picture), QString::fromUtf8(text), parent);
    button->setObjectName(name);
    button->setFont(SansSerifFont(16, true));
    button->setGeometry(place);
    return button;
}

// Keeps the wait cursor balanced whatever leaves the scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // Restore may run early, so that a message box shows the normal cursor, and then run again
    // from the destructor. m_active makes the second call do nothing, so the override cursor is
    // popped exactly once.
    void Restore() {
        if (m_active) QApplication::restoreOverrideCursor();
        m_active = false;
    }

private:
    bool m_active = true;
};

}  // namespace

TNovyF::TNovyF(QWidget* parent) : QDialog(parent) {
    setObjectName("NovyF");
    setWindowTitle(QString::fromUtf8("Pridanie nového prvku do databázy"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(514, 264);
    setFont(SansSerifFont(11));

    Label1 = MakeLabel(this, "Label1", "Zvoľte oblasť:", {8, 8, 250, 16});
    ShellComboBox1 = new QComboBox(this);
    ShellComboBox1->setObjectName("ShellComboBox1");
    SetUpAreaChooser(ShellComboBox1);
    ShellComboBox1->setGeometry(8, 24, 250, 22);
    // The dialog filters the chooser's events so that eventFilter can drop its key presses.
    ShellComboBox1->installEventFilter(this);

    Label2 = MakeLabel(this, "Label2", "Názov položky:", {8, 52, 250, 16});
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(kNameLength);
    Edit1->setGeometry(8, 68, 250, 21);
    CheckBox1 = new QCheckBox(QString::fromUtf8("Veľké písmená"), this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    CheckBox1->setGeometry(8, 92, 250, 17);

    Label3 = MakeLabel(this, "Label3", "Poznámka:", {8, 112, 250, 16});
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName("Edit2");
    Edit2->setMaxLength(kNoteLength);
    Edit2->setGeometry(8, 128, 250, 21);

    Label4 = MakeLabel(this, "Label4", "Stav procesu:", {272, 8, 136, 16}, true);
    Gauge1 = new PieGauge(this);
    Gauge1->setObjectName("Gauge1");
    Gauge1->setGeometry(272, 24, 136, 136);
    Animate1 = new SearchAnimation(this);
    Animate1->setObjectName("Animate1");
    Animate1->setGeometry(420, 48, 80, 80);

    Label5 = MakeLabel(this, "Label5", "Práve spracovávaný adresár:", {8, 162, 250, 16}, true);
    Label6 = MakeLabel(this, "Label6", "", {262, 162, 244, 16}, true);
    Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Panel1 = new QLabel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setFont(SansSerifFont(13, true));
    Panel1->setGeometry(8, 180, 498, 25);

    BitBtn1 = MakeButton(this, "BitBtn1", "Št&art !", QStyle::SP_DialogApplyButton, {8, 220, 160, 34});
    BitBtn1->setDefault(true);
    BitBtn2 = MakeButton(this, "BitBtn2", "St&orno", QStyle::SP_DialogCancelButton, {177, 220, 160, 34});
    BitBtn3 = MakeButton(this, "BitBtn3", "&Manuálne...", QStyle::SP_DirOpenIcon, {346, 220, 160, 34});

    // activated is emitted only for a choice the user makes, so refilling the chooser in
    // RefreshAreas does not overwrite a typed name.
    connect(ShellComboBox1, &QComboBox::activated, this, [this] { ShellComboBox1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) { Edit1Edited(text); });
    // m_edit1Before keeps Edit1's text, which Edit1Edited compares with the new text to find the
    // typed characters.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) { m_edit1Before = text; });

    // By default the mount table is read afresh at each RefreshAreas. SetAreaSource replaces this
    // source.
    m_areaSource = [] { return ListVolumes(MountTable::Read()); };
    m_today = LocalToday;
    // Makes this dialog the collector's step hook, so entries found during a walk reach
    // EntryReported.
    m_collector.SetStepHook(this);
    RefreshAreas();
    ShellComboBox1->setFocus();
    // Centres the dialog on the available area of its screen.
    if (QScreen* desk = screen()) move(desk->availableGeometry().center() - rect().center());
}

TNovyF::~TNovyF() = default;

// A walk calls processEvents, so a new request to open the dialog can arrive while it is still
// inside ScanArea. Such a request is turned down here.
int TNovyF::exec() {
    if (m_walkRunning) return QDialog::Rejected;
    return QDialog::exec();
}

// Esc and the close box end here; a walk keeps the dialog until it ends.
void TNovyF::reject() {
    if (m_walkRunning) return;
    QDialog::reject();
}

// Called from WalkScope in ScanArea. It saves the enabled state of the three buttons so that
// EndWalk restores exactly that state. From Start, SetControlsEnabled(false) has already disabled
// Start and Storno, so the saved states are false, and Storno is enabled only while the walk
// lasts.
void TNovyF::BeginWalk() {
    m_walkRunning = true;
    m_stopRequested = false;
    m_lastFolder.clear();
    m_startEnabledBeforeWalk = BitBtn1->isEnabled();
    m_manualEnabledBeforeWalk = BitBtn3->isEnabled();
    m_stornoEnabledBeforeWalk = BitBtn2->isEnabled();
    BitBtn1->setEnabled(false);
    BitBtn3->setEnabled(false);
    // Storno is the way out of a walk.
    BitBtn2->setEnabled(true);
}

void TNovyF::EndWalk() {
    m_walkRunning = false;
    BitBtn1->setEnabled(m_startEnabledBeforeWalk);
    BitBtn3->setEnabled(m_manualEnabledBeforeWalk);
    BitBtn2->setEnabled(m_stornoEnabledBeforeWalk);
    // The folder of the last entry, however short the walk was.
    if (!m_lastFolder.empty()) Panel1->setText(ToQString(std::string_view(m_lastFolder).substr(2)));
}

// Also passes the catalogue to a movie-flags dialog that this dialog already made, so a later
// catalogue reaches it.
void TNovyF::SetCatalogue(ResultSet* query, const SchemaFlags* flags) {
    m_query = query;
    m_flags = flags;
    if (m_ownMovFlag) m_ownMovFlag->SetCatalogue(query, flags);
}

void TNovyF::SetMovieFlagsDialog(TMovFlagF* dialog) { m_movFlag = dialog; }

void TNovyF::SetAreaSource(std::function<std::vector<Volume>()> source) {
    m_areaSource = std::move(source);
    RefreshAreas();
}

void TNovyF::SetToday(std::function<dbase::DbfDate()> today) { m_today = std::move(today); }

// A dialog set from outside wins. Otherwise one is created on first use as a Qt child of this
// dialog and given the current catalogue.
TMovFlagF* TNovyF::MovieFlags() {
    if (m_movFlag) return m_movFlag;
    if (!m_ownMovFlag) {
        m_ownMovFlag = new TMovFlagF(this);
        m_ownMovFlag->SetCatalogue(m_query, m_flags);
    }
    return m_ownMovFlag;
}

void TNovyF::RefreshAreas() { FillAreaChooser(ShellComboBox1, m_areaSource()); }

bool TNovyF::eventFilter(QObject* watched, QEvent* event) {
    // Typing into the area chooser is suppressed: every key press is dropped.
    if (watched == ShellComboBox1 && event->type() == QEvent::KeyPress) return true;
    return QDialog::eventFilter(watched, event);
}

// The item data holds the path. For example, the shown text "DATA (/media/u/DATA)" with the path
// "/media/u/DATA" gives "DATA" as the name.
void TNovyF::ShellComboBox1Change() {
    const QString shown = ShellComboBox1->currentText();
    const QString path = ShellComboBox1->currentData().toString();
    SetEdit1Text(QString::fromStdString(DefaultDiscName(shown.toStdString(), path.toStdString())));
}

void TNovyF::SetEdit1Text(const QString& text) {
    // A text set by the program may be longer than a typed one (a folder
    // path as the name); only typing is limited.
    Edit1->setMaxLength(std::max<int>(kNameLength, static_cast<int>(text.size())));
    // This runs after the limit is raised because QLineEdit cuts off text beyond maxLength. With
    // the limit still at 32, a 40-character folder path would lose 8 characters.
    Edit1->setText(text);
}

void TNovyF::Edit1Edited(const QString& text) {
    // A raised limit shrinks to max(32, current length) at each edit. For example, after deleting
    // 5 characters from a 40-character path the limit becomes 35, and the text cannot grow past
    // that.
    if (Edit1->maxLength() > kNameLength)
        Edit1->setMaxLength(std::max<int>(kNameLength, static_cast<int>(text.size())));
    if (!m_upperCaseEntry) return;
    // Upper-case entry turns the typed characters into capitals, not the
    // text that was there before.
    const QString& before = m_edit1Before;
    // This compares the old and new text to isolate what was typed. For example, "ABC" becomes
    // "ABxC": the common prefix is 2, the common suffix is 1, and the typed part "x" becomes "X".
    // The suffix loop is bounded by what is left after the prefix, so the two never overlap.
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < text.size() && before[prefix] == text[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < text.size() - prefix &&
           before[before.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    const QString typed = text.mid(prefix, text.size() - prefix - suffix);
    // If the typed part is empty (only a deletion) or already in capitals, the text and cursor are
    // left alone.
    if (typed == typed.toUpper()) return;
    // setText moves the cursor to the end, so the saved position is put back.
    const int cursor = Edit1->cursorPosition();
    Edit1->setText(text.left(prefix) + typed.toUpper() + text.right(suffix));
    Edit1->setCursorPosition(cursor);
}

void TNovyF::CheckBox1Click() { m_upperCaseEntry = CheckBox1->isChecked(); }

// Manuálne (BitBtn3) and CheckBox1 are not changed here.
void TNovyF::SetControlsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{ShellComboBox1, Edit1, Edit2, BitBtn1, BitBtn2})
        w->setEnabled(enabled);
}

// Scans the path held as the current entry's item data, not the shown text. The controls stay
// disabled until AddScannedDisc resets the dialog through BitBtn2Click.
void TNovyF::BitBtn1Click() {
    Animate1->SetMode(SearchAnimation::Mode::aviFindFolder);
    Panel1->clear();
    SetControlsEnabled(false);
    Animate1->Start();
    Label6->setText(QString::fromUtf8("Skenujem disk..."));
    ScanArea(ShellComboBox1->currentData().toString().toStdString());
}

// Outside a walk, this resets the animation, controls, status label and gauge, then closes the
// dialog. AddScannedDisc also calls it, so every scan ends this way.
void TNovyF::BitBtn2Click() {
    // During a walk Storno stops it; the dialog stays until the walk ends.
    if (m_walkRunning) {
        m_stopRequested = true;
        return;
    }
    Animate1->SetMode(SearchAnimation::Mode::aviFindFolder);
    Animate1->Stop();
    SetControlsEnabled(true);
    Label6->clear();
    Gauge1->SetProgress(0);
    close();
}

void TNovyF::BitBtn3Click() {
    try {
        const QString folder = Prompts::Current().ChooseFolder(nullptr, QString::fromUtf8("Zvoľte adresár"));
        // An empty result means the folder dialog was cancelled.
        if (folder.isEmpty()) return;
        // The chosen path becomes the name. It goes through SetEdit1Text so that a long path is
        // not cut off.
        SetEdit1Text(folder);
        WaitCursor wait;
        ScanArea(folder.toStdString());
    } catch (const std::exception&) {
        ReportError(kErrorManualScan);
    }
}

// A failure during the scan is held back. What was collected is still offered for storing, and
// only then is the failure rethrown to the warning below.
void TNovyF::ScanArea(const std::string& path) {
    Prompts& prompts = Prompts::Current();
    try {
        std::exception_ptr failure;
        try {
            m_collector.BeginScan();
            // This wait cursor is destroyed when the inner try block ends, so the store question
            // below shows the normal cursor.
            WaitCursor wait;
            // The first entry shows at once, later ones about 30 times a second.
            m_sinceUpdate.invalidate();
            Scanner scanner;
            scanner.SetRootPath(path);
            bool complete = false;
            {
                // The destructor runs EndWalk even when Execute throws something other than
                // WalkStopped, which then reaches the catch (...) below.
                struct WalkScope {
                    TNovyF& dialog;
                    explicit WalkScope(TNovyF& d) : dialog(d) { dialog.BeginWalk(); }
                    ~WalkScope() { dialog.EndWalk(); }
                } walk(*this);
                try {
                    complete = scanner.Execute(m_collector);
                } catch (const WalkStopped&) {
                    // A stop counts as an incomplete walk. m_stopRequested is what tells it apart
                    // from a real failure below.
                    complete = false;
                }
            }
            if (m_stopRequested) {
                // Stopped by the user, who needs no error message for it.
                wait.Restore();
            } else if (!complete) {
                wait.Restore();
                prompts.Message(this, QString(), QString::fromUtf8("Chyba pri zisťovaní obsahu média!"),
                                Prompts::Icon::Warning);
            } else {
                Gauge1->SetMinValue(0);
                Gauge1->SetMaxValue(m_collector.Statistics().files);
                Gauge1->SetProgress(0);
                m_collector.ResetEntryCounter();
                Animate1->SetMode(SearchAnimation::Mode::aviFindFile);
            }
        } catch (...) {
            // Any exception is kept so that the store offer below still runs.
            failure = std::current_exception();
        }
        // Whatever was collected is offered for storing, also after a failure.
        // The file list goes into the record as the collector built it.
        const int64_t entryCount = m_collector.LineCount();
        std::string memo = m_collector.TakeMemoText();
        // A false result, where the user declined or nothing was stored, shows no message.
        if (AddScannedDisc(entryCount, {}, m_collector.HasMusic(), &memo))
            prompts.Message(this, QStringLiteral("Info"), QString::fromUtf8("Záznam bol úspešne pridaný do databázy."),
                            Prompts::Icon::Information);
        // A std::exception is reported by the warning below. Any other exception leaves ScanArea.
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception&) {
        prompts.Message(this, QStringLiteral("Info"), QString::fromUtf8("Došlo k chybe pri pridávaní nového záznamu!"),
                        Prompts::Icon::Warning);
    }
}

// Throwing here unwinds through Scanner::Execute to the WalkStopped handler in ScanArea. The path
// is copied for every entry, so EndWalk shows the true last folder even when the throttle skipped
// it. Paths are shown without their first two bytes.
void TNovyF::EntryReported(const TFileInformations& info, int64_t entryCounter) {
    if (m_stopRequested) throw WalkStopped{};
    m_lastFolder.assign(info.path);
    // The window follows the walk about 30 times a second, not per entry.
    if (m_sinceUpdate.isValid() && m_sinceUpdate.elapsed() < kUiIntervalMs) return;
    m_sinceUpdate.start();
    Panel1->setText(ToQString(std::string_view(info.path).substr(2)));
    Gauge1->SetProgress(entryCounter);
    // This keeps the window responsive and lets a Storno click set m_stopRequested during the
    // walk. Esc and the close box may also be delivered here, but reject ignores them while a walk
    // runs.
    QApplication::processEvents();
}

// BitBtn2Click runs after both success and failure, so the dialog is reset and closed. WalkScope
// has already cleared m_walkRunning by then, so it takes the closing path rather than the stop
// path.
bool TNovyF::AddScannedDisc(int64_t entryCount, const std::vector<std::string>& scanList, bool music,
                            std::string* memo) {
    bool stored = false;
    try {
        // A missing catalogue goes through the same reset and rethrow as any other failure.
        if (!m_query || !m_flags) throw Failure("main.dbf: no catalogue is open");
        ScannedDisc disc{FromQString(Edit1->text()), FromQString(Edit2->text()), entryCount, &scanList, music, memo};
        // The dialog is passed as the choices interface, so StoreScannedDisc can ask ConfirmStore
        // and ConfirmMovieFlags. m_today supplies the record's date.
        stored = StoreScannedDisc(*m_query, *m_flags, disc, m_today(), *this);
    } catch (...) {
        BitBtn2Click();
        throw;
    }
    BitBtn2Click();
    return stored;
}

bool TNovyF::RecognizeMovieDisc(const std::vector<std::string>& scanList) {
    return mavora::RecognizeMovieDisc(scanList);
}

bool TNovyF::ConfirmStore() {
    // Only the Yes answer counts as consent.
    return Prompts::Current().Question(this, QString(),
                                       QString::fromUtf8("Chcete prečítaný obsah disku pridať do databázy?"),
                                       Prompts::Icon::Question) == Prompts::Answer::Yes;
}

std::optional<std::string> TNovyF::ConfirmMovieFlags() {
    TMovFlagF* dialog = MovieFlags();
    const QString message =
        QString::fromUtf8("Váš skúmaný disk bol rozpoznaný ako filmový.\rStlačením \"Ok\" potvrďte správnosť údajov.");
    // Any result other than 1 means the user declined, and no flags are returned.
    if (dialog->Execute(message, QStringLiteral("Ok"), QStringLiteral("Storno"), true, true) != 1) return std::nullopt;
    return dialog->BuildFlagString();
}

}  // namespace mavora
