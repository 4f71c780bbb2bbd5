#include <iostream>
#include <optional>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/CtrlC.h"
#include "cli/LendingCli.h"
#include "compare/DuplicateFiles.h"
#include "lending/ReplaceFile.h"
#include "catalogue/QuietProgress.h"
#include "shared/Cp1250.h"
#include "shared/Csv.h"

namespace mavora::cli {
namespace {

struct DupesArgs {
    std::string dir;
    DuplicateRequest request;
    std::optional<std::string> outFile;
};

// The files kept on more than one disc of the catalogue in DIR, as UTF-8 CSV
// (CR LF) to standard output or FILE: one row per copy, the rows of a group
// together, groups by wasted bytes, largest first. Columns: group (its
// number), wasted (the group's bytes beyond one copy), name, size, disc
// (PORADIE), disc_name, path. The totals go to stderr. Ctrl+C ends the walk
// and writes nothing.
int RunDupes(const DupesArgs& args, std::ostream& out) {
    const std::string& dir = RequireGiven(args.dir, "DIR");
    const std::string file = args.outFile ? RequireGiven(*args.outFile, "--out") : std::string();
    const DuplicateRequest& request = args.request;

    ResultSet query;
    OpenWholeCatalogue(query, dir);
    const CtrlC ctrlC;
    CtrlCProgress progress(query);
    const DuplicateOutcome outcome = FindDuplicates(query, request, progress);
    if (outcome.stopped) throw Failure("stopped by Ctrl+C; nothing was written");

    // Rows straight into one text; to standard output it goes a megabyte at
    // a time, so a report of millions of copies is not held twice.
    std::string csv;
    const auto field = [&csv](std::string_view text, char after) {
        AppendCsvField(csv, text);
        csv += after;
    };
    const bool toFile = !file.empty();
    field("group", ','), field("wasted", ','), field("name", ','), field("size", ','), field("disc", ',');
    field("disc_name", ','), field("path", '\r'), csv += '\n';
    std::vector<std::string> discNames;
    for (const DuplicateDisc& disc : outcome.discs) discNames.push_back(Cp1250ToUtf8(disc.name));
    for (size_t g = 0; g < outcome.groups.size(); ++g) {
        const DuplicateGroup& group = outcome.groups[g];
        const std::string number = std::to_string(g + 1), wasted = std::to_string(group.wasted);
        const std::string name = Cp1250ToUtf8(group.name);
        for (const DuplicateCopy& copy : group.copies) {
            field(number, ','), field(wasted, ','), field(name, ','), field(std::to_string(copy.size), ',');
            field(std::to_string(outcome.discs[copy.disc].number), ','), field(discNames[copy.disc], ',');
            field(Cp1250ToUtf8(copy.path), '\r'), csv += '\n';
            if (!toFile && csv.size() >= (1 << 20)) {
                out.write(csv.data(), std::streamsize(csv.size()));
                csv.clear();
            }
        }
    }
    if (toFile)
        ReplaceFileContents(file, csv);
    else
        out.write(csv.data(), std::streamsize(csv.size()));
    std::cerr << "mavora-cli: " << outcome.groups.size() << (outcome.groups.size() == 1 ? " group" : " groups")
              << " on more than one disc, " << outcome.totalWasted << " bytes in copies beyond one\n";
    if (outcome.unreadableLines > 0)
        std::cerr << "mavora-cli: " << outcome.unreadableLines
                  << " file-list lines could not be read and were left out\n";
    return 0;
}

}  // namespace

CliRun AddDupes(CLI::App& command) {
    command.description("Lists files kept on more than one disc as CSV.");
    auto args = std::make_shared<DupesArgs>();
    AddCatalogueDir(command, args->dir);
    command.add_option("--min-size", args->request.minSize, "leave out files smaller than BYTES")
        ->option_text("BYTES")
        ->check(CLI::NonNegativeNumber);
    command.add_flag("--name-only", args->request.nameOnly, "group by name alone; sizes may differ");
    command.add_option("--out", args->outFile, "the CSV file to write");
    return [args](std::ostream& out) { return RunDupes(*args, out); };
}

}  // namespace mavora::cli
