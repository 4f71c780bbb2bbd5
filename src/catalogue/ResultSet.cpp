/*
 * Keeps a live, editable view over the rows of an SQL command run on a dBase table. Open runs the
 * command and keeps either record numbers of the table, read through a RecordCache, or the
 * command's own values, read only. Every call before Open throws, and Open must come before any
 * other call. Moves go through CheckBrowseMode, which posts a changed record or drops an unchanged
 * one before the current row changes. Edits go into a buffered copy of the record, with memo texts
 * kept beside it, and Post hands that copy to the table engine. Observers hear each change through
 * Notify, or once afterwards when controls were disabled.
 */
#include "catalogue/ResultSet.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "catalogue/RecordCache.h"
#include "dbase/SqlQuery.h"
#include "shared/Cp1250.h"
#include "shared/WordedFailure.h"

namespace mavora {
namespace {

using dbase::DbfRecord;
using dbase::FieldType;

// Current stands for a move of the current record or a change of its values, and Rows for rows
// added, removed, opened or closed. Notify maps each kind to its own observer call and to its own
// deferred flag.
enum class Change { Current, Rows };

// An empty date gives "". Otherwise std::to_string adds no padding, so day 5, month 3 and year
// 2003 give "5.3.2003".
std::string DateText(const dbase::DbfDate& date) {
    if (date.IsEmpty()) return {};
    return std::to_string(date.day) + "." + std::to_string(date.month) + "." + std::to_string(date.year);
}

// The grid's text of a non-memo column, and of a memo column its marker.
std::string DisplayText(const DbfRecord& record, int index, FieldType type) {
    // Character is listed with a break so that every type is handled, and it falls to the plain
    // stored text below.
    switch (type) {
    case FieldType::Numeric: {
        std::string text = record.GetText(index);
        // A numeric field is stored right-aligned with leading blanks: "    7" gives "7", and a
        // field of only blanks gives "".
        const size_t digits = text.find_first_not_of(' ');
        return digits == std::string::npos ? std::string() : text.substr(digits);
    }
    case FieldType::Logical: {
        std::optional<bool> value = record.GetBool(index);
        // An empty optional from GetBool, a blank or unknown logical, shows as "".
        if (!value) return {};
        return *value ? "True" : "False";
    }
    case FieldType::Date:
        try {
            return DateText(record.GetDate(index));
        } catch (const Failure&) {
            // A damaged date shows as stored rather than hiding the whole row.
            return record.GetText(index);
        }
    case FieldType::Memo:
        // Only the memo's block number is tested: a nonzero block shows "(MEMO)", and the memo
        // itself is not read.
        return record.GetMemoBlock(index) != 0 ? "(MEMO)" : "(memo)";
    case FieldType::Character:
        break;
    }
    return record.GetText(index);
}

// The rows of the SQL text: record numbers from SQLite when they map to
// records, otherwise the command's values (the table is then not kept).
dbase::SqlResult RunSql(const std::filesystem::path& dir, const std::string& sql, const dbase::SqlWatch& watch) {
    // The stored SQL is CP1250 and is converted to UTF-8 before it runs.
    dbase::SqlResult result = dbase::RunSqlCommand(dir, Cp1250ToUtf8(sql), {}, watch);
    // Each value row gets its own index as its row number, so 3 value rows give rows {0, 1, 2},
    // and current indexes rows and values alike.
    if (result.values) {
        result.table.reset();
        result.rows.resize(result.values->RowCount());
        for (size_t i = 0; i < result.rows.size(); ++i) result.rows[i] = static_cast<uint32_t>(i);
    }
    return result;
}

// Records in stored order are read in blocks of neighbours; a sorted set
// visits them in any order, so it reads small blocks and keeps more of them.
std::unique_ptr<RecordCache> MakeCache(dbase::DbfTable& table, const std::vector<uint32_t>& rows) {
    // A set already in ascending record order keeps the cache's default blocks.
    if (std::is_sorted(rows.begin(), rows.end())) return std::make_unique<RecordCache>(table);
    return std::make_unique<RecordCache>(table, 16, 1024);
}

// What the set refuses, named after its table or command in both languages.
WordedFailure Refusal(const std::string& name, const std::string& english, const std::string& slovak) {
    // Both texts begin with the name and ": ", for example "main.dbf: the result set is not open".
    return WordedFailure(name + ": " + english, name + ": " + slovak);
}

// A value of the command's rows read as a number, a logical or a date.
int64_t ValueInteger(const std::string& text) {
    // An empty value (also NULL) gives 0.
    if (text.empty()) return 0;
    int64_t integer = 0;
    const char* end = text.data() + text.size();
    // The whole text must parse as an integer: "42" gives 42. "3.7" stops at '.', so it falls to
    // the real parse and gives 3, and "-2.5" gives -2. Text with blanks or letters, such as " 5"
    // or "abc", reaches the throw.
    if (auto [p, e] = std::from_chars(text.data(), end, integer); e == std::errc() && p == end) return integer;
    double real = 0;
    if (auto [p, e] = std::from_chars(text.data(), end, real); e == std::errc() && p == end)
        return static_cast<int64_t>(real);
    throw WordedFailure("\"" + text + "\" is not a number", "\"" + text + "\" nie je číslo");
}

bool ValueBool(const std::string& text) {
    // An empty value (also NULL) is false.
    if (text.empty()) return false;
    const char first = text.front();
    // A first letter T, t, Y or y is true, so "True" and "yes" are true. Otherwise the whole text
    // must be a nonzero number: "1" is true, while "0.0", "False" and "2x" are false.
    if (first == 'T' || first == 't' || first == 'Y' || first == 'y') return true;
    double number = 0;
    const char* end = text.data() + text.size();
    auto [p, e] = std::from_chars(text.data(), end, number);
    return e == std::errc() && p == end && number != 0;
}

dbase::DbfDate ValueDate(const std::string& text) {
    // An empty value (also NULL) gives a default-constructed date.
    if (text.empty()) return {};
    dbase::DbfDate date;
    // 'YYYY-MM-DD' as the table gives dates to SQL
    if (text.size() == 10 && text[4] == '-' && text[7] == '-' &&
        std::from_chars(text.data(), text.data() + 4, date.year).ec == std::errc() &&
        std::from_chars(text.data() + 5, text.data() + 7, date.month).ec == std::errc() &&
        std::from_chars(text.data() + 8, text.data() + 10, date.day).ec == std::errc() && date.month >= 1 &&
        date.month <= 12 && date.day >= 1 && date.day <= 31)
        return date;
    // Any other form throws, for example "2003-3-05" (9 characters) or "2003-13-01" (month out of
    // range). The day is only checked against 1..31, whatever the month.
    throw WordedFailure("\"" + text + "\" is not a date", "\"" + text + "\" nie je dátum");
}

}  // namespace

// Holds all the state of the set; the public methods of ResultSet only forward to it or change it.
struct ResultSet::Impl {
    std::filesystem::path dir;
    std::string sql;
    std::shared_ptr<dbase::DbfTable> table;
    std::vector<uint32_t> rows;  // record numbers; with values, 0, 1, 2 ... (row numbers)
    std::unique_ptr<RecordCache> cache;
    // The rows of a command that do not map to records: their values, read
    // only. table and cache are null then.
    std::shared_ptr<const dbase::SqlValues> values;

