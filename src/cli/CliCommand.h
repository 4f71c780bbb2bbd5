#pragma once
// The commands of mavora-cli. Each command is one function in its own file,
// listed by name in the table of CommandTable.cpp; main() only looks the name
// up there. A command writes its result to out (UTF-8) and returns the exit
// code; it throws UsageError for wrong arguments (exit 2, usage line) and lets
// Failure through for everything else (exit 1, the failure's text).
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

namespace mavora {
class ResultSet;
}

namespace mavora::cli {

using CliArgs = std::vector<std::string>;  // the arguments after the command name
using CliFunction = int (*)(const CliArgs& args, std::ostream& out);

struct CliCommand {
    const char* name;
    const char* arguments;  // for the usage line, e.g. "DIR N"
    CliFunction run;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const std::vector<CliCommand>& Commands();

int RunCreate(const CliArgs& args, std::ostream& out);
int RunList(const CliArgs& args, std::ostream& out);
int RunFiles(const CliArgs& args, std::ostream& out);
int RunScan(const CliArgs& args, std::ostream& out);
int RunEdit(const CliArgs& args, std::ostream& out);
int RunDelete(const CliArgs& args, std::ostream& out);
int RunReindex(const CliArgs& args, std::ostream& out);
int RunPack(const CliArgs& args, std::ostream& out);
int RunUpgrade(const CliArgs& args, std::ostream& out);
int RunSearch(const CliArgs& args, std::ostream& out);
int RunLend(const CliArgs& args, std::ostream& out);
int RunReturn(const CliArgs& args, std::ostream& out);
int RunLent(const CliArgs& args, std::ostream& out);
int RunMovies(const CliArgs& args, std::ostream& out);
int RunCheck(const CliArgs& args, std::ostream& out);
int RunRepair(const CliArgs& args, std::ostream& out);
int RunSql(const CliArgs& args, std::ostream& out);
int RunExport(const CliArgs& args, std::ostream& out);
int RunStats(const CliArgs& args, std::ostream& out);
int RunWhere(const CliArgs& args, std::ostream& out);
int RunImport(const CliArgs& args, std::ostream& out);
int RunDiff(const CliArgs& args, std::ostream& out);
int RunUpdate(const CliArgs& args, std::ostream& out);
int RunDupes(const CliArgs& args, std::ostream& out);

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
