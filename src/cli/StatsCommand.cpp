#include <optional>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "maintenance/FileTypeStatistics.h"
#include "maintenance/QuietWalkProgress.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora::cli {
namespace {

struct StatsArgs {
    std::string dir;
    std::vector<std::string> types;  // UTF-8, in the order given
    std::optional<std::string> outFile;
};

// Counts the files, megabytes and the given types (in the given order, as
// rows of the statistics window) over the catalogue of DIR, and prints the
// lines of the statistics file in UTF-8; with --out it writes that file
// instead, in Windows-1250 with CR LF, as the window's save does. The
// program's settings are not touched.
int RunStats(const StatsArgs& args, std::ostream& out) {
    FileTypeList list;
    for (const std::string& type : args.types) list.Put(Utf8ToCp1250(type));
    const std::optional<std::string>& outFile = args.outFile;

    ResultSet query;
    if (outFile) RequireGiven(*outFile, "--out");
    query.SetDatabaseDir(RequireGiven(args.dir, "DIR"));
    query.SetSql(kCatalogueSql);
    query.Open();
    QuietWalkProgress progress(query);
    const FileTypeCountResult result = CountFileTypes(query, list.Types(), progress);
    if (result.walk.outcome != WalkOutcome::Done) throw Failure(result.walk.failure);
    list.SetCounts(result.figures.counts);
    const std::vector<std::string> lines = StatisticsFileLines(result.figures.totalMB, list.Rows(),
                                                               std::to_string(result.figures.filesOfRecords));
    if (outFile) {
        WriteStatisticsFile(*outFile, lines);
    } else {
        for (const std::string& line : lines) out << Cp1250ToUtf8(line) << '\n';
    }
    return 0;
}

}  // namespace

CliRun AddStats(CLI::App& command) {
    command.description("Prints the statistics of file types over the catalogue, or writes its file.");
    auto args = std::make_shared<StatsArgs>();
    AddCatalogueDir(command, args->dir);
    command.add_option("--type", args->types, "a type to count, a row of the statistics window (.mp3); once per row")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_option("--out", args->outFile, "the statistics file to write (Windows-1250, CR LF)");
    return [args](std::ostream& out) { return RunStats(*args, out); };
}

}  // namespace mavora::cli
