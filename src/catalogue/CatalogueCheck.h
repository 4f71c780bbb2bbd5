#pragma once
// Checking and repairing the catalogue main.dbf/main.dbt of a folder.
//
// CheckFindings reads everything and changes nothing (the files are opened
// for reading only; leftovers of an interrupted pack stay where they are).
// It gives one line per inconsistency: the count against the file's length
// (a whole record beyond it, which a writer counts when it opens the table),
// the columns against the catalogue's schema (names, types, the order of the
// schema levels), a version byte that hides the memo file, deletion flags,
// cells that cannot be read, bytes Windows-1250 leaves undefined, memo
// pointers outside the memo file or overlapping, memos without an end marker,
// file-list lines that are empty or do not parse, SUBOROV_CD against the
// number of lines, and leftovers of an interrupted pack. A table whose header
// cannot be read gives that one line. A running number that two records
// share is allowed (a declined renumbering leaves it): it is a note, not a
// problem.
//
// RepairCatalogue first checks: a catalogue without problems is left as it is
// (no copies). Otherwise it copies main.dbf and main.dbt beside themselves
// (main.dbf.broken and main.dbt.broken; main.dbf.broken.2 and so on when an
// earlier repair left those), then writes a consistent table through the
// engine's crash-safe switch (DbfTable::OpenForRepair and Repair: a header the
// column descriptors still describe is mended, a memo file that cannot be
// used is replaced and its memos are lost) and, for the catalogue's own
// rules, drops file-list lines that are empty or cannot be read, replaces
// undefined bytes by "?" and sets SUBOROV_CD to the number of lines. After
// it, CheckCatalogue is clean unless the columns themselves are not the
// catalogue's. Returns what it did, one line each.
#include <filesystem>
#include <string>
#include <vector>

namespace mavora {

struct CheckFinding {
    std::string text;
    bool problem = true;  // false: a note on a state the catalogue allows
};

std::vector<CheckFinding> CheckFindings(const std::filesystem::path& dir);

// The problems of CheckFindings, without the notes.
std::vector<std::string> CheckCatalogue(const std::filesystem::path& dir);

// What a command that reads the catalogue says before it reads: the problems
// of the table's shape that check reports too (the record count against the
// file's length, the columns, the version byte). Empty when the table cannot
// be opened: the command's own open says why.
std::vector<std::string> CatalogueShapeProblems(const std::filesystem::path& dir);

std::vector<std::string> RepairCatalogue(const std::filesystem::path& dir);

}  // namespace mavora
