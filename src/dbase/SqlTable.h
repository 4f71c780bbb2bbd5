#pragma once
// An open dBASE table as an SQLite virtual table, read through the engine.
//
// The virtual table has the table's columns in their order, with SQLite's
// natural types, plus one column of its own at the end:
//
//   dBASE column            SQL value
//   character               TEXT, trailing blanks removed ('' when blank)
//   numeric, no decimals    INTEGER; blank is NULL
//   numeric with decimals   REAL; blank is NULL
//   logical                 1 (T t Y y), 0 (F f N n), NULL (blank or ?)
//   date                    TEXT 'YYYY-MM-DD'; empty is NULL
//   memo                    TEXT, the whole memo ('' when none)
//   _RECNO                  INTEGER, the record's 1-based number in the file
//
// A stored value that does not parse as its type (a damaged number or date)
// is given as its stored text rather than failing the whole command.
// Windows-1250 text is given to SQLite as UTF-8. Character and memo columns
// carry the collation SLOVAK (SqlText.h), so ORDER BY NAZOV_CD sorts as the
// Slovak alphabet does.
//
// Rows are read on demand in blocks of neighbouring records, deleted records
// left out, in stored order. A memo is read only when the command asks for
// that column of that row, so a condition on NAZOV_CD never touches main.dbt.
// The virtual table cannot be written: it has no update method, so SQLite
// refuses any change to it ("table main may not be modified").
#include <cstdint>
#include <string>

struct sqlite3;

namespace mavora::dbase {

class DbfTable;

// What the virtual tables of one module read, for tests and benchmarks.
struct SqlTableStats {
    uint64_t recordsRead = 0;
    uint64_t memosRead = 0;
    uint64_t likesTaken = 0;  // LIKE conditions the scans tested themselves
};

inline constexpr const char* kRecnoColumn = "_RECNO";

// Registers the module `moduleName` on db over table (not owned; it and stats
// must outlive db). Tables are then made with
// CREATE VIRTUAL TABLE <schema>."<name>" USING <moduleName>. Throws Failure.
void RegisterDbfModule(sqlite3* db, const std::string& moduleName, DbfTable& table, SqlTableStats& stats);

}  // namespace mavora::dbase
