#include <cstdio>
#include <ctime>
#include <iostream>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CsvWriter.h"
#include "intake/DiscIntake.h"
#include "intake/Scanner.h"
#include "lending/MovieFlags.h"
#include "shared/Cp1250.h"

namespace mavora::cli {
namespace {

constexpr int kExitWalkStopped = 3;

// The answers of the new-disc dialog given on the command line: always Yes,
// and the given flag string for a movie disc.
class CommandLineChoices : public IntakeChoices {
public:
    explicit CommandLineChoices(std::string flags) : m_flags(std::move(flags)) {}
    bool ConfirmStore() override { return true; }
    std::optional<std::string> ConfirmMovieFlags() override { return m_flags; }

private:
    std::string m_flags;
};

struct ScanArgs {
    std::string dir;
    std::string path;
    std::optional<std::string> name;
    std::string note;
    std::optional<std::string> flags;
    std::optional<std::string> other;
};

ScanArgs ParseArgs(const CliArgs& args) {
    ScanArgs parsed;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--name")
            parsed.name = value();
        else if (a == "--note")
            parsed.note = value();
        else if (a == "--flags")
            parsed.flags = value();
        else if (a == "--other")
            parsed.other = value();
        else if (a.rfind("--", 0) == 0)
            throw UsageError("unknown option " + a);
        else
            positional.push_back(a);
    }
    if (positional.size() != 2) throw UsageError("scan needs a catalogue folder and a path to scan");
    if (!parsed.name) throw UsageError("scan needs --name");
    if (parsed.other && !parsed.flags) throw UsageError("--other goes with --flags");
    if (parsed.flags && (parsed.flags->size() != kFlagStringLength || !parsed.flags->starts_with("MX")))
        throw UsageError("--flags takes a movie flag string of 16 characters starting with MX");
    parsed.dir = positional[0];
    parsed.path = positional[1];
    return parsed;
}

dbase::DbfDate LocalToday() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

// Scans PATH and stores one record in the catalogue of DIR exactly as the
// new-disc dialog does when the user answers Yes. A walk that stops early
// stores what was collected, says so on stderr and exits with 3.
int RunScan(const CliArgs& args, std::ostream& out) {
    const ScanArgs parsed = ParseArgs(args);
    std::string flagString = parsed.flags.value_or(std::string(kNoGenreFlagString));
    if (parsed.other) {
        const std::string other = Utf8ToCp1250(*parsed.other).substr(0, 255);
        flagString += static_cast<char>(static_cast<unsigned char>(other.size()));
        flagString += other;
    }

    ResultSet query;
    query.SetDatabaseDir(parsed.dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    const SchemaFlags flags = DetectSchemaLevel(query);

    ScanCollector collector;
    collector.BeginScan();
    Scanner scanner;
    scanner.SetRootPath(parsed.path);
    const bool complete = scanner.Execute(collector);
    if (!complete)
        std::cerr << "mavora-cli: the walk stopped early (" << scanner.LastError() << "); storing the "
                  << collector.Lines().size() << " entries collected\n";

    CommandLineChoices choices(flagString);
    ScannedDisc disc{Utf8ToCp1250(*parsed.name), Utf8ToCp1250(parsed.note),
                     static_cast<int64_t>(collector.Lines().size()), &collector.Lines(), collector.HasMusic()};
    try {
        StoreScannedDisc(query, flags, disc, LocalToday(), choices);
    } catch (...) {
        // As after the dialog: a record filled up to the failure (a table
        // without MOV_FLAG) is still posted, and the failure is reported.
        if (query.Modified()) query.Post();
        throw;
    }
    CsvWriter csv(out);
    csv.WriteRow(ListHeader(query));
    csv.WriteRow(ListRow(query));
    return complete ? 0 : kExitWalkStopped;
}

}  // namespace mavora::cli