    // EndEditing moves the set to Browse (so Open leaves it there), and only Close returns it to
    // Inactive.
    ResultSetState state = ResultSetState::Inactive;
    int current = -1;  // index into rows; -1 when there is no row
    // Set by Next past the last row or by an empty set, and cleared by any move that lands on a
    // row.
    bool eof = true;

    // Edit and Insert: the record being changed and the memo texts set on it
    // (kept here to be read back before the post hands them to the engine).
    std::optional<DbfRecord> buffer;
    // Edit: the record as read when editing began. Post writes only what
    // differs from it, over the record as the file holds it then, so that
    // another program's change to other columns meanwhile is kept.
    std::optional<DbfRecord> original;
    // Maps a column index to the full new memo text. It is kept apart from buffer so that readers
    // see it before the post and so that a failed Post can take the texts back.
    std::map<int, std::string> pendingMemos;
    // Given to Append when an inserted record is posted; EndEditing drops it.
    dbase::DbfTable::BeforeAppend fillOnPost;
    // Set by every Set* call. It decides between Post and Cancel in CheckBrowseMode, and whether
    // Post of an Edit writes anything.
    bool modified = false;
    // The row Cancel returns to when an insert is dropped.
    int currentBeforeInsert = -1;

    // The nesting depth of DisableControls; only the outermost pair tells observers.
    int disableCount = 0;
    // The nesting depth of BeginWriteBatch; only the outermost end syncs the table.
    int batchDepth = 0;
    // Record which kinds of change Notify swallowed while controls were disabled, so that
    // EnableControls can tell each kind once.
    bool rowsChangedWhileDisabled = false;
    bool currentChangedWhileDisabled = false;
    // Raw pointers the set does not own; AddObserver skips null and duplicates.
    std::vector<ResultSetObserver*> observers;

    // Names the table by its file name, for example "main.dbf", or a read-only set by its command
    // in quotes.
    std::string Name() const {
        if (table) return table->DbfPath().filename().string();
        // Failure texts are UTF-8. Built by appending: GCC 12 at -O3 takes a
        // literal plus a temporary string for an overlapping copy.
        std::string name = "\"";
        name += Cp1250ToUtf8(sql);
        name += '"';
        return name;
    }

