#include <iostream>

#include "cli/CommandLine.h"
#include "cli/CompareCli.h"
#include "cli/LendingCli.h"
#include "shared/Cp1250.h"

namespace mavora::cli {

namespace {

constexpr int kExitDiffer = 4;

// Walks PATH as a new scan would and prints how it differs from the stored
// file list of disc N of the catalogue in DIR: "+ LINE" for an entry of the
// walk the list lacks, "- LINE" for a stored entry the walk did not find,
// "~ LINE (stored: LINE)" for a path on both whose size or date differ,
// then the three counts. Entries are matched by their stored path. Changes
// nothing. Exit 0 equal, 4 different, 1 failure (also a walk that could not
// list every folder, and Ctrl+C), 2 a wrong command line.
int RunDiff(const CompareArgs& args, std::ostream& out) {
    ResultSet query;
    const DiscComparison comparison = CompareDiscOnCommandLine(query, args);
    for (const std::string& line : comparison.added) out << "+ " << Cp1250ToUtf8(line) << '\n';
    for (const std::string& line : comparison.removed) out << "- " << Cp1250ToUtf8(line) << '\n';
    for (const ChangedEntry& entry : comparison.changed)
        out << "~ " << Cp1250ToUtf8(entry.after) << " (stored: " << Cp1250ToUtf8(entry.before) << ")\n";
    WriteCounts(out, comparison);
    return comparison.Differs() ? kExitDiffer : 0;
}

}  // namespace

CliRun AddDiff(CLI::App& command) {
    auto args = std::make_shared<CompareArgs>();
    AddCompareArgs(command,
                   "Compares a disc's stored file list with a folder tree.\n"
                   "Exit status: 0 equal, 4 they differ, 1 failure, 2 wrong command line.",
                   *args);
    return [args](std::ostream& out) { return RunDiff(*args, out); };
}

}  // namespace mavora::cli
