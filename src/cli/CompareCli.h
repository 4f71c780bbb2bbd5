#pragma once
// What diff and update of mavora-cli share: the comparison of disc N of a
// catalogue with a walked tree, Ctrl+C as its Stop!, and the count line.
#include <ostream>
#include <string>

#include "catalogue/ResultSet.h"
#include "compare/DiscCompare.h"

namespace mavora::cli {

// Opens the catalogue of dir into query, finds disc number, walks path and
// compares. Ctrl+C during the walk ends it: Failure "... stopped", exit 1.
// Names with characters Windows-1250 lacks are said on stderr.
DiscComparison CompareDiscOnCommandLine(ResultSet& query, const std::string& dir, const std::string& number,
                                        const std::string& path);

// "added A, removed R, changed C"
void WriteCounts(std::ostream& out, const DiscComparison& comparison);

}  // namespace mavora::cli
