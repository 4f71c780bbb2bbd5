/*
 * The statistics dialog shows the file count and total megabytes of a count over the catalogue's
 * result set. StringGrid1 lists type strings with their occurrence counts. Settings are loaded
 * into the labels and m_types when the dialog is made and saved when it is destroyed; a failure of
 * either reports error 16. Each change to the type list goes through m_types and is then shown by
 * ShowTypes. ShowCounts refreshes only the counts column, including during a count through the
 * callback given to CountFileTypes.
 */
#include "maintenance/statistics_f.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <cstdio>

#include "shared/DialogFrame.h"
#include "shared/IniFile.h"
#include "shared/Libr.h"
#include "shared/ProgramInfo.h"
#include "shared/Prompts.h"
#include "shared/QtText.h"
#include "shared/SettingsNotSaved.h"

namespace mavora {
namespace {

// Error numbers for ReportError: 1 when the progress display cannot open, 16 for loading or saving
// settings, 17 for writing the statistics file, 18 for a failed count.
constexpr uint32_t kErrorProgress = 1;
constexpr uint32_t kErrorSettings = 16;
constexpr uint32_t kErrorSave = 17;
constexpr uint32_t kErrorCount = 18;

// A label at (x, y) with height 17; bold value labels get 150 pixels of width, captions 140.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(SansSerifFont(11, bold));
    label->move(x, y);
    label->resize(bold ? 150 : 140, 17);
    return label;
}

}  // namespace

TStatisticsF::TStatisticsF(ResultSet& query, Progress& progress, QWidget* parent, ReportClock clock)
    : QDialog(parent), m_query(query), m_progress(progress), m_clock(std::move(clock)) {
    SetUpFixedDialog(*this, "StatisticsF", QStringLiteral("Štatistika"), QSize(441, 388),
                     Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);

    GroupBox1 = new QGroupBox(QStringLiteral("Všeobecné"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 4, 425, 100);
    Label1 = MakeLabel(GroupBox1, "Label1", QStringLiteral("Celkovo súborov:"), 12, 24, false);
    Label3 = MakeLabel(GroupBox1, "Label3", QStringLiteral("0"), 160, 24, true);
    Label2 = MakeLabel(GroupBox1, "Label2", QStringLiteral("Naposledy skúmané:"), 12, 48, false);
    Label4 = MakeLabel(GroupBox1, "Label4", QString(), 160, 48, true);
    Label5 = MakeLabel(GroupBox1, "Label5", QStringLiteral("Celkom MB v súboroch:"), 12, 72, false);
    Label6 = MakeLabel(GroupBox1, "Label6", QStringLiteral("0"), 160, 72, true);
    BitBtn5 = MakeIconButton(GroupBox1, "BitBtn5", QStringLiteral("&Uložiť štatistiku ..."), QRect(262, 62, 153, 27),
                             QStyle::SP_DialogSaveButton);

    GroupBox2 = new QGroupBox(QStringLiteral("Špeciálne"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 108, 425, 238);
    // Starts with one row and no items; ShowTypes, run by FormActivate below, sets the row count
    // to the type list's and makes the items that ShowCounts writes into.
    StringGrid1 = new QTableWidget(1, 2, GroupBox2);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(12, 24, 262, 202);
    StringGrid1->setHorizontalHeaderLabels({QString(), QString()});
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font's height plus 6 pixels, fixed so rows cannot be resized.
    StringGrid1->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->horizontalHeader()->setSectionsClickable(false);
    StringGrid1->setColumnWidth(0, 150);
    StringGrid1->setColumnWidth(1, 90);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setWordWrap(false);

    BitBtn1 = MakeIconButton(GroupBox2, "BitBtn1", QStringLiteral("&Začať !"), QRect(286, 24, 127, 27),
                             QStyle::SP_MediaPlay);
    BitBtn1->setDefault(true);
    BitBtn2 = MakeIconButton(GroupBox2, "BitBtn2", QStringLiteral("&Pridať typ ..."), QRect(286, 64, 127, 27),
                             QStyle::SP_FileDialogNewFolder);
    BitBtn3 = MakeIconButton(GroupBox2, "BitBtn3", QStringLiteral("Up&raviť typ ..."), QRect(286, 98, 127, 27),
                             QStyle::SP_FileDialogDetailedView);
    BitBtn4 = MakeIconButton(GroupBox2, "BitBtn4", QStringLiteral("&Vymazať posl."), QRect(286, 132, 127, 27),
                             QStyle::SP_TrashIcon);
    BitBtn6 = MakeIconButton(this, "BitBtn6", QStringLiteral("&Storno"), QRect(338, 354, 95, 27),
                             QStyle::SP_DialogCancelButton);

    connect(BitBtn1, &QPushButton::clicked, this, &TStatisticsF::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TStatisticsF::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TStatisticsF::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TStatisticsF::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TStatisticsF::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TStatisticsF::BitBtn6Click);

    // Settings are loaded once, when the dialog is made; the destructor's FormDeactivate does the
    // matching save.
    FormActivate();
}

TStatisticsF::~TStatisticsF() { FormDeactivate(); }

void TStatisticsF::FormActivate() {
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("REŤAZEC"), QStringLiteral("VÝSKYTOV")});
    try {
        // On a failure, the labels and the type list keep whatever was set before the throw.
        const StatisticsSettings settings = LoadStatisticsSettings(ProgramSettings(), m_clock().date);
        Label4->setText(ToQString(settings.lastDate));
        Label6->setText(QString::number(settings.lastMB));
        m_statFiles = settings.files;
        Label3->setText(QString::number(m_statFiles));
        for (const std::string& type : settings.types) m_types.Put(type);
    } catch (const std::exception&) {
        ReportError(kErrorSettings);
    }
    ShowTypes();
    // Selects the first type, when there is one, so BitBtn3Click finds a current row.
    StringGrid1->selectRow(0);
}

