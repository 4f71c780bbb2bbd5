#include <iostream>

#include "cli/CommandLine.h"
#include "cli/CompareCli.h"
#include "cli/DiscArgs.h"
#include "cli/LendingCli.h"

namespace mavora::cli {
namespace {

// Walks PATH as a new scan would and replaces the file list, the entry count
// and the music flag of disc N of the catalogue in DIR by what it found; the
// running number, name, note, insertion date, lending and movie flags stay.
// Prints the counts of added, removed and changed entries, then what was
// stored. Refuses, changing nothing, when the walk cannot list every folder,
// on Ctrl+C, and when another program deleted or changed the disc meanwhile.
int RunUpdate(const CompareArgs& args, std::ostream& out) {
    ResultSet query;
    DiscComparison comparison = CompareDiscOnCommandLine(query, args);
    WriteCounts(out, comparison);
    // The list is not needed here afterwards: taken, not copied.
    const StoreResult result = StoreComparison(query, std::move(comparison));
    out << (result == StoreResult::Stored ? "updated disc " : "up to date, nothing stored: disc ")
        << comparison.discNumber << ' ' << Quoted(comparison.discName) << ": SUBOROV_CD=" << comparison.entryCount
        << " CONT_MP3=" << (comparison.music ? "True" : "False") << '\n';
    return 0;
}

}  // namespace

CliRun AddUpdate(CLI::App& command) {
    auto args = std::make_shared<CompareArgs>();
    AddCompareArgs(command,
                   "Brings a disc's stored file list up to date with a folder tree.\n"
                   "Exit status: 0 done, 1 failure (nothing changed), 2 wrong command line.",
                   *args);
    return [args](std::ostream& out) { return RunUpdate(*args, out); };
}

}  // namespace mavora::cli
