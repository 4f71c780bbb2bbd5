#pragma once
// Arguments shared by the commands that address one disc by its running
// number (N, as in `files DIR N`) and by the table-changing commands.
#include <cstdint>
#include <filesystem>
#include <string>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "dbase/DbfTable.h"

namespace mavora::cli {

// A folder or file named on the command line: an empty one names nothing
// (not the current folder), UsageError "<what> must not be empty".
const std::string& RequireGiven(const std::string& value, const char* what);

// N as a whole number; UsageError otherwise.
int64_t ParseDiscNumber(const std::string& text);

// Opens query on the whole catalogue of dir.
void OpenWholeCatalogue(ResultSet& query, const std::filesystem::path& dir);

// Makes the first record whose PORADIE is number the current one; a Failure
// naming the table when no record has it.
void GoToDisc(ResultSet& query, int64_t number);

// Text for a one-line report: CP1250 to UTF-8, in double quotes.
std::string Quoted(const std::string& cp1250);

}  // namespace mavora::cli
