/*
 * Searches the open catalogue's file lists for files and shows what it finds in a sortable table.
 * Any change to a control restarts a single-shot timer. When the timer fires, StartSearch reads a
 * FindQuery and hands a Request to one worker thread through m_pending under m_mutex. The worker
 * runs FindFiles and passes each batch of rows to Hand, which moves it into m_incoming under
 * m_rowsMutex. Take, on the window's thread, moves the batch on to m_arrived, and ShowSome feeds
 * it to FoundFileModel in slices of a few milliseconds. The end is reported only once those rows
 * are in the table. m_generation, raised by every new search and by a close, makes rows and
 * results of an older search drop out wherever they are. FoundFileModel keeps its rows sorted by
 * sorting each batch alone and merging it in.
 */
#include "finder/FinderWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>

#include <sys/resource.h>
#include <unistd.h>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "commands/MainWindowHost.h"
#include "finder/FoundFileSave.h"
#include "shared/ErrnoText.h"
#include "shared/IniFile.h"
#include "shared/ProgramInfo.h"
#include "shared/Prompts.h"
#include "shared/QtText.h"
#include "shared/SettingsNotSaved.h"
#include "shared/WordedFailure.h"

namespace mavora::finder {
namespace {

// The settings section under which ReadSettings and WriteSettings keep the window's options and
// its place.
constexpr const char* kSection = "NAJDI_F";

// A number of the table (PORADIE, a size) for sorting; text that is not one
// sorts before every number.
int64_t NumberOf(const std::string& text) {
    // Blanks are skipped anywhere, so " 12" and "1 2" both give 12.
    int64_t value = 0;
    bool any = false;
    for (char c : text) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return -1;
        any = true;
        // The value saturates instead of overflowing. Past (INT64_MAX - 9) / 10 another digit
        // could overflow, so the value is pinned at INT64_MAX, and every later digit keeps it
        // there.
        value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (c - '0');
    }
    // Empty text and text of blanks alone also give -1.
    return any ? value : -1;
}

QString Trimmed(const std::string& text) { return ToQString(text).trimmed(); }

// "1 234 567": groups of three as Slovak writes them.
QString Grouped(uint64_t value) {
    QString digits = QString::number(value);
    // Inserts from the right, so earlier positions stay valid. "1234567" (7 digits) gets a
    // no-break space at 4, then at 1, giving "1 234 567", and the number never wraps across lines.
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QChar(0x00A0));
    return digits;
}

QString Seconds(double seconds) {
    // Two decimals with a decimal comma: 1.234 gives "1,23".
    return QString::number(seconds, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A typed size in bytes: a number with an optional decimal comma, times the
// unit; empty text gives no bound.
bool ReadSize(const QString& text, int unit, std::optional<int64_t>& size) {
    QString typed = text.trimmed();
    if (typed.isEmpty()) {
        size.reset();
        return true;
    }
    // A comma or a dot is taken as the decimal mark, and blanks of both kinds (the ones Grouped
    // writes too) are removed, so "1 234,5" reads as 1234.5.
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    typed.remove(QLatin1Char(' '));
    typed.remove(QChar(0x00A0));
    bool ok = false;
    const double value = typed.toDouble(&ok);
    if (!ok || value < 0 || !std::isfinite(value)) return false;
    // unit is the index in the unit box (0 B, 1 kB, 2 MB, 3 GB), used as a power of 1024: "1,5"
    // with MB gives 1.5 × 1048576 = 1572864.
    const double bytes = std::round(value * std::pow(1024.0, unit));
    // Refused above 9e18 so that the conversion to int64_t, whose maximum is about 9.22e18, cannot
    // overflow.
    if (bytes > 9.0e18) return false;
    size = int64_t(bytes);
    return true;
}

bool ReadDate(const QString& text, std::optional<int32_t>& date) {
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        date.reset();
        return true;
    }
    // A negative value from ParseLineDate is text it could not read; an empty field instead clears
    // the bound.
    const int32_t value = ParseLineDate(FromQString(typed));
    if (value < 0) return false;
    date = value;
    return true;
}

}  // namespace

// The model.

int FoundFileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FoundFileModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FoundFileModel::data(const QModelIndex& index, int role) const {
    // A row past the end, for example an index kept across a Clear, gives no data.
    if (!index.isValid() || size_t(index.row()) >= m_rows.size()) return {};
    const FoundFile& row = m_rows[size_t(index.row())].file;
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == Number || index.column() == Size)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    // The tooltip carries the cell's text, so a path elided at the left can still be read whole.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
    case Number: return Trimmed(row.number);
    case Disc: return ToQString(row.discName);
    case Path: return ToQString(row.path);
    case Size: return ToQString(row.size);
    case Date: return ToQString(row.date);
    default: return {};
    }
}

