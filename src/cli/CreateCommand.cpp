#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"

namespace mavora::cli {

// An empty catalogue with the eleven columns; the engine refuses, creating
// nothing, when main.dbf or main.dbt exists under any letter case.
int RunCreate(const CliArgs& args, std::ostream&) {
    if (args.size() != 1) throw UsageError("create needs one folder");
    RequireGiven(args[0], "DIR");
    CreateCatalogue(args[0]);
    return 0;
}

}  // namespace mavora::cli
