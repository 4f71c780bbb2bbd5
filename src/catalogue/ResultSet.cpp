#include "catalogue/ResultSet.h"

#include <algorithm>
#include <map>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "catalogue/RecordCache.h"
#include "shared/Cp1250.h"

namespace mavora {
namespace {

using dbase::DbfRecord;
using dbase::FieldType;

enum class Change { Current, Rows };

std::string DateText(const dbase::DbfDate& date) {
    if (date.IsEmpty()) return {};
    return std::to_string(date.day) + "." + std::to_string(date.month) + "." + std::to_string(date.year);
}

// The grid's text of a non-memo column, and of a memo column its marker.
std::string DisplayText(const DbfRecord& record, int index, FieldType type) {
    switch (type) {
    case FieldType::Numeric: {
        std::string text = record.GetText(index);
        const size_t digits = text.find_first_not_of(' ');
        return digits == std::string::npos ? std::string() : text.substr(digits);
    }
    case FieldType::Logical: {
        std::optional<bool> value = record.GetBool(index);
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
        return record.GetMemoBlock(index) != 0 ? "(MEMO)" : "(memo)";
    case FieldType::Character:
        break;
    }
    return record.GetText(index);
}

}  // namespace

struct ResultSet::Impl {
    std::filesystem::path dir;
    std::string sql;
    std::shared_ptr<dbase::DbfTable> table;
    std::vector<uint32_t> rows;  // record numbers
    std::unique_ptr<RecordCache> cache;

    ResultSetState state = ResultSetState::Inactive;
    int current = -1;  // index into rows; -1 when there is no row
    bool eof = true;

    // Edit and Insert: the record being changed and the memo texts set on it
    // (kept here to be read back before the post hands them to the engine).
    std::optional<DbfRecord> buffer;
    std::map<int, std::string> pendingMemos;
    dbase::DbfTable::BeforeAppend fillOnPost;
    bool modified = false;
    int currentBeforeInsert = -1;

    int disableCount = 0;
    bool rowsChangedWhileDisabled = false;
    bool currentChangedWhileDisabled = false;
    std::vector<ResultSetObserver*> observers;

    std::string Name() const {
        if (table) return table->DbfPath().filename().string();
        return "\"" + sql + "\"";
    }

    void RequireOpen() const {
        if (state == ResultSetState::Inactive) throw Failure(Name() + ": the result set is not open");
    }

    int FindColumn(std::string_view column) const {
        RequireOpen();
        int index = table->FieldIndex(column);
        if (index < 0) throw Failure(Name() + ": column " + Cp1250UpperText(column) + " does not exist");
        return index;
    }

    FieldType TypeOf(int index) const { return table->Fields()[static_cast<size_t>(index)].type; }

    const DbfRecord& CurrentRecord() const {
        RequireOpen();
        if (buffer) return *buffer;
        if (current < 0) throw Failure(Name() + ": there is no current record");
        return cache->Get(rows[static_cast<size_t>(current)]);
    }

    std::string MemoText(int index) const {
        if (TypeOf(index) != FieldType::Memo)
            throw Failure(Name() + ": column " + table->Fields()[static_cast<size_t>(index)].name + " is not a memo");
        if (buffer) {
            auto it = pendingMemos.find(index);
            if (it != pendingMemos.end()) return it->second;
        }
        std::string text;
        table->ReadMemo(CurrentRecord(), index, text);
        return text;
    }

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

    void EndEditing() {
        buffer.reset();
        pendingMemos.clear();
        fillOnPost = nullptr;
        modified = false;
        state = ResultSetState::Browse;
    }

    // Writing puts a browsing record into Edit first.
    template <typename Apply>
    void ChangeColumn(ResultSet& owner, std::string_view column, Apply apply) {
        const int index = FindColumn(column);
        if (state == ResultSetState::Browse) owner.Edit();
        apply(*buffer, index);
        modified = true;
        Notify(Change::Current);
    }