    void RequireOpen() const {
        if (state == ResultSetState::Inactive) throw Refusal(Name(), "the result set is not open", "výsledok dotazu nie je otvorený");
    }

    // The command's columns when the rows are values, otherwise the table's; one of the two must
    // exist, which Columns and HasColumn check first.
    const std::vector<dbase::FieldDef>& Fields() const { return values ? values->columns : table->Fields(); }

    // For values, both sides are uppercased by CP1250 rules, so "mov_flag" finds MOV_FLAG; the
    // first match wins and -1 means absent.
    int FieldIndex(std::string_view column) const {
        if (!values) return table->FieldIndex(column);
        const std::string wanted = Cp1250UpperText(column);
        for (size_t i = 0; i < values->columns.size(); ++i)
            if (Cp1250UpperText(values->columns[i].name) == wanted) return static_cast<int>(i);
        return -1;
    }

    int FindColumn(std::string_view column) const {
        RequireOpen();
        int index = FieldIndex(column);
        // The column is named in uppercase whatever case the caller used.
        if (index < 0) throw Refusal(Name(), "column " + Cp1250UpperText(column) + " does not exist", "stĺpec " + Cp1250UpperText(column) + " neexistuje");
        return index;
    }

    FieldType TypeOf(int index) const { return Fields()[static_cast<size_t>(index)].type; }

    // The command's value in row and column; "" for NULL.
    const std::string& Value(int row, int index) const {
        // A function-local static, so the returned reference stays valid after the call.
        static const std::string kNull;
        const std::optional<std::string>& cell = values->Cell(static_cast<size_t>(row), static_cast<size_t>(index));
        return cell ? *cell : kNull;
    }

    const std::string& CurrentValue(int index) const {
        if (current < 0) throw Refusal(Name(), "there is no current record", "nie je vybraný žiadny záznam");
        return Value(current, index);
    }

    // As the grid shows it: a column of the table taken unchanged as the
    // table's own rows show it (a memo by its marker, a date as d.m.yyyy, a
    // logical as True or False), everything else as SQL gave it.
    std::string ValueText(int row, int index) const {
        const std::string& text = Value(row, index);
        // A memo that is empty or NULL shows "(memo)". A date in 'YYYY-MM-DD' form shows as
        // d.m.yyyy ("2003-03-05" gives "5.3.2003") and any other date text as it is. A logical "1"
        // or "0" shows as True or False.
        switch (TypeOf(index)) {
        case FieldType::Memo:
            return text.empty() ? "(memo)" : "(MEMO)";
        case FieldType::Date:
            try {
                return DateText(ValueDate(text));
            } catch (const Failure&) {
                return text;
            }
        case FieldType::Logical:
            if (text == "1") return "True";
            if (text == "0") return "False";
            return text;
        case FieldType::Character:
        case FieldType::Numeric:
            break;
        }
        return text;
    }

    void RequireRecords() const {
        if (values)
            throw Refusal(Name(), "the rows of this command are not records of the table and cannot be changed",
                          "riadky tohto príkazu nie sú záznamy tabuľky a nedajú sa meniť");
    }

    // The buffer comes first, so that reads during Edit or Insert see the values not yet posted;
    // otherwise the row's record number is looked up in the cache.
    const DbfRecord& CurrentRecord() const {
        RequireOpen();
        if (buffer) return *buffer;
        if (current < 0) throw Refusal(Name(), "there is no current record", "nie je vybraný žiadny záznam");
        return cache->Get(rows[static_cast<size_t>(current)]);
    }

    // A value set gives the raw value. Otherwise a memo set in this edit wins over the file, and
    // the memo is then read through the current record's block, which is the buffer's block while
    // editing.
    std::string MemoText(int index) const {
        if (values) return CurrentValue(index);
        if (TypeOf(index) != FieldType::Memo)
            throw Refusal(Name(), "column " + table->Fields()[static_cast<size_t>(index)].name + " is not a memo",
                          "stĺpec " + table->Fields()[static_cast<size_t>(index)].name + " nie je poznámka");
        if (buffer) {
            auto it = pendingMemos.find(index);
            if (it != pendingMemos.end()) return it->second;
        }
        std::string text;
        table->ReadMemo(CurrentRecord(), index, text);
        return text;
    }

    // While controls are disabled nothing is called; only the kind of change is remembered.
    void Notify(Change change) {
        if (disableCount > 0) {
            (change == Change::Rows ? rowsChangedWhileDisabled : currentChangedWhileDisabled) = true;
            return;
        }
        // A copy: an observer may remove itself while being told.
        std::vector<ResultSetObserver*> targets = observers;
        for (ResultSetObserver* o : targets) {
            if (change == Change::Rows)
                o->RowsChanged();
            else
                o->CurrentChanged();
        }
    }