QVariant FoundFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Number: return QStringLiteral("Číslo");
    case Disc: return QStringLiteral("Disk");
    case Path: return QStringLiteral("Cesta");
    case Size: return QStringLiteral("Veľkosť");
    case Date: return QStringLiteral("Dátum");
    default: return {};
    }
}

void FoundFileModel::sort(int column, Qt::SortOrder order) {
    // Column and order are kept, so later Append calls place new rows in the same order.
    m_sortColumn = column;
    m_sortOrder = order;
    std::vector<size_t> places(m_rows.size());
    for (size_t i = 0; i < places.size(); ++i) places[i] = i;
    // A column outside the model, such as -1, leaves places as the identity, so Permute keeps the
    // current order.
    if (column >= 0 && column < ColumnCount) {
        // Less dereferences discKey and pathKey, so the keys must exist before the sort runs.
        MakeKeys(m_rows);
        std::stable_sort(places.begin(), places.end(),
                         [this](size_t x, size_t y) { return Less(m_rows[x], m_rows[y]); });
    }
    Permute(places);
}

// Row i of the new order is row places[i] of the old; the view keeps its
// selection and current row on the same files.
void FoundFileModel::Permute(const std::vector<size_t>& places) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Entry> sorted;
    sorted.reserve(m_rows.size());
    // newRow maps each old row to its new one. With places {2,0,1}, newRow becomes {1,2,0}.
    std::vector<int> newRow(m_rows.size());
    for (size_t i = 0; i < places.size(); ++i) {
        newRow[places[i]] = int(i);
        sorted.push_back(std::move(m_rows[places[i]]));
    }
    m_rows = std::move(sorted);
    // Persistent indexes are remapped between the two layout signals; places is a permutation of
    // every row, so newRow covers each old row.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& old : before) after.push_back(index(newRow[size_t(old.row())], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The sort keys of the text column the sort is by, where rows lack them
// (building a key costs more than comparing two).
void FoundFileModel::MakeKeys(std::vector<Entry>& rows) {
    // Only the two text columns use collator keys; numbers and dates are compared by value in
    // Less.
    if (m_sortColumn != Disc && m_sortColumn != Path) return;
    if (!m_collator) {
        // The collator is made once, for Slovak, ignoring case and with numeric mode, so "CD2"
        // sorts before "CD10".
        m_collator = std::make_unique<QCollator>(QLocale(QLocale::Slovak, QLocale::Slovakia));
        m_collator->setCaseSensitivity(Qt::CaseInsensitive);
        m_collator->setNumericMode(true);
    }
    // A row that has a key keeps it, and the key survives later sorts by other columns.
    for (Entry& entry : rows) {
        if (m_sortColumn == Disc && !entry.discKey)
            entry.discKey.emplace(m_collator->sortKey(ToQString(entry.file.discName)));
        if (m_sortColumn == Path && !entry.pathKey)
            entry.pathKey.emplace(m_collator->sortKey(ToQString(entry.file.path)));
    }
}

// The order the last sort asked for; ties keep the catalogue's order
// (record, then line), whichever way.
bool FoundFileModel::Less(const Entry& a, const Entry& b) const {
    int compared = 0;
    switch (m_sortColumn) {
    case Number: {
        const int64_t x = NumberOf(a.file.number), y = NumberOf(b.file.number);
        compared = x < y ? -1 : x > y ? 1 : 0;
        break;
    }
    case Size: {
        const int64_t x = NumberOf(a.file.size), y = NumberOf(b.file.size);
        compared = x < y ? -1 : x > y ? 1 : 0;
        break;
    }
    case Date: {
        // Dates compare by ParseLineDate's value. Unreadable ones are negative and so come before
        // every readable date when ascending.
        const int32_t x = ParseLineDate(a.file.date), y = ParseLineDate(b.file.date);
        compared = x < y ? -1 : x > y ? 1 : 0;
        break;
    }
    case Disc: compared = a.discKey->compare(*b.discKey); break;
    case Path: compared = a.pathKey->compare(*b.pathKey); break;
    default: break;
    }
    // Only the primary comparison is reversed for descending order. The record and line tie-break
    // below stays ascending, which keeps the sort stable either way.
    if (compared != 0) return m_sortOrder == Qt::DescendingOrder ? compared > 0 : compared < 0;
    return a.file.record != b.file.record ? a.file.record < b.file.record : a.file.line < b.file.line;
}