void TStatisticsF::FormDeactivate() {
    try {
        IniFile settings = ProgramSettings();
        // The megabytes saved are Label6's text, whatever the last load or count displayed there;
        // the date comes from the clock at destruction.
        SaveStatisticsSettings(settings, m_clock().date, m_types.Types(), m_statFiles, FromQString(Label6->text()));
    } catch (const std::exception& failure) {
        ReportSettingsNotSaved(kErrorSettings, failure, QStringLiteral("nastavenia štatistiky"));
    }
}

void TStatisticsF::ShowTypes() {
    const std::vector<FileTypeRow>& rows = m_types.Rows();
    // Taken before the row count changes, so a selection past the new end can move to the last
    // row. Example: with five rows and row 4 selected, RemoveLast leaves four rows and row 3 is
    // selected.
    const int selected = StringGrid1->currentRow();
    StringGrid1->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        for (int column = 0; column < 2; ++column) {
            // Items are made only for rows that lack them, so growing the list keeps the existing
            // cells.
            if (StringGrid1->item(row, column) == nullptr) StringGrid1->setItem(row, column, new QTableWidgetItem);
        }
        StringGrid1->item(row, 0)->setText(ToQString(rows[size_t(row)].type));
    }
    ShowCounts();
    if (selected >= int(rows.size())) StringGrid1->selectRow(int(rows.size()) - 1);
}

void TStatisticsF::ShowCounts() {
    const std::vector<FileTypeRow>& rows = m_types.Rows();
    for (int row = 0; row < int(rows.size()) && row < StringGrid1->rowCount(); ++row) {
        const QString count = QString::fromStdString(rows[size_t(row)].count);
        // A cell is written only when its text differs, so the repeated calls from the count's
        // callback leave unchanged counts alone.
        if (StringGrid1->item(row, 1)->text() != count) StringGrid1->item(row, 1)->setText(count);
    }
}

void TStatisticsF::BitBtn1Click() {
    // Figures are zeroed and shown before the walk, so the grid starts from empty counts rather
    // than the previous run's.
    m_statTotalMB = 0;
    m_statFiles = 0;
    m_types.ClearCounts();
    ShowCounts();
    const FileTypeCountResult result =
        CountFileTypes(m_query, m_types.Types(), m_progress, [this](const FileTypeCounts& figures) {
            Label3->setText(QString::number(figures.filesOfRecords));
            Label6->setText(QString::number(figures.totalMB));
            m_types.SetCounts(figures.counts);
            ShowCounts();
        });
    // The final figures are kept after Stop! or a failure too, so a partial count stays on screen
    // and can be saved.
    m_statTotalMB = result.figures.totalMB;
    m_statFiles = result.figures.files;
    m_types.SetCounts(result.figures.counts);
    ShowCounts();
    // Stop! is not reported; only NoProgress and Failed are.
    if (result.walk.outcome == WalkOutcome::NoProgress) ReportError(kErrorProgress);
    if (result.walk.outcome == WalkOutcome::Failed) ReportError(kErrorCount);
}

void TStatisticsF::BitBtn2Click() {
    const std::optional<QString> answer =
        Prompts::Current().Input(this, QStringLiteral("Zadajte nový typ"), QString(), QString());
    // Cancel and an empty answer both add nothing.
    if (!answer || answer->isEmpty()) return;
    m_types.Add(FromQString(*answer));
    ShowTypes();
}

void TStatisticsF::BitBtn3Click() {
    const int row = StringGrid1->currentRow();
    if (row < 0 || size_t(row) >= m_types.Rows().size()) return;
    const std::string current = m_types.Rows()[size_t(row)].type;
    if (current.empty()) return;
    const QString answer =
        Prompts::Current().Input(this, QStringLiteral("Upravte typ"), QString(), ToQString(current))
            .value_or(ToQString(current));
    if (m_types.Edit(size_t(row), FromQString(answer))) ShowTypes();
}

void TStatisticsF::BitBtn4Click() {
    if (Prompts::Current().Question(this, QString(), QStringLiteral("Ste si istý?"), Prompts::Icon::Question) !=
        Prompts::Answer::Yes)
        return;
    // Removes the last type of the list, whatever row is selected.
    m_types.RemoveLast();
    ShowTypes();
}

void TStatisticsF::BitBtn5Click() {
    const QString path = Prompts::Current().SaveFileReplacing(
        this, QStringLiteral("Uložiť štatistiku..."), QString::fromStdString(ProgramFolder().string()),
        {QStringLiteral("Text (*.txt)"), QStringLiteral("Všetky (*.*)")}, QStringLiteral("txt"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty()) return;
    try {
        // The file gets m_statTotalMB from the last count and the file count as Label3 shows it.
        WriteStatisticsFile(path.toStdString(),
                            StatisticsFileLines(m_statTotalMB, m_types.Rows(), FromQString(Label3->text())));
    } catch (const std::exception&) {
        ReportError(kErrorSave);
    }
}

void TStatisticsF::BitBtn6Click() { reject(); }

// Returns whether the key was handled, so keyPressEvent passes every key but Esc on to QDialog.
bool TStatisticsF::FormKeyPress(int key) {
    if (key != Qt::Key_Escape) return false;
    reject();
    return true;
}

void TStatisticsF::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyPress(event->key())) QDialog::keyPressEvent(event);
}

}  // namespace mavora
