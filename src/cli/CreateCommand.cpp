#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"

namespace mavora::cli {
namespace {

// An empty catalogue with the eleven columns; the engine refuses, creating
// nothing, when main.dbf or main.dbt exists under any letter case.
int RunCreate(const std::string& dir, std::ostream&) {
    RequireGiven(dir, "DIR");
    CreateCatalogue(dir);
    return 0;
}

}  // namespace

CliRun AddCreate(CLI::App& command) {
    command.description("Creates an empty catalogue in DIR.");
    return AddFolderCommand(command, RunCreate);
}

}  // namespace mavora::cli