void FoundFileModel::Clear() {
    // Sort column and order are not reset, so the next search's rows arrive sorted the same way.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void FoundFileModel::Append(std::vector<FoundFile>& rows) {
    // An empty batch emits no insert signals; beginInsertRows with its last row before its first
    // would be invalid.
    if (rows.empty()) return;
    std::vector<Entry> batch;
    batch.reserve(rows.size());
    // Rows are moved out of the caller's vector, which then holds moved-from elements.
    for (FoundFile& row : rows) batch.push_back({std::move(row), {}, {}});
    const bool sorted = m_sortColumn >= 0 && m_sortColumn < ColumnCount;
    if (sorted) MakeKeys(batch);
    const size_t first = m_rows.size();
    // New rows go in at the end unsorted, and Permute then moves them into place.
    beginInsertRows({}, int(first), int(first + batch.size()) - 1);
    for (Entry& entry : batch) m_rows.push_back(std::move(entry));
    endInsertRows();
    if (!sorted) return;
    // The rows shown are in order already: the batch is sorted alone and
    // merged in, so a batch costs its own sort and one pass.
    std::vector<size_t> places(m_rows.size());
    for (size_t i = 0; i < places.size(); ++i) places[i] = i;
    const auto less = [this](size_t x, size_t y) { return Less(m_rows[x], m_rows[y]); };
    // For example, with 3 rows shown and 2 arriving, places 3..4 are sorted between themselves and
    // then merged with 0..2, which the previous call left in order.
    std::stable_sort(places.begin() + ptrdiff_t(first), places.end(), less);
    std::inplace_merge(places.begin(), places.begin() + ptrdiff_t(first), places.end(), less);
    Permute(places);
}

std::vector<const FoundFile*> FoundFileModel::Shown() const {
    std::vector<const FoundFile*> rows;
    rows.reserve(m_rows.size());
    // Pointers into m_rows, in the order shown; any later change to the model can invalidate them.
    for (const Entry& row : m_rows) rows.push_back(&row.file);
    return rows;
}

// The window.

FinderWindow::FinderWindow(MainWindowHost& host, QWidget* parent) : QWidget(parent, Qt::Window), m_host(host) {
    setObjectName(QStringLiteral("NajdiF"));
    setWindowTitle(QStringLiteral("Nájdi súbor"));
    // The controls must exist before ReadSettings fills them in.
    CreateControls();
    ReadSettings();
    // The worker runs Work for the window's whole life; the destructor joins it.
    m_worker = std::thread([this] { Work(); });
}

FinderWindow::~FinderWindow() {
    {
        std::lock_guard lock(m_mutex);
        // m_quit ends Work's wait, m_stop stops a running search, and m_closing makes
        // buildProgress return false so an index build stops as well.
        m_quit = true;
        m_pending.reset();
        m_stop = true;
        m_closing = true;
    }
    m_wake.notify_all();
    // Once joined, the worker can call Hand or buildProgress no more, so no further call reaches
    // this window from that thread.
    m_worker.join();
    WriteSettings();
}

