#include <charconv>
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
// (PORADIE), disc_name, path. The totals go to stderr. Ctrl+C during the
// walk writes nothing; during the writing it leaves FILE as it was, and
// standard output cut short with a line on stderr saying so.
int RunDupes(const DupesArgs& args, std::ostream& out) {
    const std::string& dir = RequireGiven(args.dir, "DIR");
    const std::string file = args.outFile ? RequireGiven(*args.outFile, "--out") : std::string();
    const DuplicateRequest& request = args.request;

    ResultSet query;
    OpenWholeCatalogue(query, dir);
    const CtrlC ctrlC;
    CtrlCProgress progress(query);
    const DuplicateOutcome outcome = FindDuplicateGroups(query, request, progress);
    if (outcome.stopped) throw Failure("stopped by Ctrl+C; nothing was written");

    int64_t leftOut = 0;
    const auto writeReport = [&](const FileWriter& write) {
        std::string csv;
        const auto field = [&csv](std::string_view text, char after) {
            AppendCsvField(csv, text);
            csv += after;
        };
        field("group", ','), field("wasted", ','), field("name", ','), field("size", ','), field("disc", ',');
        field("disc_name", ','), field("path", '\r'), csv += '\n';
        write(csv);
        // Each disc's number and name as their fields, with the comma after.
        std::vector<std::string> discFields;
        for (const DuplicateDisc& disc : outcome.discs) {
            std::string text = std::to_string(disc.number) + ',';
            AppendCsvFieldFromCp1250(text, disc.name);
            discFields.push_back(text + ',');
        }
        // The groups a part at a time: the copies of a part are read from the
        // catalogue disc by disc into their groups' rows, then the part is
        // written. A part takes the groups whose lines come to about
        // kPartBytes, so the report is never held whole.
        constexpr uint64_t kPartBytes = uint64_t(1) << 27;
        std::vector<std::string> rows, prefixes;
        char number[24];
        for (size_t first = 0; first < outcome.groups.size();) {
            size_t last = first;
            for (uint64_t bytes = 0; last < outcome.groups.size() && (last == first || bytes < kPartBytes); ++last)
                bytes += outcome.groups[last].lineBytes + uint64_t(outcome.groups[last].copyCount) * 64;
            rows.assign(last - first, std::string());
            prefixes.assign(last - first, std::string());
            leftOut += ReadDuplicateCopies(query, outcome, first, last, [&](size_t g, const DuplicateCopyView& copy) {
                std::string& text = rows[g - first];
                std::string& prefix = prefixes[g - first];
                if (prefix.empty()) {
                    // The group's own fields, which start each of its rows.
                    const DuplicateGroup& group = outcome.groups[g];
                    prefix = std::to_string(g + 1) + ',' + std::to_string(group.wasted) + ',';
                    AppendCsvFieldFromCp1250(prefix, group.name);
                    prefix += ',';
                    text.reserve(size_t(group.lineBytes + uint64_t(group.copyCount) * (prefix.size() + 32)));
                }
                text += prefix;
                text.append(number, std::to_chars(number, number + sizeof number, copy.size).ptr);
                text += ',';
                text += discFields[copy.disc];
                AppendCsvFieldFromCp1250(text, copy.path);
                text += "\r\n";
            });
            for (std::string& text : rows) {
                write(text);
                text = std::string();
            }
            if (CtrlC::Pressed()) throw Failure("stopped by Ctrl+C while the report was written; it is not whole");
            first = last;
        }
    };
    if (!file.empty()) {
        ReplaceFileContents(file, writeReport);
    } else {
        writeReport([&out](std::string_view bytes) { out.write(bytes.data(), std::streamsize(bytes.size())); });
    }
    std::cerr << "mavora-cli: " << outcome.groups.size() << (outcome.groups.size() == 1 ? " group" : " groups")
              << " on more than one disc, " << outcome.totalWasted << " bytes in copies beyond one\n";
    if (outcome.unreadableLines > 0)
        std::cerr << "mavora-cli: " << outcome.unreadableLines
                  << " file-list lines could not be read and were left out\n";
    if (leftOut > 0)
        std::cerr << "mavora-cli: " << leftOut
                  << " copies were no longer in their disc's file list when the rows were written (another program "
                     "changed the catalogue meanwhile) and were left out\n";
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
