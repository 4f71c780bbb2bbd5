/*
 * Registers the pack command. It points a result set at DIR, hands that set and a new
 * TableComponent to PackCatalogue, and then prints the table's file name and the record count the
 * set reports.
 */
#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "maintenance/CataloguePack.h"

namespace mavora::cli {
namespace {

// Removes the records marked deleted from main.dbf and compacts main.dbt.
int RunPack(const std::string& dir, std::ostream& out) {
    ResultSet query;
    query.SetDatabaseDir(RequireGiven(dir, "DIR"));
    TableComponent table1;
    PackCatalogue(table1, query);
    const std::string table = query.Table()->DbfPath().filename().string();
    // The count is read only after PackCatalogue has returned.
    out << "packed " << table << ": " << query.RecordCount() << " discs\n";
    return 0;
}

}  // namespace

CliRun AddPack(CLI::App& command) {
    command.description("Removes the records marked deleted and compacts the memo file.");
    return AddFolderCommand(command, RunPack);
}

}  // namespace mavora::cli
