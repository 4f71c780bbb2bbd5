#include "catalogue/CatalogueCheck.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "shared/Cp1250.h"

namespace mavora::cli {
namespace {

// Reads the whole catalogue and changes nothing: one line per inconsistency,
// exit 0 when there is none (notes on allowed states, such as a running
// number given twice, do not count), 1 otherwise.
int RunCheck(const std::string& dir, std::ostream& out) {
    RequireGiven(dir, "DIR");
    bool problems = false;
    for (const CheckFinding& finding : CheckFindings(dir)) {
        out << Cp1250ToUtf8(finding.text) << '\n';
        problems = problems || finding.problem;
    }
    return problems ? 1 : 0;
}

// Copies the pair aside, writes a consistent table and prints what it did.
int RunRepair(const std::string& dir, std::ostream& out) {
    RequireGiven(dir, "DIR");
    for (const std::string& line : RepairCatalogue(dir)) out << Cp1250ToUtf8(line) << '\n';
    return 0;
}

}  // namespace

CliRun AddCheck(CLI::App& command) {
    command.description("Checks the catalogue and changes nothing; exit 1 when it finds an inconsistency.");
    return AddFolderCommand(command, RunCheck);
}

CliRun AddRepair(CLI::App& command) {
    command.description("Copies the catalogue aside and writes a consistent one in its place.");
    return AddFolderCommand(command, RunRepair);
}

}  // namespace mavora::cli
