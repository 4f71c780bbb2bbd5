#include <optional>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
#include "maintenance/FileTypeStatistics.h"
#include "catalogue/QuietProgress.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora::cli {

// Counts the files, megabytes and the given types (in the given order, as
// rows of the statistics window) over the catalogue of DIR, and prints the
// lines of the statistics file in UTF-8; with --out it writes that file
// instead, in Windows-1250 with CR LF, as the window's save does. The
// program's settings are not touched.
int RunStats(const CliArgs& args, std::ostream& out) {
    std::vector<std::string> positional;
    FileTypeList list;
    std::optional<std::string> outFile;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--type")
            list.Put(Utf8ToCp1250(value()));
        else if (arg == "--out")
            outFile = value();
        else if (arg.rfind("--", 0) == 0)
            throw UsageError("unknown option " + arg);
        else
            positional.push_back(arg);
    }
    if (positional.size() != 1) throw UsageError("stats needs one catalogue folder");

    ResultSet query;
    if (outFile) RequireGiven(*outFile, "--out");
    query.SetDatabaseDir(RequireGiven(positional[0], "DIR"));
    query.SetSql(kCatalogueSql);
    query.Open();
    QuietProgress progress(query);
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

}  // namespace mavora::cli