void FinderWindow::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 4);
    layout->setSpacing(4);

    auto* textRow = new QHBoxLayout;
    auto* textLabel = new QLabel(QStringLiteral("&Hľadaj:"), this);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("Text"));
    m_text->setClearButtonEnabled(true);
    textLabel->setBuddy(m_text);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("Mode"));
    // The order of these items is what ReadQuery maps to MatchMode: 0 text, 1 mask, 2 regex.
    m_mode->addItems({QStringLiteral("text"), QStringLiteral("maska (* ?)"), QStringLiteral("regulárny výraz")});
    textRow->addWidget(textLabel);
    textRow->addWidget(m_text, 1);
    textRow->addWidget(m_mode);
    layout->addLayout(textRow);

    auto* optionRow = new QHBoxLayout;
    const auto box = [this, optionRow](const char* name, const QString& caption) {
        auto* check = new QCheckBox(caption, this);
        check->setObjectName(QString::fromLatin1(name));
        optionRow->addWidget(check);
        return check;
    };
    m_accents = box("Accents", QStringLiteral("Rozlišovať &diakritiku"));
    m_case = box("Case", QStringLiteral("Rozlišovať &veľké/malé"));
    m_whole = box("Whole", QStringLiteral("&Celé meno"));
    m_inPath = box("InPath", QStringLiteral("aj v &ceste"));
    optionRow->addStretch(1);
    layout->addLayout(optionRow);

    auto* boundRow = new QHBoxLayout;
    const auto edit = [this, boundRow](const char* name, const QString& caption, int width,
                                       const QString& placeholder) {
        if (!caption.isEmpty()) boundRow->addWidget(new QLabel(caption, this));
        auto* line = new QLineEdit(this);
        line->setObjectName(QString::fromLatin1(name));
        line->setFixedWidth(width);
        line->setPlaceholderText(placeholder);
        boundRow->addWidget(line);
        return line;
    };
    m_sizeFrom = edit("SizeFrom", QStringLiteral("Veľkosť od"), 70, QString());
    m_sizeTo = edit("SizeTo", QStringLiteral("do"), 70, QString());
    m_sizeUnit = new QComboBox(this);
    m_sizeUnit->setObjectName(QStringLiteral("SizeUnit"));
    // The index of the chosen unit is the power of 1024 that ReadSize applies.
    m_sizeUnit->addItems({QStringLiteral("B"), QStringLiteral("kB"), QStringLiteral("MB"), QStringLiteral("GB")});
    boundRow->addWidget(m_sizeUnit);
    boundRow->addSpacing(12);
    m_dateFrom = edit("DateFrom", QStringLiteral("Dátum od"), 86, QStringLiteral("d.m.rrrr"));
    m_dateTo = edit("DateTo", QStringLiteral("do"), 86, QStringLiteral("d.m.rrrr"));
    boundRow->addSpacing(12);
    m_extension = edit("Extension", QStringLiteral("Prípona"), 90, QStringLiteral("napr. mp3 avi"));
    boundRow->addStretch(1);
    layout->addLayout(boundRow);

    m_model = new FoundFileModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("Results"));
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    // No sort indicator at the start: rows keep the catalogue's order until a header is clicked.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    // Elided at the left, so long paths keep their file names in view.
    m_table->setTextElideMode(Qt::ElideLeft);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(FoundFileModel::Path, QHeaderView::Stretch);
    m_table->setColumnWidth(FoundFileModel::Number, 56);
    m_table->setColumnWidth(FoundFileModel::Disc, 160);
    m_table->setColumnWidth(FoundFileModel::Size, 90);
    m_table->setColumnWidth(FoundFileModel::Date, 80);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_table, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    // Every edit restarts this single-shot timer, so a search begins only after kTypingPause with
    // no further change.
    m_pause->setInterval(kTypingPause);
    connect(m_pause, &QTimer::timeout, this, &FinderWindow::StartSearch);

    for (QLineEdit* line : {m_text, m_sizeFrom, m_sizeTo, m_dateFrom, m_dateTo, m_extension})
        connect(line, &QLineEdit::textChanged, this, &FinderWindow::Changed);
    for (QCheckBox* check : {m_accents, m_case, m_whole, m_inPath})
        connect(check, &QCheckBox::toggled, this, &FinderWindow::Changed);
    for (QComboBox* combo : {m_mode, m_sizeUnit})
        connect(combo, &QComboBox::currentIndexChanged, this, &FinderWindow::Changed);
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex& index) { Reveal(index.row()); });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* save = menu.addAction(QStringLiteral("&Uložiť výsledky..."));
        // Saving is offered only when there are rows.
        save->setEnabled(m_model->rowCount() > 0);
        if (menu.exec(m_table->viewport()->mapToGlobal(at)) == save) AskAndSave();
    });
    resize(760, 480);
}

void FinderWindow::ReadSettings() {
    try {
        const IniFile settings = ProgramSettings();
        m_accents->setChecked(settings.ReadBool(kSection, "Accents", false));
        m_case->setChecked(settings.ReadBool(kSection, "Case", false));
        m_whole->setChecked(settings.ReadBool(kSection, "Whole", false));
        m_inPath->setChecked(settings.ReadBool(kSection, "InPath", false));
        const int mode = settings.ReadInteger(kSection, "Mode", 0);
        // Stored values out of range fall back to the defaults: mode 0 (text), unit 2 (MB).
        m_mode->setCurrentIndex(mode >= 0 && mode < m_mode->count() ? mode : 0);
        const int unit = settings.ReadInteger(kSection, "SizeUnit", 2);
        m_sizeUnit->setCurrentIndex(unit >= 0 && unit < m_sizeUnit->count() ? unit : 2);
        m_sizeFrom->setText(ToQString(settings.ReadString(kSection, "SizeFrom", "")));
        m_sizeTo->setText(ToQString(settings.ReadString(kSection, "SizeTo", "")));
        m_dateFrom->setText(ToQString(settings.ReadString(kSection, "DateFrom", "")));
        m_dateTo->setText(ToQString(settings.ReadString(kSection, "DateTo", "")));
        m_extension->setText(ToQString(settings.ReadString(kSection, "Extension", "")));
        const int width = settings.ReadInteger(kSection, "Width", 0);
        const int height = settings.ReadInteger(kSection, "Height", 0);
        // Place and size are taken only when a plausible size was saved; otherwise Open puts the
        // window beside its owner.
        if (width >= 200 && height >= 150) {
            resize(width, height);
            move(settings.ReadInteger(kSection, "PosX", 0), settings.ReadInteger(kSection, "PosY", 0));
            m_placed = true;
        }
    } catch (const std::exception&) {
        // The options stay at their defaults; the settings file is reported
        // by the window that reads it at start.
    }
    // The options read are not a change the user made.
    m_pause->stop();
}

