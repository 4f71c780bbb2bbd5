#pragma once
// What the lending commands of mavora-cli (lend, return, lent, movies) share:
// their command lines, the catalogue of a folder, a disc found by its running
// number, and the CSV of the lent list.
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "lending/LentList.h"

namespace mavora::cli {

// D.M.YYYY (blanks after the dots allowed, as the short date may have them):
// a real calendar day, else UsageError.
dbase::DbfDate ParseDayMonthYear(const std::string& text);

// name,date,note as UTF-8 CSV rows.
void WriteLentHeader(std::ostream& out);
void WriteLentRow(std::ostream& out, const LentEntry& entry);
// The current record as a lent-list entry (date and note empty when it is
// not lent).
LentEntry CurrentLentEntry(const ResultSet& query);

}  // namespace mavora::cli
