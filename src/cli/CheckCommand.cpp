#include "catalogue/CatalogueCheck.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
#include "finder/FinderIndex.h"
#include "shared/Cp1250.h"

namespace mavora::cli {

// Reads the whole catalogue and changes nothing: one line per inconsistency,
// exit 0 when there is none (notes on allowed states, such as a running
// number given twice, or a stale or damaged finder index, do not count), 1
// otherwise.
int RunCheck(const CliArgs& args, std::ostream& out) {
    if (args.size() != 1) throw UsageError("check needs one folder");
    RequireGiven(args[0], "DIR");
    bool problems = false;
    for (const CheckFinding& finding : CheckFindings(args[0])) {
        out << Cp1250ToUtf8(finding.text) << '\n';
        problems = problems || finding.problem;
    }
    const std::string index = finder::FinderIndexNote(args[0]);
    if (!index.empty()) out << Cp1250ToUtf8(index) << '\n';
    return problems ? 1 : 0;
}

// Copies the pair aside, writes a consistent table and prints what it did;
// a finder index that is there but not current is built anew.
int RunRepair(const CliArgs& args, std::ostream& out) {
    if (args.size() != 1) throw UsageError("repair needs one folder");
    RequireGiven(args[0], "DIR");
    for (const std::string& line : RepairCatalogue(args[0])) out << Cp1250ToUtf8(line) << '\n';
    const std::string index = finder::RenewFinderIndex(args[0]);
    if (!index.empty()) out << Cp1250ToUtf8(index) << '\n';
    return 0;
}

}  // namespace mavora::cli
