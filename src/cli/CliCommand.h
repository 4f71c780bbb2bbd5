#pragma once
// The commands of mavora-cli. Each command is a file of its own holding its
// work and an Add function that declares the command's arguments and options
// on its subcommand of the one CLI::App and returns the work bound to them.
// The list of CommandTable.cpp names each command with its usage and its Add
// function; main() builds the CLI::App from it, so `mavora-cli --help`,
// `mavora-cli COMMAND --help` and the usage lines all come from there.
//
// The work writes its result to out (UTF-8) and returns the exit code; it
// throws UsageError for arguments that are wrong in what they say (exit 2,
// usage line) and lets Failure through for everything else (exit 1, the
// failure's text). Arguments missing, too many or unknown are CLI11's to
// find before the work runs.
#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace mavora {
class ResultSet;
}

namespace mavora::cli {

// The work of one command, on the values its options were given.
using CliRun = std::function<int(std::ostream& out)>;
// Declares a command's description, arguments and options on command and
// returns its work, which reads what the parse stored.
using CliAdd = CliRun (*)(CLI::App& command);

struct CliCommand {
    const char* name;
    const char* arguments;  // the usage after the name, e.g. "DIR N [--reindex]"
    CliAdd add;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// In the order of `mavora-cli --help`.
const std::vector<CliCommand>& Commands();

CliRun AddCreate(CLI::App& command);
CliRun AddList(CLI::App& command);
CliRun AddFiles(CLI::App& command);
CliRun AddScan(CLI::App& command);
CliRun AddEdit(CLI::App& command);
CliRun AddDelete(CLI::App& command);
CliRun AddReindex(CLI::App& command);
CliRun AddPack(CLI::App& command);
CliRun AddUpgrade(CLI::App& command);
CliRun AddSearch(CLI::App& command);
CliRun AddLend(CLI::App& command);
CliRun AddReturn(CLI::App& command);
CliRun AddLent(CLI::App& command);
CliRun AddMovies(CLI::App& command);
CliRun AddCheck(CLI::App& command);
CliRun AddRepair(CLI::App& command);
CliRun AddSql(CLI::App& command);
CliRun AddExport(CLI::App& command);
CliRun AddStats(CLI::App& command);
CliRun AddWhere(CLI::App& command);
CliRun AddImport(CLI::App& command);
CliRun AddFind(CLI::App& command);
CliRun AddDiff(CLI::App& command);
CliRun AddUpdate(CLI::App& command);
CliRun AddDupes(CLI::App& command);

// The header line and the current record's line of `list`, appended to out
// as UTF-8 CSV: dates as YYYY-MM-DD, logical as True/False, memo as its
// stored text; the file list (SUBORY) only withFiles.
void AppendListHeaderCsv(const ResultSet& query, std::string& out, bool withFiles = true);
// With problems, a cell that cannot be read shows its stored text and the
// failure text is added there; without, the failure propagates.
void AppendListRowCsv(const ResultSet& query, std::string& out, std::vector<std::string>* problems = nullptr,
                      bool withFiles = true);
// A CP1250 text as one UTF-8 CSV field, appended to out.
void AppendCsvText(std::string& out, std::string_view cp1250);
// The current record's line of AppendListRowCsv (with the file list) written
// to out, the file-list cell given as filesCsv (AppendCsvText of the text the
// record holds): a scan prints the list it has just stored without reading
// megabytes back from the memo file or copying them into the line.
void WriteListRowCsv(const ResultSet& query, std::ostream& out, std::string_view filesCsv);

}  // namespace mavora::cli