void FinderWindow::WriteSettings() {
    try {
        IniFile settings = ProgramSettings();
        // normalGeometry is the window's place when neither maximised nor minimised, so that is
        // what is restored. geometry serves when normalGeometry is not valid.
        const QRect placed = normalGeometry().isValid() ? normalGeometry() : geometry();
        settings.WriteInteger(kSection, "PosX", placed.x());
        settings.WriteInteger(kSection, "PosY", placed.y());
        settings.WriteInteger(kSection, "Width", placed.width());
        settings.WriteInteger(kSection, "Height", placed.height());
        settings.WriteBool(kSection, "Accents", m_accents->isChecked());
        settings.WriteBool(kSection, "Case", m_case->isChecked());
        settings.WriteBool(kSection, "Whole", m_whole->isChecked());
        settings.WriteBool(kSection, "InPath", m_inPath->isChecked());
        settings.WriteInteger(kSection, "Mode", m_mode->currentIndex());
        settings.WriteInteger(kSection, "SizeUnit", m_sizeUnit->currentIndex());
        settings.WriteString(kSection, "SizeFrom", FromQString(m_sizeFrom->text()));
        settings.WriteString(kSection, "SizeTo", FromQString(m_sizeTo->text()));
        settings.WriteString(kSection, "DateFrom", FromQString(m_dateFrom->text()));
        settings.WriteString(kSection, "DateTo", FromQString(m_dateTo->text()));
        settings.WriteString(kSection, "Extension", FromQString(m_extension->text()));
    } catch (const std::exception& failure) {
        ReportSettingsNotSaved(0, failure, QStringLiteral("nastavenia hľadania súborov"));
    }
}

void FinderWindow::Open() {
    // Placed 40 and 60 pixels from the owner's frame the first time only, when no place was read
    // from the settings.
    if (!m_placed && parentWidget() != nullptr) {
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.x() + 40, owner.y() + 60);
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
    m_text->setFocus();
    // Selected so that typing replaces the last text.
    m_text->selectAll();
}

void FinderWindow::SetTypingPause(int ms) { m_pause->setInterval(ms); }

// True while a search waits out the typing pause, or runs until ShowFinished, Failed or a close
// clears m_running.
bool FinderWindow::Busy() const { return m_pause->isActive() || m_running; }

QString FinderWindow::StatusText() const { return m_status->text(); }

void FinderWindow::ShowStatus(const QString& text) { m_status->setText(text); }

void FinderWindow::closeEvent(QCloseEvent* event) {
    // A search nobody looks at stops; the window keeps its rows.
    m_pause->stop();
    {
        std::lock_guard lock(m_mutex);
        m_pending.reset();
        m_stop = true;
    }
    if (m_running) {
        // A new generation makes Post and Take drop whatever the stopped search still sends.
        ++m_generation;
        DropArrived();
        m_running = false;
        ShowStatus(QStringLiteral("Hľadanie bolo zastavené."));
    }
    QWidget::closeEvent(event);
}

void FinderWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FinderWindow::Changed() { m_pause->start(); }

std::optional<FindQuery> FinderWindow::ReadQuery(QString& problem) const {
    FindQuery query;
    query.text = FromQString(m_text->text());
    query.mode = m_mode->currentIndex() == 1 ? MatchMode::Mask
               : m_mode->currentIndex() == 2 ? MatchMode::Regex
                                             : MatchMode::Text;
    query.accents = m_accents->isChecked();
    query.letterCase = m_case->isChecked();
    query.whole = m_whole->isChecked();
    query.inPath = m_inPath->isChecked();
    for (const QString& ext :
         m_extension->text().split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts)) {
        query.extensions.push_back(FromQString(ext));
    }
    const int unit = m_sizeUnit->currentIndex();
    // Both size bounds use the same unit.
    if (!ReadSize(m_sizeFrom->text(), unit, query.minSize) || !ReadSize(m_sizeTo->text(), unit, query.maxSize)) {
        problem = QStringLiteral("Veľkosť treba zadať číslom (napr. 1,5).");
        return std::nullopt;
    }
    if (!ReadDate(m_dateFrom->text(), query.fromDate) || !ReadDate(m_dateTo->text(), query.toDate)) {
        problem = QStringLiteral("Dátum treba zadať v tvare d.m.rrrr (napr. 24.12.2005).");
        return std::nullopt;
    }
    // The raw text is tested, so blanks alone still count as text to search for.
    const bool textEmpty = m_text->text().isEmpty();
    // A search needs text, an extension or at least one bound.
    if (textEmpty && query.extensions.empty() && !query.minSize && !query.maxSize && !query.fromDate && !query.toDate) {
        problem = QStringLiteral("Napíšte, čo sa má hľadať.");
        return std::nullopt;
    }
    return query;
}

