#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
#include "maintenance/Renumber.h"

namespace mavora::cli {

// Numbers the discs 1..n in stored order, as "Reindexácia..." does on the
// whole table.
int RunReindex(const CliArgs& args, std::ostream& out) {
    if (args.size() != 1) throw UsageError("reindex needs one catalogue folder");
    ResultSet query;
    OpenWholeCatalogue(query, RequireGiven(args[0], "DIR"));
    const int count = RenumberResultSet(query);
    if (count == 0)
        out << "renumbered no discs: the catalogue is empty\n";
    else
        out << "renumbered " << count << " discs 1 to " << count << '\n';
    return 0;
}

}  // namespace mavora::cli
