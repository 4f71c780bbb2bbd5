/*
 * Checks DIR and LEVEL, runs UpgradeCatalogue at that level and prints one line about the result.
 * A level that was already applied prints AlreadyUpgradedText and exits 0. Otherwise the line
 * lists, joined by commas, the columns that UpgradeColumns gives for the level.
 */
#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "maintenance/SchemaUpgrade.h"

namespace mavora::cli {
namespace {

struct UpgradeArgs {
    std::string dir;
    std::string level;
};

// One of the service menu's four upgrades, with its backups and working
// copy in the catalogue's folder.
int RunUpgrade(const UpgradeArgs& args, std::ostream& out) {
    RequireGiven(args.dir, "DIR");
    const std::string& levelText = args.level;
    // Only a single digit from 1 to 4 passes; "04", "5" and an empty text are refused as usage
    // errors before the catalogue is touched.
    if (levelText.size() != 1 || levelText[0] < '1' || levelText[0] > '4')
        throw UsageError("LEVEL must be 1, 2, 3 or 4, not \"" + levelText + "\"");
    const int level = levelText[0] - '0';
    TableComponent table1;
    UpgradeBoard quiet;
    // table1 and quiet are only handed to UpgradeCatalogue; nothing here reads them afterwards.
    if (UpgradeCatalogue(args.dir, level, table1, quiet) == UpgradeOutcome::AlreadyDone) {
        out << AlreadyUpgradedText(level) << '\n';
        return 0;
    }
    std::string columns;
    for (const NewFieldDesc& desc : UpgradeColumns(level)) columns += std::string(columns.empty() ? "" : ", ") + desc.szName;
    // Only level 3 adds the note about discs marked XX_NM.
    out << "upgraded to level " << level << ": added " << columns
        << (level == 3 ? ", discs whose note lacks film marked XX_NM" : "")
        << "; the old table is in main.dbf.bak and main.dbt.bak\n";
    return 0;
}

}  // namespace

CliRun AddUpgrade(CLI::App& command) {
    command.description("Runs one of the service menu's upgrades of the table; the old table stays as main.dbf.bak "
                        "and main.dbt.bak.");
    auto args = std::make_shared<UpgradeArgs>();
    AddCatalogueDir(command, args->dir);
    command.add_option("LEVEL", args->level, "a level, 1 to 4")->required();
    return [args](std::ostream& out) { return RunUpgrade(*args, out); };
}

}  // namespace mavora::cli
