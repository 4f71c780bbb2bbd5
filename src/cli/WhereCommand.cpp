#include "cli/CliCommand.h"
#include "shared/ProgramInfo.h"

namespace mavora::cli {
namespace {

// The folder where Mavora, started from the folder of this mavora-cli, keeps
// its catalogue and settings (the rule of CurrentProgramPlace). Creates
// nothing: the program makes the user's data folder on its first start.
int RunWhere(std::ostream& out) {
    out << CurrentProgramPlace().folder.string() << '\n';
    return 0;
}

}  // namespace

CliRun AddWhere(CLI::App& command) {
    command.description("Prints the folder where Mavora started from here keeps its catalogue and settings.");
    return RunWhere;
}

}  // namespace mavora::cli