void FinderWindow::StartSearch() {
    m_pause->stop();
    // The generation is raised first, so rows and results still on the way from an older search
    // are dropped.
    ++m_generation;
    DropArrived();
    m_model->Clear();
    QString problem;
    std::optional<FindQuery> query = ReadQuery(problem);
    // With no query or no open catalogue, the worker is told to stop and nothing is queued.
    if (!query || !m_host.Query1().IsOpen()) {
        {
            std::lock_guard lock(m_mutex);
            m_pending.reset();
            m_stop = true;
        }
        m_running = false;
        ShowStatus(query ? QStringLiteral("Katalóg nie je otvorený.") : problem);
        return;
    }
    Request request;
    request.dir = m_host.Query1().DatabaseDir();
    request.query = std::move(*query);
    request.limit = m_rowCap;
    request.generation = m_generation;
    {
        std::lock_guard lock(m_mutex);
        // Only the newest request is kept: one the worker has not yet taken is replaced.
        m_pending = std::move(request);
        m_stop = true;  // the search running, if any, gives way
    }
    m_wake.notify_all();
    m_running = true;
    ShowStatus(QStringLiteral("Hľadá sa..."));
}

void FinderWindow::Post(int generation, std::function<void()> onGui) {
    // Queued to the window's thread; a window destroyed first joins this
    // thread before it goes, so the window is there when this is posted.
    QMetaObject::invokeMethod(
        this,
        [this, generation, work = std::move(onGui)] {
            // Checked when it runs on the window's thread, not when it is posted: a search started
            // in between makes this a no-op.
            if (generation == m_generation) work();
        },
        Qt::QueuedConnection);
}

void FinderWindow::Work() {
    // The search gives way to the window's own thread: on a busy machine a
    // key typed is shown before the next slice of the walk runs. (On Linux
    // the nice value of a thread id is that thread's alone.)
    errno = 0;
    // errno is cleared first because -1 is a valid nice value; the result is used only when errno
    // stays 0.
    const int nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    // Five steps lower in priority, capped at 19, the lowest.
    if (errno == 0) setpriority(PRIO_PROCESS, id_t(gettid()), std::min(nice + 5, 19));
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            // m_quit wins over a pending request.
            m_wake.wait(lock, [this] { return m_quit || m_pending.has_value(); });
            if (m_quit) return;
            request = std::move(*m_pending);
            m_pending.reset();
            // m_stop is cleared in the same locked step that takes the request, so a StartSearch
            // after this sets it again and stops this search.
            m_stop = false;
        }
        const int generation = request.generation;
        FindOptions options;
        options.limit = request.limit;
        options.countAll = true;
        options.index = IndexUse::Build;
        options.stop = &m_stop;
        options.batchRows = 256;
        int shownPercent = -1;
        // A percent is posted only when it changes, so a build queues at most 101 such calls.
        options.buildProgress = [this, &shownPercent](uint32_t done, uint32_t all) {
            const int percent = all == 0 ? 0 : int(uint64_t(done) * 100 / all);
            if (percent != shownPercent) {
                shownPercent = percent;
                // Shown whichever search waits for the build.
                QMetaObject::invokeMethod(this, [this, percent] { IndexProgress(percent); }, Qt::QueuedConnection);
            }
            // Only the destructor sets m_closing; a new search or a close does not stop a build,
            // so the index still gets finished.
            return !m_closing.load(std::memory_order_relaxed);
        };
        const auto started = std::chrono::steady_clock::now();
        try {
            const FindOutcome outcome =
                FindFiles(request.dir, request.query, options,
                          [this, generation](std::vector<FoundFile>& rows) { Hand(generation, rows); });
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            // The outcome is copied into the call; Post drops it when another search has started.
            Post(generation, [this, generation, outcome, seconds] { Finished(generation, outcome, seconds); });
        } catch (const std::exception& failure) {
            QString reason = ToQString(ShownText(failure));
            if (request.query.mode == MatchMode::Regex) {
                // The expression's own message, from PCRE2, names its fault.
                const std::string text = failure.what();
                // The phrase is 22 characters long, so substr keeps the position and the rest of
                // the message that follows it.
                const size_t at = text.find("is wrong at character ");
                if (at != std::string::npos)
                    reason = QStringLiteral("Chybný regulárny výraz pri znaku ") +
                             QString::fromUtf8(text.substr(at + 22));
            }
            Post(generation, [this, generation, reason] { Failed(generation, reason); });
        }
    }
}

