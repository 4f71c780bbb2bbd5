#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "maintenance/Renumber.h"

namespace mavora::cli {
namespace {

// Numbers the discs 1..n in stored order, as "Reindexácia..." does on the
// whole table.
int RunReindex(const std::string& dir, std::ostream& out) {
    ResultSet query;
    OpenWholeCatalogue(query, RequireGiven(dir, "DIR"));
    const int count = RenumberResultSet(query);
    if (count == 0)
        out << "renumbered no discs: the catalogue is empty\n";
    else
        out << "renumbered " << count << " discs 1 to " << count << '\n';
    return 0;
}

}  // namespace

CliRun AddReindex(CLI::App& command) {
    command.description("Numbers the discs 1 to n in stored order.");
    return AddFolderCommand(command, RunReindex);
}

}  // namespace mavora::cli
