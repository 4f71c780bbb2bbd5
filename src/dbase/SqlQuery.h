#pragma once
// The catalogue's SQL: one command of the user's over main.dbf, run by
// SQLite on a private in-memory connection where main.dbf is a read-only
// virtual table (SqlTable.h).
//
// The table answers to the names a user writes: main.dbf (SQLite reads it as
// table dbf of the schema main), "main.dbf", main, and any letter case of
// them. LIKE, UPPER and LOWER know the Slovak letters (SqlText.h).
//
// Only a single read-only SELECT runs. The command is refused before any row
// is produced, with SQLite's message, when
//   - it is empty, or there is more than one statement;
//   - SQLite's authorizer meets anything but reading (writes, ATTACH, PRAGMA,
//     transactions, schema changes, load_extension(), fts3_tokenizer());
//   - sqlite3_stmt_readonly says it could write, or it is an EXPLAIN, or it
//     gives no result columns.
// Beside that the connection has extension loading off, no attached
// databases, query_only on, temporary storage in memory, and the table
// itself has no way to be written. So no command changes main.dbf or
// main.dbt, nor reaches any other file.
//
// Rows map to records when the command's result columns are the table's own
// columns in table order with their names, as "select * from main.dbf" with
// any condition or ordering gives (the last is _RECNO, which "*" includes),
// and no record comes twice. Such a command is run once more as
// SELECT "_RECNO" FROM (command), which SQLite flattens, so that the memo
// is not read for rows that only pass by. Every other command (a join, an
// aggregate, a computed or renamed column, a subset of columns) gives its
// values, held in memory and read-only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfTable.h"
#include "dbase/SqlTable.h"
#include "shared/Failure.h"

namespace mavora::dbase {

// A column of values. type is the table column's type when the column is
// that table column unchanged (so a memo can be shown as a memo), otherwise
// Character; length is 0.
struct SqlValues {
    std::vector<FieldDef> columns;                  // names CP1250
    std::vector<std::optional<std::string>> cells;  // row after row, CP1250 text; nullopt is NULL
    size_t RowCount() const { return columns.empty() ? 0 : cells.size() / columns.size(); }
    const std::optional<std::string>& Cell(size_t row, size_t column) const {
        return cells[row * columns.size() + column];
    }
};

struct SqlResult {
    std::shared_ptr<DbfTable> table;  // always the table, open shared
    // Rows that map to records: the record numbers (0-based) in the
    // command's order. Empty when values is set.
    std::vector<uint32_t> rows;
    // Rows that do not map to records; null when they do.
    std::shared_ptr<const SqlValues> values;
    SqlTableStats stats;  // what the command read
};

// Limits of values held in memory; a command that gives more fails.
struct SqlLimits {
    size_t maxValueRows = 2'000'000;
    size_t maxValueBytes = size_t(256) << 20;
};

// Looks at a command while it runs: called every kSqlWatchSteps steps of
// SQLite's machine (a few thousand per millisecond), also inside a long
// scan, a sort or a recursive query that reads nothing, with what the table
// has read so far. Returning true ends the command: RunSqlCommand then
// throws SqlInterrupted, and nothing of its rows is kept. It may let a
// window handle its events; it must not throw.
using SqlWatch = std::function<bool(const SqlTableStats& soFar)>;
inline constexpr int kSqlWatchSteps = 10'000;

// A command ended by its watch (a Stop!, Ctrl+C, a time limit).
class SqlInterrupted : public Failure {
public:
    SqlInterrupted() : Failure("SQL: interrupted") {}
};

// Runs sqlUtf8 over main.dbf of dir. Throws Failure "SQL: <message>" for a
// command that is refused or fails, SqlInterrupted when watch ended it, and
// the engine's Failure when main.dbf cannot be opened.
SqlResult RunSqlCommand(const std::filesystem::path& dir, std::string_view sqlUtf8, const SqlLimits& limits = {},
                        const SqlWatch& watch = {});

// The characters of a command that Windows-1250 lacks, as one text:
// "中" (U+4E2D), "😀" (U+1F600). Empty when there are none. The command
// reaches the table as Windows-1250 (the stored commands are kept so, too),
// where each of them would become "?" and the command would compare other
// text than the one typed, so such a command is refused before it runs.
std::string SqlCharactersCp1250Lacks(std::string_view sqlUtf8);

}  // namespace mavora::dbase