void FinderWindow::Hand(int generation, std::vector<FoundFile>& rows) {
    {
        std::lock_guard lock(m_rowsMutex);
        // A batch of a newer search first discards what an older one left unclaimed.
        if (m_incomingGeneration != generation) {
            m_incoming.clear();
            m_incomingGeneration = generation;
        }
        if (m_incoming.empty()) {
            // Swapping avoids copying the first batch; the caller gets the empty vector back.
            m_incoming.swap(rows);
        } else {
            m_incoming.insert(m_incoming.end(), std::make_move_iterator(rows.begin()),
                              std::make_move_iterator(rows.end()));
        }
        rows.clear();
        // One call waits in the queue at most, however fast batches come:
        // a key typed meanwhile is not queued behind a train of them.
        if (m_takePosted) return;
        m_takePosted = true;
    }
    QMetaObject::invokeMethod(this, [this] { Take(); }, Qt::QueuedConnection);
}

void FinderWindow::Take() {
    {
        std::lock_guard lock(m_rowsMutex);
        // Cleared under the lock before the rows are taken, so a batch that Hand adds after this
        // posts a new Take.
        m_takePosted = false;
        // Rows of an older generation are dropped here.
        if (m_incomingGeneration == m_generation) {
            // m_arrived is reset only once it has all been shown, so rows ShowSome has not reached
            // stay in place.
            if (m_arrivedAt == m_arrived.size()) {
                m_arrived.clear();
                m_arrivedAt = 0;
            }
            m_arrived.insert(m_arrived.end(), std::make_move_iterator(m_incoming.begin()),
                             std::make_move_iterator(m_incoming.end()));
        }
        m_incoming.clear();
    }
    // When a slice is already queued, it will show these rows; starting another here would run two
    // chains of slices.
    if (!m_slicePosted) ShowSome();
}

void FinderWindow::DropArrived() {
    // Rows handed over but not shown, and a pending end report, go; m_incoming is left to Take's
    // generation check.
    m_arrived.clear();
    m_arrivedAt = 0;
    m_finishing.reset();
}

void FinderWindow::ShowSome() {
    m_slicePosted = false;
    // A slice is a few milliseconds: the table's insert, and its sort when
    // one is chosen, grow with the rows already shown.
    constexpr int kSliceRows = 64;
    constexpr qint64 kSliceNs = 4'000'000;
    QElapsedTimer spent;
    spent.start();
    std::vector<FoundFile> rows;
    // Slices of 64 rows, each one Append (one sort and one merge), until 4 ms have passed.
    while (m_arrivedAt < m_arrived.size()) {
        const size_t end = std::min(m_arrived.size(), m_arrivedAt + kSliceRows);
        rows.clear();
        for (; m_arrivedAt < end; ++m_arrivedAt) {
            FoundFile& row = m_arrived[m_arrivedAt];
            // Numbers and names as the table shows and saves them, without
            // the blanks of their fixed-width fields.
            const auto first = row.number.find_first_not_of(' ');
            row.number = first == std::string::npos ? std::string() : row.number.substr(first);
            while (!row.number.empty() && row.number.back() == ' ') row.number.pop_back();
            while (!row.discName.empty() && row.discName.back() == ' ') row.discName.pop_back();
            rows.push_back(std::move(row));
        }
        m_model->Append(rows);
        // The time is checked only after an Append, so each call shows at least one slice.
        if (spent.nsecsElapsed() >= kSliceNs) break;
    }
    if (m_arrivedAt < m_arrived.size()) {
        m_slicePosted = true;
        // The rest goes through the event queue, so typed keys and repaints run between slices.
        QMetaObject::invokeMethod(this, [this] { ShowSome(); }, Qt::QueuedConnection);
    } else {
        m_arrived.clear();
        m_arrivedAt = 0;
        // Finished came while rows were still waiting; the end is told now that they are in.
        if (m_finishing) {
            const auto [outcome, seconds] = *m_finishing;
            m_finishing.reset();
            ShowFinished(outcome, seconds);
            return;
        }
    }
    if (m_running)
        ShowStatus(QStringLiteral("Hľadá sa... nájdených zatiaľ: ") + Grouped(uint64_t(m_model->rowCount())));
}

