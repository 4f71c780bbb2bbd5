#include <iostream>

#include "cli/CompareCli.h"
#include "cli/DiscArgs.h"
#include "cli/LendingCli.h"

namespace mavora::cli {

// Walks PATH as a new scan would and replaces the file list, the entry count
// and the music flag of disc N of the catalogue in DIR by what it found; the
// running number, name, note, insertion date, lending and movie flags stay.
// Prints the counts of added, removed and changed entries, then what was
// stored. Refuses, changing nothing, when the walk cannot list every folder,
// on Ctrl+C, and when another program deleted or changed the disc meanwhile.
int RunUpdate(const CliArgs& args, std::ostream& out) {
    CLI::App app("Brings a disc's stored file list up to date with a folder tree.\n"
                 "Exit status: 0 done, 1 failure (nothing changed), 2 wrong command line.",
                 "mavora-cli update");
    std::string dir, number, path;
    app.add_option("DIR", dir, "the catalogue's folder")->required();
    app.add_option("N", number, "the disc's running number (PORADIE)")->required();
    app.add_option("PATH", path, "the folder or mounted disc to walk")->required();
    if (!ParseCommandLine(app, args, out)) return 0;

    ResultSet query;
    const DiscComparison comparison = CompareDiscOnCommandLine(query, dir, number, path);
    WriteCounts(out, comparison);
    const StoreResult result = StoreComparison(query, comparison);
    out << (result == StoreResult::Stored ? "updated disc " : "up to date, nothing stored: disc ")
        << comparison.discNumber << ' ' << Quoted(comparison.discName) << ": SUBOROV_CD=" << comparison.entryCount
        << " CONT_MP3=" << (comparison.music ? "True" : "False") << '\n';
    return 0;
}

}  // namespace mavora::cli
