#pragma once
// What diff and update of mavora-cli share: the comparison of disc N of a
// catalogue with a walked tree, Ctrl+C as its Stop!, and the count line.
#include <ostream>
#include <string>

#include "catalogue/ResultSet.h"
#include "cli/CommandLine.h"
#include "compare/DiscCompare.h"

namespace mavora::cli {

// DIR N PATH of diff and update.
struct CompareArgs {
    std::string dir;
    std::string number;
    std::string path;
};

// Gives command its description and DIR N PATH, read into args.
void AddCompareArgs(CLI::App& command, const std::string& description, CompareArgs& args);

// Opens the catalogue of DIR into query, finds disc N, walks PATH and
// compares. Ctrl+C during the walk ends it: Failure "... stopped", exit 1.
// Names with characters Windows-1250 lacks are said on stderr.
DiscComparison CompareDiscOnCommandLine(ResultSet& query, const CompareArgs& args);

// "added A, removed R, changed C"
void WriteCounts(std::ostream& out, const DiscComparison& comparison);

}  // namespace mavora::cli