    // Clears every trace of an edit or insert, including fillOnPost, and returns to Browse.
    void EndEditing() {
        buffer.reset();
        original.reset();
        pendingMemos.clear();
        fillOnPost = nullptr;
        modified = false;
        state = ResultSetState::Browse;
    }

    // Writing puts a browsing record into Edit first.
    template <typename Apply>
    void ChangeColumn(ResultSet& owner, std::string_view column, Apply apply) {
        // The column is looked up first, so an unknown name throws before the record enters Edit.
        // On a read-only set Edit throws, so apply never runs without a buffer.
        const int index = FindColumn(column);
        if (state == ResultSetState::Browse) owner.Edit();
        apply(*buffer, index);
        modified = true;
        Notify(Change::Current);
    }

    // Before the current record changes: a changed record is posted, an
    // unchanged one (a new record included) is dropped.
    void CheckBrowseMode(ResultSet& owner) {
        // If Post throws here the move that called it does not happen, and the record stays in
        // editing.
        RequireOpen();
        if (state == ResultSetState::Browse) return;
        if (modified)
            owner.Post();
        else
            owner.Cancel();
    }
};

ResultSet::ResultSet() : m_impl(std::make_unique<Impl>()) {}

ResultSet::~ResultSet() = default;

void ResultSet::SetDatabaseDir(const std::filesystem::path& dir) { m_impl->dir = dir; }
const std::filesystem::path& ResultSet::DatabaseDir() const { return m_impl->dir; }
void ResultSet::SetSql(std::string sql) { m_impl->sql = std::move(sql); }
const std::string& ResultSet::Sql() const { return m_impl->sql; }

void ResultSet::Open() { Open(dbase::SqlWatch{}); }

void ResultSet::Open(const dbase::SqlWatch& watch) {
    // Reopening closes first, which also syncs a write batch still open. If RunSql then throws,
    // the set stays closed.
    if (IsOpen()) Close();
    dbase::SqlResult result = RunSql(m_impl->dir, m_impl->sql, watch);
    // Failure texts about a record name its running number besides its place.
    if (result.table) result.table->SetLabelColumn(kPORADIE);
    // The cache is made while the table is still in result, before it moves into the set.
    auto cache = result.table ? MakeCache(*result.table, result.rows) : nullptr;
    Impl& d = *m_impl;
    d.table = std::move(result.table);
    d.rows = std::move(result.rows);
    d.values = std::move(result.values);
    d.cache = std::move(cache);
    // The first row becomes current, or -1 when the command gave no rows.
    d.current = d.rows.empty() ? -1 : 0;
    d.eof = d.rows.empty();
    d.EndEditing();
    d.Notify(Change::Rows);
    d.Notify(Change::Current);
}

void ResultSet::Close() {
    Impl& d = *m_impl;
    if (d.state == ResultSetState::Inactive) return;
    // Closing ends a batch still open at any depth, syncing its writes once.
    if (d.batchDepth > 0) {
        d.batchDepth = 0;
        d.table->SyncWrites();
    }
    d.EndEditing();
    d.state = ResultSetState::Inactive;
    d.cache.reset();
    d.table.reset();
    d.values.reset();
    d.rows.clear();
    d.current = -1;
    d.eof = true;
    d.Notify(Change::Rows);
}

bool ResultSet::IsOpen() const { return m_impl->state != ResultSetState::Inactive; }
ResultSetState ResultSet::State() const { return m_impl->state; }

int ResultSet::RecordCount() const { return static_cast<int>(m_impl->rows.size()); }

int ResultSet::Position() const {
    // A new record sits one past the last row, so with 10 rows Position is 11.
    if (m_impl->state == ResultSetState::Insert) return RecordCount() + 1;
    return m_impl->current + 1;
}

void ResultSet::First() {
    Impl& d = *m_impl;
    d.CheckBrowseMode(*this);
    d.current = d.rows.empty() ? -1 : 0;
    d.eof = d.rows.empty();
    d.Notify(Change::Current);
}

void ResultSet::Next() {
    Impl& d = *m_impl;
    d.CheckBrowseMode(*this);
    // At the last row Next only sets eof; the current row stays and no one is told.
    if (d.current + 1 < RecordCount()) {
        ++d.current;
        d.Notify(Change::Current);
    } else {
        d.eof = true;
    }
}

bool ResultSet::Eof() const { return m_impl->eof || m_impl->rows.empty(); }

void ResultSet::MoveTo(int position) {
    Impl& d = *m_impl;
    d.CheckBrowseMode(*this);
    if (d.rows.empty()) return;
    // Position is 1-based and clamped: 0 goes to row 1, and 99 with 10 rows goes to row 10.
    d.current = std::clamp(position, 1, RecordCount()) - 1;
    d.eof = false;
    d.Notify(Change::Current);
}

bool ResultSet::Locate(std::string_view column, std::string_view value) {
    Impl& d = *m_impl;
    d.CheckBrowseMode(*this);
    const int index = d.FindColumn(column);
    const FieldType type = d.TypeOf(index);
    // Rows are scanned from the first, and the first match wins. A memo is compared by its whole
    // text and any other column by its display text, so a date must be given as "5.3.2003" and a
    // number without padding.
    for (size_t i = 0; i < d.rows.size(); ++i) {
        if (d.values) {
            const int row = static_cast<int>(i);
            if ((type == FieldType::Memo ? d.Value(row, index) : d.ValueText(row, index)) != value) continue;
            d.current = row;
            d.eof = false;
            d.Notify(Change::Current);
            return true;
        }
        // Each record comes through the cache; a memo column reads each row's memo from the file.
        const DbfRecord& record = d.cache->Get(d.rows[i]);
        std::string text;
        if (type == FieldType::Memo)
            d.table->ReadMemo(record, index, text);
        else
            text = DisplayText(record, index, type);
        if (text == value) {
            d.current = static_cast<int>(i);
            d.eof = false;
            d.Notify(Change::Current);
            return true;
        }
    }
    // With no match the current row stays where it was, though a pending edit has already been
    // posted.
    return false;
}

ResultSet::Bookmark ResultSet::GetBookmark() const {
    const Impl& d = *m_impl;
    if (d.state == ResultSetState::Inactive || d.state == ResultSetState::Insert || d.current < 0) return kNoBookmark;
    // A bookmark is the row's record number, or the row number itself when the rows are values.
    return d.rows[static_cast<size_t>(d.current)];
}

bool ResultSet::GotoBookmark(Bookmark bookmark) {
    Impl& d = *m_impl;
    d.CheckBrowseMode(*this);
    if (bookmark == kNoBookmark) return false;
    // A linear search by record number; a deleted record has left rows, so it gives false.
    auto it = std::find(d.rows.begin(), d.rows.end(), bookmark);
    if (it == d.rows.end()) return false;
    d.current = static_cast<int>(it - d.rows.begin());
    d.eof = false;
    d.Notify(Change::Current);
    return true;
}

void ResultSet::DisableControls() {
    Impl& d = *m_impl;
    // Only the outermost call resets the deferred flags and suspends the observers; nested calls
    // only count.
    if (d.disableCount++ > 0) return;
    d.rowsChangedWhileDisabled = false;
    d.currentChangedWhileDisabled = false;
    std::vector<ResultSetObserver*> targets = d.observers;
    for (ResultSetObserver* o : targets) o->ControlsSuspended();
}

void ResultSet::EnableControls() {
    Impl& d = *m_impl;
    // An unmatched EnableControls is ignored, and inner ones only count down.
    if (d.disableCount == 0 || --d.disableCount > 0) return;
    std::vector<ResultSetObserver*> targets = d.observers;
    for (ResultSetObserver* o : targets) o->ControlsResumed();
    // What the suspended controls missed, told once.
    if (d.rowsChangedWhileDisabled) d.Notify(Change::Rows);
    if (d.currentChangedWhileDisabled) d.Notify(Change::Current);
    d.rowsChangedWhileDisabled = false;
    d.currentChangedWhileDisabled = false;
}

bool ResultSet::ControlsDisabled() const { return m_impl->disableCount > 0; }

const std::vector<dbase::FieldDef>& ResultSet::Columns() const {
    static const std::vector<dbase::FieldDef> kNone;
    // A closed set gives an empty list instead of reaching Fields with neither a table nor values.
    return m_impl->table || m_impl->values ? m_impl->Fields() : kNone;
}

bool ResultSet::HasColumn(std::string_view name) const {
    return (m_impl->table || m_impl->values) && m_impl->FieldIndex(name) >= 0;
}

bool ResultSet::IsReadOnly() const { return m_impl->values != nullptr; }

int ResultSet::ColumnIndex(std::string_view name) const { return m_impl->FindColumn(name); }

std::string ResultSet::GetText(std::string_view column) const {
    const Impl& d = *m_impl;
    const int index = d.FindColumn(column);
    const FieldType type = d.TypeOf(index);
    // A memo column gives its whole text, not the grid's marker.
    if (type == FieldType::Memo) return d.MemoText(index);
    if (d.values) {
        if (d.current < 0) throw Refusal(d.Name(), "there is no current record", "nie je vybraný žiadny záznam");
        return d.ValueText(d.current, index);
    }
    return DisplayText(d.CurrentRecord(), index, type);
}

int64_t ResultSet::GetInteger(std::string_view column) const {
    const int index = m_impl->FindColumn(column);
    if (m_impl->values) return ValueInteger(m_impl->CurrentValue(index));
    // A blank number gives 0 through value_or.
    return m_impl->CurrentRecord().GetInteger(index).value_or(0);
}

bool ResultSet::GetBool(std::string_view column) const {
    const int index = m_impl->FindColumn(column);
    if (m_impl->values) return ValueBool(m_impl->CurrentValue(index));
    return m_impl->CurrentRecord().GetBool(index).value_or(false);
}

dbase::DbfDate ResultSet::GetDate(std::string_view column) const {
    const int index = m_impl->FindColumn(column);
    if (m_impl->values) return ValueDate(m_impl->CurrentValue(index));
    return m_impl->CurrentRecord().GetDate(index);
}

std::vector<std::string> ResultSet::GetMemoLines(std::string_view column) const {
    return SplitMemoLines(GetMemoText(column));
}

std::string ResultSet::GetMemoText(std::string_view column) const {
    return m_impl->MemoText(m_impl->FindColumn(column));
}

void ResultSet::GetMemoText(std::string_view column, std::string& text) const {
    const Impl& d = *m_impl;
    const int index = d.FindColumn(column);
    // For a memo column outside editing, the memo is read by its block straight into the caller's
    // string; every other case copies the text from MemoText.
    if (d.TypeOf(index) != FieldType::Memo || d.buffer) {
        text = d.MemoText(index);
        return;
    }
    d.table->ReadMemo(d.CurrentRecord().GetMemoBlock(index), text);
}

std::string ResultSet::GetTextAt(int row, int columnIndex) const {
    const Impl& d = *m_impl;
    d.RequireOpen();
    // The column is checked before the row, and both messages count from 1.
    if (columnIndex < 0 || columnIndex >= static_cast<int>(d.Fields().size()))
        throw Refusal(d.Name(), "there is no column " + std::to_string(columnIndex + 1),
                      "stĺpec " + std::to_string(columnIndex + 1) + " neexistuje");
    const FieldType type = d.TypeOf(columnIndex);
    // The record being changed shows its new values in its own row.
    const bool editingRow = (d.state == ResultSetState::Edit && row == d.current) ||
                            (d.state == ResultSetState::Insert && row == RecordCount());
    if (editingRow) {
        // A memo set in this edit shows its marker by whether the new text is empty.
        if (type == FieldType::Memo && d.pendingMemos.count(columnIndex))
            return d.pendingMemos.at(columnIndex).empty() ? "(memo)" : "(MEMO)";
        return DisplayText(*d.buffer, columnIndex, type);
    }
    if (row < 0 || row >= RecordCount())
        throw Refusal(d.Name(), "there is no row " + std::to_string(row + 1) + " in the result set",
                      "riadok " + std::to_string(row + 1) + " vo výsledku dotazu nie je");
    if (d.values) return d.ValueText(row, columnIndex);
    return DisplayText(d.cache->Get(d.rows[static_cast<size_t>(row)]), columnIndex, type);
}

std::string ResultSet::GetWholeTextAt(int row, int columnIndex) const {
    const Impl& d = *m_impl;
    std::string text = GetTextAt(row, columnIndex);  // checks row and column
    // GetTextAt has already checked row and column, and value sets give the raw value, NULL as "".
    if (d.values) return d.Value(row, columnIndex);
    if (d.TypeOf(columnIndex) != FieldType::Memo) return text;
    const bool editingRow = (d.state == ResultSetState::Edit && row == d.current) ||
                            (d.state == ResultSetState::Insert && row == RecordCount());
    if (editingRow) {
        auto pending = d.pendingMemos.find(columnIndex);
        if (pending != d.pendingMemos.end()) return pending->second;
    }
    // The editing row reads its memo through the buffer's block; other rows read through their
    // cached record.
    const DbfRecord& record = editingRow ? *d.buffer : d.cache->Get(d.rows[static_cast<size_t>(row)]);
    d.table->ReadMemo(record, columnIndex, text);
    return text;
}

void ResultSet::SetText(std::string_view column, std::string_view text) {
    Impl& d = *m_impl;
    const int index = d.FindColumn(column);
    // Memo text lives in pendingMemos, not in the record, so it goes through SetMemoText.
    if (d.TypeOf(index) == FieldType::Memo) {
        SetMemoText(column, std::string(text));
        return;
    }
    d.ChangeColumn(*this, column, [&](DbfRecord& r, int i) { r.SetText(i, text); });
}

void ResultSet::SetMemoText(std::string_view column, std::string text) {
    Impl& d = *m_impl;
    const int index = d.FindColumn(column);
    if (d.TypeOf(index) != FieldType::Memo)
        throw Refusal(d.Name(), "column " + d.table->Fields()[static_cast<size_t>(index)].name + " is not a memo",
                      "stĺpec " + d.table->Fields()[static_cast<size_t>(index)].name + " nie je poznámka");
    d.RequireRecords();
    // Only Browse enters Edit; an Insert stays an Insert.
    if (d.state == ResultSetState::Browse) Edit();
    d.pendingMemos[index] = std::move(text);
    d.modified = true;
    d.Notify(Change::Current);
}

void ResultSet::SetInteger(std::string_view column, int64_t value) {
    m_impl->ChangeColumn(*this, column, [&](DbfRecord& r, int i) { r.SetInteger(i, value); });
}

void ResultSet::SetBool(std::string_view column, bool value) {
    m_impl->ChangeColumn(*this, column, [&](DbfRecord& r, int i) { r.SetBool(i, value); });
}

void ResultSet::SetDate(std::string_view column, const dbase::DbfDate& date) {
    m_impl->ChangeColumn(*this, column, [&](DbfRecord& r, int i) { r.SetDate(i, date); });
}

void ResultSet::SetMemoLines(std::string_view column, const std::vector<std::string>& lines) {
    Impl& d = *m_impl;
    const int index = d.FindColumn(column);
    if (d.TypeOf(index) != FieldType::Memo)
        throw Refusal(d.Name(), "column " + d.table->Fields()[static_cast<size_t>(index)].name + " is not a memo",
                      "stĺpec " + d.table->Fields()[static_cast<size_t>(index)].name + " nie je poznámka");
    SetMemoText(column, JoinMemoLines(lines));
}

void ResultSet::Insert() {
    Impl& d = *m_impl;
    // A pending edit is posted or dropped first, and only then is the set checked for records.
    d.CheckBrowseMode(*this);
    d.RequireRecords();
    // current keeps pointing at the old row; Position and GetTextAt treat the new record as row
    // RecordCount().
    d.currentBeforeInsert = d.current;
    d.buffer = d.table->NewRecord();
    d.pendingMemos.clear();
    d.modified = false;
    d.state = ResultSetState::Insert;
    d.eof = false;
    d.Notify(Change::Current);
}

void ResultSet::FillOnPost(dbase::DbfTable::BeforeAppend fill) {
    Impl& d = *m_impl;
    if (d.state != ResultSetState::Insert) throw Refusal(d.Name(), "there is no new record to fill on posting", "nie je nový záznam, ktorý by sa uložil");
    d.fillOnPost = std::move(fill);
}

void ResultSet::Edit() {
    Impl& d = *m_impl;
    d.RequireOpen();
    // Calling it while already in Edit or Insert does nothing.
    if (d.state != ResultSetState::Browse) return;
    d.RequireRecords();
    if (d.current < 0) throw Refusal(d.Name(), "there is no record to change", "nie je záznam, ktorý by sa zmenil");
    const uint32_t recno = d.rows[static_cast<size_t>(d.current)];
    // A fresh copy: another process may have changed the record since it was
    // cached. A write batch empties the cache when it begins, so what the
    // walk reads is fresh already.
    DbfRecord record = d.batchDepth > 0 ? d.cache->Get(recno) : d.table->Read(recno);
    // Outside a batch the fresh read also replaces the cached copy, so the grid shows the record
    // as the file now holds it.
    if (d.batchDepth == 0) d.cache->Update(recno, record);
    // Kept for Post, so that only the columns that differ from it are written.
    d.original = record;
    d.buffer = std::move(record);
    d.pendingMemos.clear();
    d.modified = false;
    d.state = ResultSetState::Edit;
}

void ResultSet::Post() {
    Impl& d = *m_impl;
    d.RequireOpen();
    if (d.state == ResultSetState::Browse) return;
    // An Edit without changes ends without writing. An Insert goes on to the append even when
    // nothing was set.
    if (d.state == ResultSetState::Edit && !d.modified) {
        d.EndEditing();
        return;
    }
    // On failure the record stays in editing with its changes, so nothing
    // typed is lost and the post can be tried again. The memo texts are
    // lent to the record the engine writes, not copied, and taken back when
    // it fails.
    DbfRecord record = *d.buffer;
    // The copy's own pending memos are cleared and the map's texts are moved into it, so the map
    // holds empty strings until a failure moves the texts back.
    record.ClearPendingMemos();
    for (auto& [index, text] : d.pendingMemos) record.SetMemo(index, std::move(text));
    const auto engineWrite = [&](auto&& write) {
        try {
            return write();
        } catch (...) {
            // Moves each memo text back into the map, so the buffer and its memos survive a failed
            // write intact.
            for (auto& [index, text] : d.pendingMemos) text = record.TakePendingMemo(index);
            throw;
        }
    };
    if (d.state == ResultSetState::Edit) {
        const uint32_t recno = d.rows[static_cast<size_t>(d.current)];
        engineWrite([&] {
            // Inside a batch, a record without memo text is written in place with no sync of its
            // own; otherwise Update writes the difference from original.
            if (d.batchDepth > 0 && d.pendingMemos.empty())
                d.table->WriteInPlace(recno, record);
            else
                d.table->Update(recno, *d.original, record);
        });
        // The cache gets the record as written, so the grid shows it without a new read.
        d.cache->Update(recno, record);
        d.EndEditing();
        d.Notify(Change::Current);
        return;
    }
    // Append returns the new record number; fillOnPost may be empty when FillOnPost was not
    // called.
    const uint32_t recno = engineWrite([&] { return d.table->Append(record, d.fillOnPost); });
    // The cache drops any copy of that number, so the next read comes from the file.
    d.cache->Forget(recno);
    // The new row goes at the end whatever order the command gave, and it becomes current.
    d.rows.push_back(recno);
    d.current = RecordCount() - 1;
    d.EndEditing();
    d.Notify(Change::Rows);
    d.Notify(Change::Current);
}

void ResultSet::AppendRecords(std::vector<DbfRecord>& records, const dbase::DbfTable::BeforeAppendBatch& fill) {
    Impl& d = *m_impl;
    d.CheckBrowseMode(*this);
    d.RequireRecords();
    const auto takeRows = [&] {
        const size_t before = d.rows.size();
        for (const DbfRecord& record : records) {
            // Records not stored still have kNotRead, so the first one ends the loop, and after a
            // failure only stored records become rows.
            if (record.RecordNumber() == DbfRecord::kNotRead) break;
            d.cache->Forget(record.RecordNumber());
            d.rows.push_back(record.RecordNumber());
        }
        // When nothing was stored, current stays where it was and no one is told.
        if (d.rows.size() == before) return;
        d.current = RecordCount() - 1;
        d.eof = false;
        d.Notify(Change::Rows);
        d.Notify(Change::Current);
    };
    // takeRows runs on both paths, so records stored before a failure still become rows before the
    // failure propagates.
    try {
        d.table->AppendBatch(records, fill);
    } catch (...) {
        takeRows();
        throw;
    }
    takeRows();
}

void ResultSet::Cancel() {
    Impl& d = *m_impl;
    d.RequireOpen();
    if (d.state == ResultSetState::Browse) return;
    // A dropped insert returns to the row that was current before Insert.
    if (d.state == ResultSetState::Insert) d.current = d.currentBeforeInsert;
    d.EndEditing();
    d.Notify(Change::Current);
}

void ResultSet::Delete() {
    Impl& d = *m_impl;
    d.RequireOpen();
    // Deleting a record that is not yet in the file only drops it; deleting
    // one in editing throws its changes away first.
    if (d.state == ResultSetState::Insert) {
        Cancel();
        return;
    }
    if (d.state == ResultSetState::Edit) Cancel();
    d.RequireRecords();
    if (d.current < 0) throw Refusal(d.Name(), "there is no record to delete", "nie je záznam, ktorý by sa vymazal");
    const uint32_t recno = d.rows[static_cast<size_t>(d.current)];
    // A fresh read from the file is the original for Update, so only the deleted flag differs from
    // the file's record.
    const DbfRecord read = d.table->Read(recno);
    DbfRecord record = read;
    record.SetDeleted(true);
    d.table->Update(recno, read, record);
    d.cache->Update(recno, record);
    // The index stays, so the next row becomes current. Past the end it falls back to the new last
    // row, and in an emptied set it becomes -1.
    d.rows.erase(d.rows.begin() + d.current);
    if (d.current >= RecordCount()) d.current = RecordCount() - 1;
    d.eof = d.rows.empty();
    d.Notify(Change::Rows);
    d.Notify(Change::Current);
}

void ResultSet::BeginWriteBatch() {
    m_impl->RequireOpen();
    // The first Begin empties the cache, so that reads during the batch come fresh from the file;
    // nested calls only count.
    if (m_impl->batchDepth++ == 0) m_impl->cache->Clear();
}

void ResultSet::EndWriteBatch() {
    Impl& d = *m_impl;
    // Only the outermost End syncs, and an End without a Begin is ignored.
    if (d.batchDepth == 0 || --d.batchDepth > 0) return;
    if (d.table) d.table->SyncWrites();
}

// Outside Edit and Insert there is nothing modified, whatever the flag holds.
bool ResultSet::Modified() const { return m_impl->state != ResultSetState::Browse && m_impl->modified; }

dbase::DbfTable* ResultSet::Table() const { return m_impl->table.get(); }

void ResultSet::AddObserver(ResultSetObserver* observer) {
    auto& list = m_impl->observers;
    // A null or repeated observer is skipped, so each one is told once per change.
    if (observer && std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void ResultSet::RemoveObserver(ResultSetObserver* observer) {
    auto& list = m_impl->observers;
    // Notify walks a copy, so an observer removed during a notification is still called in that
    // round.
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

}  // namespace mavora
