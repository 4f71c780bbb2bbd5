/*
 * Implements the SQLite module that shows one open DbfTable as a read-only virtual table.
 * RegisterDbfModule hands SQLite a Module holding the table and stats pointers. Connect declares
 * the table's fields plus _RECNO as columns. BestIndex takes over LIKE constraints on text columns
 * and lists their column numbers in idxStr, and Filter parses that list back into Cp1250Like
 * filters before starting the scan. Each cursor walks record numbers, reading records kChunk at a
 * time, skipping deleted or non-matching ones, and caches the last memo so a filter and Column
 * share one read.
 */
#include "dbase/SqlTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <memory>
#include <vector>

#include "dbase/DbfTable.h"
#include "dbase/SqlText.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora::dbase {
namespace {

// Records read at once while scanning: about 130 kB of catalogue records.
constexpr uint32_t kChunk = 256;

// Aux data shared by every virtual table and cursor of one registration. SQLite owns it and
// deletes it through the destructor given at registration, but table and stats are only borrowed.
struct Module {
    DbfTable* table;
    SqlTableStats* stats;
};

// Derives from sqlite3_vtab so the pointer SQLite passes back can be static_cast to reach module;
// SetError writes the base's zErrMsg.
struct VirtualTable : sqlite3_vtab {
    Module* module = nullptr;
};

// A LIKE on a character or memo column that the scan tests itself on the
// stored bytes, before SQLite converts anything (xBestIndex hands it over).
struct LikeFilter {
    int field;
    Cp1250Like like;
};

// Derives from sqlite3_vtab_cursor for the same cast. Each cursor keeps its own chunk and memo
// cache, so two scans of the table at once do not disturb each other.
struct Cursor : sqlite3_vtab_cursor {
    Module* module = nullptr;
    uint32_t count = 0;  // records in the file when the scan began
    uint32_t recno = 0;  // the current record; count at the end
    // Record number of chunk[0]; chunk holds at most kChunk records.
    uint32_t chunkFirst = 0;
    std::vector<DbfRecord> chunk;
    std::vector<LikeFilter> filters;
    // The last memo read, kept for the row: a filter and the column both use it.
    std::string memo;
    // UINT32_MAX means no memo is cached, since a real recno is always below count.
    uint32_t memoRecno = UINT32_MAX;
    int memoField = -1;
};

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// ASCII bytes read the same in Windows-1250 and UTF-8, so such text skips conversion.
// SQLITE_TRANSIENT makes SQLite copy the bytes, because text and utf8 die on return.
void ResultCp1250(sqlite3_context* context, std::string_view text) {
    if (IsAscii(text)) {
        sqlite3_result_text(context, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    const std::string utf8 = Cp1250ToUtf8(text);
    sqlite3_result_text(context, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Accepts a leading '+', which from_chars rejects, and requires the whole text to be consumed. For
// example, "+42" gives 42, while "1.5" read as int64 stops at '.' and fails.
template <typename T>
bool ParseWhole(std::string_view text, T& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Leaving no result makes the column NULL. With decimals 0 the text tries int64 first, then
// double, and only text that parses as neither falls back to the stored text.
void ResultNumber(sqlite3_context* context, const DbfRecord& record, int field, const FieldDef& def) {
    const std::string text = record.GetText(field);  // without the padding
    if (text.empty()) return;                         // NULL
    int64_t integer = 0;
    double real = 0;
    if (def.decimals == 0 && ParseWhole(text, integer))
        sqlite3_result_int64(context, integer);
    else if (ParseWhole(text, real))
        sqlite3_result_double(context, real);
    else
        ResultCp1250(context, text);  // damaged: the stored text
}

// GetDate throws Failure on a damaged date, and the catch passes on the stored text instead. The
// 16-byte buffer holds "YYYY-MM-DD" and its terminator.
void ResultDate(sqlite3_context* context, const DbfRecord& record, int field) {
    try {
        const DbfDate date = record.GetDate(field);
        if (date.IsEmpty()) return;  // NULL
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
        sqlite3_result_text(context, text, n, SQLITE_TRANSIENT);
    } catch (const Failure&) {
        ResultCp1250(context, record.GetText(field));  // damaged: the stored text
    }
}

const std::string& Memo(Cursor& cursor, const DbfRecord& record, int field) {
    if (cursor.memoRecno == cursor.recno && cursor.memoField == field) return cursor.memo;
    // The cache is cleared before reading, so a ReadMemo that throws cannot leave a half-read memo
    // marked as belonging to the previous record.
    cursor.memoRecno = UINT32_MAX;
    // The engine's failure text names the record.
    cursor.module->table->ReadMemo(record, field, cursor.memo);
    // Only records with a nonzero memo block count, so empty memos do not raise memosRead.
    if (record.GetMemoBlock(field) != 0) ++cursor.module->stats->memosRead;
    cursor.memoRecno = cursor.recno;
    cursor.memoField = field;
    return cursor.memo;
}

// Doubles each embedded quote, so a"b becomes "a""b".
std::string QuotedName(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The declared type sets column affinity. Character and Memo fall through to TEXT with the Slovak
// collation, which comparisons and ORDER BY on those columns then use.
std::string DeclaredType(const FieldDef& field) {
    switch (field.type) {
    case FieldType::Numeric:
        return field.decimals > 0 ? "REAL" : "INTEGER";
    case FieldType::Logical:
        return "INTEGER";
    case FieldType::Date:
        return "TEXT";
    case FieldType::Character:
    case FieldType::Memo:
        break;
    }
    return std::string("TEXT COLLATE ") + kSlovakCollation;
}

// zErrMsg must come from sqlite3_mprintf, which SQLite frees later. The "%s" format keeps a '%' in
// the text from being read as a format.
void SetError(sqlite3_vtab* vtab, const char* text) {
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", text);
}

// Serves as both xCreate and xConnect and ignores the module arguments. _RECNO is declared last,
// so its index equals fields.size(), which Column relies on.
int Connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** result, char** error) {
    auto* module = static_cast<Module*>(aux);
    std::string declaration = "CREATE TABLE x(";
    for (const FieldDef& field : module->table->Fields())
        declaration += QuotedName(Cp1250ToUtf8(field.name)) + " " + DeclaredType(field) + ", ";
    declaration += QuotedName(kRecnoColumn) + " INTEGER)";
    const int rc = sqlite3_declare_vtab(db, declaration.c_str());
    if (rc != SQLITE_OK) {
        *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
        return rc;
    }
    auto* vtab = new VirtualTable();
    vtab->module = module;
    *result = vtab;
    return SQLITE_OK;
}

// Also used as xDestroy, because the data lives in the file and there is nothing to drop.
int Disconnect(sqlite3_vtab* vtab) {
    delete static_cast<VirtualTable*>(vtab);
    return SQLITE_OK;
}

bool IsTextField(const FieldDef& field) { return field.type == FieldType::Character || field.type == FieldType::Memo; }

// A full scan. LIKE on a character or memo column is taken over by the scan
// (SQLite offers it only without ESCAPE); SQLite tests every other
// constraint on each row. idxStr lists the columns of the taken LIKEs in the
// order of their patterns in xFilter's arguments.
int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    const auto* module = static_cast<VirtualTable*>(vtab)->module;
    const std::vector<FieldDef>& fields = module->table->Fields();
    std::string columns;
    int argument = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& constraint = info->aConstraint[i];
        // Skips unusable or non-LIKE constraints, the rowid (-1), _RECNO (index fields.size()) and
        // non-text columns.
        if (!constraint.usable || constraint.op != SQLITE_INDEX_CONSTRAINT_LIKE || constraint.iColumn < 0 ||
            constraint.iColumn >= int(fields.size()) || !IsTextField(fields[size_t(constraint.iColumn)]))
            continue;
        // Patterns are numbered 1, 2, … in the order taken, so pattern k arrives as argv[k-1],
        // matching the order of the numbers in idxStr.
        info->aConstraintUsage[i].argvIndex = ++argument;
        // With omit set, SQLite does not test the LIKE again, so the scan's match is final.
        info->aConstraintUsage[i].omit = 1;
        // Each number is followed by a blank, for example "2 5 " for LIKEs on columns 2 and 5;
        // Filter's parser relies on that trailing blank.
        columns += std::to_string(constraint.iColumn) + " ";
    }
    if (argument > 0) {
        info->idxStr = sqlite3_mprintf("%s", columns.c_str());
        info->needToFreeIdxStr = 1;
    }
    try {
        const double count = double(module->table->RecordCount());
        // Rows that a LIKE already left out cost SQLite nothing.
        info->estimatedCost = (count + 1) / (argument + 1);
        info->estimatedRows = sqlite3_int64(count / (argument * 9 + 1)) + 1;
    } catch (const std::exception& e) {
        SetError(vtab, e.what());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int Open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** result) {
    auto* cursor = new Cursor();
    cursor->module = static_cast<VirtualTable*>(vtab)->module;
    *result = cursor;
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
    delete static_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

// Precondition: recno < count. When recno falls outside the chunk, a new chunk starts at recno.
// For example, count 1000 and recno 896 read min(256, 104) = 104 records.
const DbfRecord& CurrentRecord(Cursor& cursor) {
    if (cursor.chunk.empty() || cursor.recno < cursor.chunkFirst ||
        cursor.recno >= cursor.chunkFirst + cursor.chunk.size()) {
        cursor.chunkFirst = cursor.recno;
        cursor.chunk = cursor.module->table->ReadRange(cursor.recno, std::min(kChunk, cursor.count - cursor.recno));
        cursor.module->stats->recordsRead += cursor.chunk.size();
    }
    return cursor.chunk[cursor.recno - cursor.chunkFirst];
}

// Filters combine as AND, and the first to fail stops the loop, so later memo filters are not
// read. A memo goes through Memo's cache, so Column reuses it for the same row.
bool PassesFilters(Cursor& cursor, const DbfRecord& record) {
    for (LikeFilter& filter : cursor.filters) {
        const bool memo = cursor.module->table->Fields()[size_t(filter.field)].type == FieldType::Memo;
        if (!filter.like.Matches(memo ? Memo(cursor, record, filter.field) : record.GetText(filter.field)))
            return false;
    }
    return true;
}

// Moves to the first live record at or after recno that passes the filters.
void SkipDeleted(Cursor& cursor) {
    // When nothing passes, the loop leaves recno == count, which Eof reads as the end.
    for (; cursor.recno < cursor.count; ++cursor.recno) {
        const DbfRecord& record = CurrentRecord(cursor);
        if (!record.IsDeleted() && PassesFilters(cursor, record)) return;
    }
}

int Filter(sqlite3_vtab_cursor* base, int, const char* idxStr, int argc, sqlite3_value** argv) {
    auto& cursor = *static_cast<Cursor*>(base);
    try {
        cursor.filters.clear();
        // idxStr is null when BestIndex took no LIKE, and then argc is 0.
        const std::string_view columns = idxStr != nullptr ? idxStr : "";
        size_t pos = 0;
        for (int i = 0; i < argc; ++i) {
            // For "2 5 " at i = 1, pos is 2 and blank is 3, giving field 5.
            const size_t blank = columns.find(' ', pos);
            const int field = std::stoi(std::string(columns.substr(pos, blank - pos)));
            pos = blank + 1;
            const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
            if (pattern == nullptr) {
                // LIKE NULL is NULL: no row passes.
                cursor.count = 0;
                cursor.recno = 0;
                return SQLITE_OK;
            }
            cursor.filters.push_back({field, Cp1250Like({pattern, size_t(sqlite3_value_bytes(argv[i]))})});
            ++cursor.module->stats->likesTaken;
        }
        // count is fixed when the scan begins, and Next never goes past it.
        cursor.count = cursor.module->table->RecordCount();
        cursor.recno = 0;
        // Record numbers restart at 0, so a chunk or memo cached by an earlier scan could
        // otherwise be taken for current data.
        cursor.chunk.clear();
        cursor.memoRecno = UINT32_MAX;
        SkipDeleted(cursor);
    } catch (const std::exception& e) {
        SetError(base->pVtab, e.what());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

// Exceptions must not cross back into SQLite's C code, so they become SQLITE_ERROR with the
// message set on the table.
int Next(sqlite3_vtab_cursor* base) {
    auto& cursor = *static_cast<Cursor*>(base);
    try {
        ++cursor.recno;
        SkipDeleted(cursor);
    } catch (const std::exception& e) {
        SetError(base->pVtab, e.what());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* base) { return static_cast<Cursor*>(base)->recno >= static_cast<Cursor*>(base)->count; }

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
    auto& cursor = *static_cast<Cursor*>(base);
    const std::vector<FieldDef>& fields = cursor.module->table->Fields();
    // _RECNO needs no record read: it is the 0-based recno plus 1.
    if (column == int(fields.size())) {
        sqlite3_result_int64(context, sqlite3_int64(cursor.recno) + 1);
        return SQLITE_OK;
    }
    try {
        const DbfRecord& record = CurrentRecord(cursor);
        const FieldDef& field = fields[size_t(column)];
        switch (field.type) {
        case FieldType::Character:
            ResultCp1250(context, record.GetText(column));
            break;
        case FieldType::Numeric:
            ResultNumber(context, record, column, field);
            break;
        case FieldType::Logical:
            // A nullopt leaves the value NULL.
            if (const std::optional<bool> value = record.GetBool(column)) sqlite3_result_int(context, *value ? 1 : 0);
            break;
        case FieldType::Date:
            ResultDate(context, record, column);
            break;
        case FieldType::Memo:
            ResultCp1250(context, Memo(cursor, record, column));
            break;
        }
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
    return SQLITE_OK;
}

// The rowid is the 0-based recno, one less than _RECNO.
int Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
    *rowid = static_cast<Cursor*>(base)->recno;
    return SQLITE_OK;
}

// iVersion 0 declares only the first-version methods.
sqlite3_module MakeModule() {
    sqlite3_module m{};
    m.iVersion = 0;
    m.xCreate = Connect;
    m.xConnect = Connect;
    m.xBestIndex = BestIndex;
    m.xDisconnect = Disconnect;
    m.xDestroy = Disconnect;
    m.xOpen = Open;
    m.xClose = Close;
    m.xFilter = Filter;
    m.xNext = Next;
    m.xEof = Eof;
    m.xColumn = Column;
    m.xRowid = Rowid;
    // No xUpdate: the table is read-only to SQLite.
    return m;
}

}  // namespace

void RegisterDbfModule(sqlite3* db, const std::string& moduleName, DbfTable& table, SqlTableStats& stats) {
    // Static because SQLite keeps the pointer for as long as the module stays registered.
    static const sqlite3_module kModule = MakeModule();
    auto module = std::make_unique<Module>(Module{&table, &stats});
    const int rc = sqlite3_create_module_v2(db, moduleName.c_str(), &kModule, module.get(),
                                            [](void* aux) { delete static_cast<Module*>(aux); });
    // sqlite3_create_module_v2 calls the destructor itself when it fails.
    module.release();
    if (rc != SQLITE_OK) throw Failure(std::string("SQL: ") + sqlite3_errmsg(db));
}

}  // namespace mavora::dbase