    // Before the current record changes: a changed record is posted, an
    // unchanged one (a new record included) is dropped.
    void CheckBrowseMode(ResultSet& owner) {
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

void ResultSet::Open() {
    if (IsOpen()) Close();
    dbase::SelectResult result = dbase::RunSelect(m_impl->dir, m_impl->sql);
    // Failure texts about a record name its running number besides its place.
    result.table->SetLabelColumn(kPORADIE);
    auto cache = std::make_unique<RecordCache>(*result.table);
    Impl& d = *m_impl;
    d.table = std::move(result.table);
    d.rows = std::move(result.rows);
    d.cache = std::move(cache);
    d.current = d.rows.empty() ? -1 : 0;
    d.eof = d.rows.empty();
    d.EndEditing();
    d.Notify(Change::Rows);
    d.Notify(Change::Current);
}

void ResultSet::Close() {
    Impl& d = *m_impl;
    if (d.state == ResultSetState::Inactive) return;
    d.EndEditing();
    d.state = ResultSetState::Inactive;
    d.cache.reset();
    d.table.reset();
    d.rows.clear();
    d.current = -1;
    d.eof = true;
    d.Notify(Change::Rows);
}

bool ResultSet::IsOpen() const { return m_impl->state != ResultSetState::Inactive; }
ResultSetState ResultSet::State() const { return m_impl->state; }

int ResultSet::RecordCount() const { return static_cast<int>(m_impl->rows.size()); }

int ResultSet::Position() const {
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
    d.current = std::clamp(position, 1, RecordCount()) - 1;
    d.eof = false;
    d.Notify(Change::Current);
}

bool ResultSet::Locate(std::string_view column, std::string_view value) {
    Impl& d = *m_impl;
    d.CheckBrowseMode(*this);
    const int index = d.FindColumn(column);
    const FieldType type = d.TypeOf(index);
    for (size_t i = 0; i < d.rows.size(); ++i) {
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
    return false;
}

ResultSet::Bookmark ResultSet::GetBookmark() const {
    const Impl& d = *m_impl;
    if (d.state == ResultSetState::Inactive || d.state == ResultSetState::Insert || d.current < 0) return kNoBookmark;
    return d.rows[static_cast<size_t>(d.current)];
}

bool ResultSet::GotoBookmark(Bookmark bookmark) {
    Impl& d = *m_impl;
    d.CheckBrowseMode(*this);
    if (bookmark == kNoBookmark) return false;
    auto it = std::find(d.rows.begin(), d.rows.end(), bookmark);
    if (it == d.rows.end()) return false;
    d.current = static_cast<int>(it - d.rows.begin());
    d.eof = false;
    d.Notify(Change::Current);
    return true;
}

void ResultSet::DisableControls() {
    Impl& d = *m_impl;
    if (d.disableCount++ > 0) return;
    d.rowsChangedWhileDisabled = false;
    d.currentChangedWhileDisabled = false;
    std::vector<ResultSetObserver*> targets = d.observers;
    for (ResultSetObserver* o : targets) o->ControlsSuspended();
}

void ResultSet::EnableControls() {
    Impl& d = *m_impl;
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
    return m_impl->table ? m_impl->table->Fields() : kNone;
}

bool ResultSet::HasColumn(std::string_view name) const {
    return m_impl->table && m_impl->table->FieldIndex(name) >= 0;
}

int ResultSet::ColumnIndex(std::string_view name) const { return m_impl->FindColumn(name); }

std::string ResultSet::GetText(std::string_view column) const {
    const Impl& d = *m_impl;
    const int index = d.FindColumn(column);
    const FieldType type = d.TypeOf(index);
    if (type == FieldType::Memo) return d.MemoText(index);
    return DisplayText(d.CurrentRecord(), index, type);
}

int64_t ResultSet::GetInteger(std::string_view column) const {
    const int index = m_impl->FindColumn(column);
    return m_impl->CurrentRecord().GetInteger(index).value_or(0);
}

bool ResultSet::GetBool(std::string_view column) const {
    const int index = m_impl->FindColumn(column);
    return m_impl->CurrentRecord().GetBool(index).value_or(false);
}

dbase::DbfDate ResultSet::GetDate(std::string_view column) const {
    const int index = m_impl->FindColumn(column);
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
    if (d.TypeOf(index) != FieldType::Memo || d.buffer) {
        text = d.MemoText(index);
        return;
    }
    d.table->ReadMemo(d.CurrentRecord().GetMemoBlock(index), text);
}

std::string ResultSet::GetTextAt(int row, int columnIndex) const {
    const Impl& d = *m_impl;
    d.RequireOpen();
    if (columnIndex < 0 || columnIndex >= static_cast<int>(d.table->Fields().size()))
        throw Failure(d.Name() + ": there is no column " + std::to_string(columnIndex + 1));
    const FieldType type = d.TypeOf(columnIndex);
    // The record being changed shows its new values in its own row.
    const bool editingRow = (d.state == ResultSetState::Edit && row == d.current) ||
                            (d.state == ResultSetState::Insert && row == RecordCount());
    if (editingRow) {
        if (type == FieldType::Memo && d.pendingMemos.count(columnIndex))
            return d.pendingMemos.at(columnIndex).empty() ? "(memo)" : "(MEMO)";
        return DisplayText(*d.buffer, columnIndex, type);
    }
    if (row < 0 || row >= RecordCount())
        throw Failure(d.Name() + ": there is no row " + std::to_string(row + 1) + " in the result set");
    return DisplayText(d.cache->Get(d.rows[static_cast<size_t>(row)]), columnIndex, type);
}

void ResultSet::SetText(std::string_view column, std::string_view text) {
    Impl& d = *m_impl;
    const int index = d.FindColumn(column);
    if (d.TypeOf(index) == FieldType::Memo) {
        if (d.state == ResultSetState::Browse) Edit();
        d.pendingMemos[index] = std::string(text);
        d.modified = true;
        d.Notify(Change::Current);
        return;
    }
    d.ChangeColumn(*this, column, [&](DbfRecord& r, int i) { r.SetText(i, text); });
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
        throw Failure(d.Name() + ": column " + d.table->Fields()[static_cast<size_t>(index)].name + " is not a memo");
    SetText(column, JoinMemoLines(lines));
}

void ResultSet::Insert() {
    Impl& d = *m_impl;
    d.CheckBrowseMode(*this);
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
    if (d.state != ResultSetState::Insert) throw Failure(d.Name() + ": there is no new record to fill on posting");
    d.fillOnPost = std::move(fill);
}

void ResultSet::Edit() {
    Impl& d = *m_impl;
    d.RequireOpen();
    if (d.state != ResultSetState::Browse) return;
    if (d.current < 0) throw Failure(d.Name() + ": there is no record to change");
    const uint32_t recno = d.rows[static_cast<size_t>(d.current)];
    // A fresh copy: another process may have changed the record since it was cached.
    DbfRecord record = d.table->Read(recno);
    d.cache->Update(recno, record);
    d.buffer = std::move(record);
    d.pendingMemos.clear();
    d.modified = false;
    d.state = ResultSetState::Edit;
}

void ResultSet::Post() {
    Impl& d = *m_impl;
    d.RequireOpen();
    if (d.state == ResultSetState::Browse) return;
    if (d.state == ResultSetState::Edit && !d.modified) {
        d.EndEditing();
        return;
    }
    // On failure the record stays in editing with its changes, so nothing
    // typed is lost and the post can be tried again.
    DbfRecord record = *d.buffer;
    record.ClearPendingMemos();
    for (const auto& [index, text] : d.pendingMemos) record.SetMemo(index, text);
    if (d.state == ResultSetState::Edit) {
        const uint32_t recno = d.rows[static_cast<size_t>(d.current)];
        d.table->Write(recno, record);
        d.cache->Update(recno, record);
        d.EndEditing();
        d.Notify(Change::Current);
        return;
    }
    const uint32_t recno = d.table->Append(record, d.fillOnPost);
    d.cache->Forget(recno);
    d.rows.push_back(recno);
    d.current = RecordCount() - 1;
    d.EndEditing();
    d.Notify(Change::Rows);
    d.Notify(Change::Current);
}

void ResultSet::Cancel() {
    Impl& d = *m_impl;
    d.RequireOpen();
    if (d.state == ResultSetState::Browse) return;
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
    if (d.current < 0) throw Failure(d.Name() + ": there is no record to delete");
    const uint32_t recno = d.rows[static_cast<size_t>(d.current)];
    DbfRecord record = d.table->Read(recno);
    record.SetDeleted(true);
    d.table->Write(recno, record);
    d.cache->Update(recno, record);
    d.rows.erase(d.rows.begin() + d.current);
    if (d.current >= RecordCount()) d.current = RecordCount() - 1;
    d.eof = d.rows.empty();
    d.Notify(Change::Rows);
    d.Notify(Change::Current);
}

bool ResultSet::Modified() const { return m_impl->state != ResultSetState::Browse && m_impl->modified; }

dbase::DbfTable* ResultSet::Table() const { return m_impl->table.get(); }

void ResultSet::AddObserver(ResultSetObserver* observer) {
    auto& list = m_impl->observers;
    if (observer && std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void ResultSet::RemoveObserver(ResultSetObserver* observer) {
    auto& list = m_impl->observers;
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

}  // namespace mavora
