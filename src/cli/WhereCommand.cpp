#include "cli/CliCommand.h"
#include "shared/ProgramInfo.h"

namespace mavora::cli {

// The folder where Mavora, started from the folder of this mavora-cli, keeps
// its catalogue and settings (the rule of CurrentProgramPlace). Creates
// nothing: the program makes the user's data folder on its first start.
int RunWhere(const CliArgs& args, std::ostream& out) {
    if (!args.empty()) throw UsageError("where takes no arguments");
    out << CurrentProgramPlace().folder.string() << '\n';
    return 0;
}

}  // namespace mavora::cli
