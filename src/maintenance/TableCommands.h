#pragma once
// The table commands of the main window: packing after a delete, the
// renumbering of "&Reindexácia..." and the four upgrades of the service menu.
// Each runs a core routine of this folder and brings the main window up to
// date afterwards.
#include "catalogue/ResultSet.h"

namespace mavora {

class MainWindowHost;

// Packs the catalogue through Table1, the main window's TableComponent part,
// and reopens query on the whole table; sets up the grid and renews the
// menus' enabling. A failure reports error 8, and the catalogue is opened
// again so the grid shows it.
void PackTable(MainWindowHost& form, ResultSet& query);

// "Prajete si reindexovať databázu?"; on Yes renumbers the main window's
// result set. A failure reaches the caller (the general error handler when
// run from the menu).
void RenumberCatalogue(MainWindowHost& form);

// "DB: UpdateDBn ?"; on Yes runs upgrade level with the message board. The
// catalogue is closed for the upgrade and reopened after it in every case,
// so the grid, the schema flags and the menus show the table as it is now.
// "DB: Databáza už je updatovaná na režim n" when the table has the level's
// columns; any failure reports error 22.
void UpgradeCatalogueCommand(MainWindowHost& form, int level);

}  // namespace mavora
