#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
#include "maintenance/SchemaUpgrade.h"

namespace mavora::cli {

// One of the service menu's four upgrades, with its backups and working
// copy in the catalogue's folder.
int RunUpgrade(const CliArgs& args, std::ostream& out) {
    if (args.size() != 2) throw UsageError("upgrade needs a catalogue folder and a level");
    RequireGiven(args[0], "DIR");
    const std::string& levelText = args[1];
    if (levelText.size() != 1 || levelText[0] < '1' || levelText[0] > '4')
        throw UsageError("LEVEL must be 1, 2, 3 or 4, not \"" + levelText + "\"");
    const int level = levelText[0] - '0';
    TableComponent table1;
    UpgradeBoard quiet;
    if (UpgradeCatalogue(args[0], level, table1, quiet) == UpgradeOutcome::AlreadyDone) {
        out << AlreadyUpgradedText(level) << '\n';
        return 0;
    }
    std::string columns;
    for (const NewFieldDesc& desc : UpgradeColumns(level)) columns += std::string(columns.empty() ? "" : ", ") + desc.szName;
    out << "upgraded to level " << level << ": added " << columns
        << (level == 3 ? ", discs whose note lacks film marked XX_NM" : "")
        << "; the old table is in main.dbf.bak and main.dbt.bak\n";
    return 0;
}

}  // namespace mavora::cli