void FinderWindow::IndexProgress(int percent) {
    // Progress that arrives after the search ended or was stopped is ignored.
    if (!m_running) return;
    ShowStatus(QStringLiteral("Pripravuje sa index súborov: %1 %").arg(percent));
}

void FinderWindow::Finished(int generation, const FindOutcome& outcome, double seconds) {
    if (generation != m_generation) return;
    // The last rows were handed over before this was posted; the end is
    // told once they are in the table.
    Take();
    if (m_arrivedAt < m_arrived.size()) {
        m_finishing.emplace(outcome, seconds);
        return;
    }
    ShowFinished(outcome, seconds);
}

void FinderWindow::ShowFinished(const FindOutcome& outcome, double seconds) {
    m_running = false;
    // Found 1500 and shown 1000 in 2.5 s gives "Nájdených: 1 500 (2,50 s); zobrazených 1 000 a
    // ďalších 500".
    QString text = QStringLiteral("Nájdených: ") + Grouped(outcome.found) + QStringLiteral(" (") + Seconds(seconds) +
                   QStringLiteral(" s)");
    if (outcome.found > outcome.shown) {
        text += QStringLiteral("; zobrazených ") + Grouped(outcome.shown) + QStringLiteral(" a ďalších ") +
                Grouped(outcome.found - outcome.shown);
    }
    if (outcome.stopped) text += QStringLiteral("; hľadanie bolo zastavené, počet nie je úplný");
    ShowStatus(text);
}

void FinderWindow::Failed(int generation, const QString& reason) {
    if (generation != m_generation) return;
    m_running = false;
    ShowStatus(reason);
}

void FinderWindow::Reveal(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    // Copied, so the row stays intact whatever the model does meanwhile.
    const FoundFile found = m_model->Row(row);
    ResultSet& query = m_host.Query1();
    // The same message serves every way in which the row no longer matches the catalogue.
    const QString gone = QStringLiteral("Disk č. %1 sa v katalógu zmenil alebo nie je v mriežke; hľadajte znova.")
                             .arg(Trimmed(found.number));
    try {
        if (!query.IsOpen() || query.IsReadOnly() || !query.HasColumn(kSUBORY)) {
            ShowStatus(gone);
            return;
        }
        // The row found must still be the same disc and line: the catalogue
        // may have changed since the search.
        if (!query.GotoBookmark(found.record) ||
            (query.HasColumn(kPORADIE) && ToQString(query.GetText(kPORADIE)).trimmed() != Trimmed(found.number))) {
            ShowStatus(gone);
            return;
        }
        const std::vector<std::string> lines = query.GetMemoLines(kSUBORY);
        // The line must still hold the path that was found; a changed list fails here.
        if (found.line >= lines.size() || lines[found.line].find(found.path) == std::string::npos) {
            ShowStatus(gone);
            return;
        }
        // The file list of the main window leaves out empty lines.
        int shownRow = 0;
        FileListEntry entry;
        for (uint32_t i = 0; i < found.line; ++i)
            if (ParseFileListLine(lines[i], entry) != ParseResult::Empty) ++shownRow;

        m_host.ShowFileListRow(shownRow);
    } catch (const std::exception& failure) {
        ShowStatus(ToQString(ShownText(failure)));
    }
}

void FinderWindow::AskAndSave() {
    const QString path = Prompts::Current().SaveFile(
        this, QStringLiteral("Uloženie výsledkov"), QString::fromStdString(ProgramFolder().string()),
        {QStringLiteral("CSV (*.csv)"), QStringLiteral("Text (*.txt)")}, QStringLiteral("csv"));
    if (!path.isEmpty()) SaveTo(path);
}

bool FinderWindow::SaveTo(const QString& path) {
    // Any name not ending in ".csv", case ignored, is saved as text.
    const SaveFormat format =
        path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? SaveFormat::Csv : SaveFormat::Text;
    try {
        // encodeName gives the path in the file system's encoding.
        SaveFoundFiles(std::filesystem::path(QFile::encodeName(path).toStdString()), m_model->Shown(), format);
        ShowStatus(QStringLiteral("Výsledky boli uložené do ") + path);
        return true;
    } catch (const std::exception& failure) {
        Prompts::Current().Message(this, QStringLiteral("Chyba"),
                                   QStringLiteral("Výsledky sa nepodarilo uložiť:\n") + ToQString(ShownText(failure)),
                                   Prompts::Icon::Critical);
        return false;
    }
}

}  // namespace mavora::finder
