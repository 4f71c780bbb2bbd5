#pragma once
// Checking and repairing the catalogue main.dbf/main.dbt of a folder.
//
// CheckCatalogue reads everything and changes nothing (the files are opened
// for reading only; leftovers of an interrupted pack stay where they are).
// It gives one line per inconsistency: the count against the file's length
// (a whole record beyond it, which a writer counts when it opens the table),
// deletion flags, cells that cannot be read, memo pointers outside the memo
// file or overlapping, memos without an end marker, file-list lines that do
// not parse, SUBOROV_CD against the number of lines, running numbers given
// twice, and leftovers of an interrupted pack. A table whose header cannot be
// read gives that one line.
//
// RepairCatalogue first copies main.dbf and main.dbt beside themselves
// (main.dbf.broken and main.dbt.broken; main.dbf.broken.2 and so on when an
// earlier repair left those), then writes a consistent table through the
// engine's crash-safe switch (DbfTable::Repair) and, for the catalogue's own
// rules, drops file-list lines that cannot be read, sets SUBOROV_CD to the
// number of lines and gives a running number already taken by an earlier
// record the next free one after the highest. After it, CheckCatalogue is
// clean. Returns what it did, one line each.
#include <filesystem>
#include <string>
#include <vector>

namespace mavora {

std::vector<std::string> CheckCatalogue(const std::filesystem::path& dir);

std::vector<std::string> RepairCatalogue(const std::filesystem::path& dir);

}  // namespace mavora
