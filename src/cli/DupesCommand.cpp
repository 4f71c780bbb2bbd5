#include <iostream>
#include <sstream>

#include "cli/CsvWriter.h"
#include "cli/CtrlC.h"
#include "cli/LendingCli.h"
#include "compare/DuplicateFiles.h"
#include "lending/ReplaceFile.h"
#include "maintenance/QuietWalkProgress.h"
#include "shared/Cp1250.h"

namespace mavora::cli {
namespace {

class CtrlCProgress : public QuietWalkProgress {
public:
    using QuietWalkProgress::QuietWalkProgress;
    bool StopRequested() const override { return CtrlC::Pressed(); }
};

}  // namespace

// The files kept on more than one disc of the catalogue in DIR, as UTF-8 CSV
// (CR LF) to standard output or FILE: one row per copy, the rows of a group
// together, groups by wasted bytes, largest first. Columns: group (its
// number), wasted (the group's bytes beyond one copy), name, size, disc
// (PORADIE), disc_name, path. The totals go to stderr. Ctrl+C ends the walk
// and writes nothing.
int RunDupes(const CliArgs& args, std::ostream& out) {
    CLI::App app("Lists files kept on more than one disc as CSV.", "mavora-cli dupes");
    std::string dir, file;
    DuplicateRequest request;
    app.add_option("DIR", dir, "the catalogue's folder")->required();
    app.add_option("--min-size", request.minSize, "leave out files smaller than BYTES")
        ->option_text("BYTES")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--name-only", request.nameOnly, "group by name alone; sizes may differ");
    app.add_option("--out", file, "the CSV file to write");
    if (!ParseCommandLine(app, args, out)) return 0;
    RequireGiven(dir, "DIR");
    if (app.count("--out") > 0) RequireGiven(file, "--out");

    ResultSet query;
    OpenWholeCatalogue(query, dir);
    const CtrlC ctrlC;
    CtrlCProgress progress(query);
    const DuplicateOutcome outcome = FindDuplicates(query, request, progress);
    if (outcome.stopped) throw Failure("stopped by Ctrl+C; nothing was written");

    std::ostringstream csv;
    CsvWriter writer(csv);
    writer.WriteRow({"group", "wasted", "name", "size", "disc", "disc_name", "path"});
    for (size_t g = 0; g < outcome.groups.size(); ++g) {
        const DuplicateGroup& group = outcome.groups[g];
        for (const DuplicateCopy& copy : group.copies) {
            const DuplicateDisc& disc = outcome.discs[copy.disc];
            writer.WriteRow({std::to_string(g + 1), std::to_string(group.wasted), Cp1250ToUtf8(group.name),
                             std::to_string(copy.size), std::to_string(disc.number), Cp1250ToUtf8(disc.name),
                             Cp1250ToUtf8(copy.path)});
        }
    }
    if (!file.empty())
        ReplaceFileContents(file, csv.str());
    else
        out << csv.str();
    std::cerr << "mavora-cli: " << outcome.groups.size() << (outcome.groups.size() == 1 ? " group" : " groups")
              << " on more than one disc, " << outcome.totalWasted << " bytes in copies beyond one\n";
    if (outcome.unreadableLines > 0)
        std::cerr << "mavora-cli: " << outcome.unreadableLines
                  << " file-list lines could not be read and were left out\n";
    return 0;
}

}  // namespace mavora::cli
