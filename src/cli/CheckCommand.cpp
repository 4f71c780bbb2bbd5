#include "catalogue/CatalogueCheck.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
#include "shared/Cp1250.h"

namespace mavora::cli {

// Reads the whole catalogue and changes nothing: one line per inconsistency,
// exit 0 when there is none, 1 otherwise.
int RunCheck(const CliArgs& args, std::ostream& out) {
    if (args.size() != 1) throw UsageError("check needs one folder");
    RequireGiven(args[0], "DIR");
    const std::vector<std::string> found = CheckCatalogue(args[0]);
    for (const std::string& line : found) out << Cp1250ToUtf8(line) << '\n';
    return found.empty() ? 0 : 1;
}

// Copies the pair aside, writes a consistent table and prints what it did.
int RunRepair(const CliArgs& args, std::ostream& out) {
    if (args.size() != 1) throw UsageError("repair needs one folder");
    RequireGiven(args[0], "DIR");
    for (const std::string& line : RepairCatalogue(args[0])) out << Cp1250ToUtf8(line) << '\n';
    return 0;
}

}  // namespace mavora::cli
