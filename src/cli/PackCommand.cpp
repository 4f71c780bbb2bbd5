#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
#include "maintenance/CataloguePack.h"

namespace mavora::cli {

// Removes the records marked deleted from main.dbf and compacts main.dbt.
int RunPack(const CliArgs& args, std::ostream& out) {
    if (args.size() != 1) throw UsageError("pack needs one catalogue folder");
    ResultSet query;
    query.SetDatabaseDir(RequireGiven(args[0], "DIR"));
    TableComponent table1;
    PackCatalogue(table1, query);
    const std::string table = query.Table()->DbfPath().filename().string();
    out << "packed " << table << ": " << query.RecordCount() << " discs\n";
    return 0;
}

}  // namespace mavora::cli
