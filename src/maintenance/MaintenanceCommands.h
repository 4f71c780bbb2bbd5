#pragma once
// The maintenance's commands of the main window: "&SQL príkaz...",
// "&Reindexácia...", "&Export..." and "Štatistika..." of "&Databáza", and
// the four upgrades of the service menu. The commands reach the SQL dialog,
// the export and the statistics window through MaintenanceWindows, kept in
// the main window's parts; pack and upgrades use its TableComponent part.
#include <functional>

namespace mavora {

class CommandRegistry;

struct MaintenanceWindows {
    // Shows the SQL dialog and runs the chosen command in Query1.
    std::function<void()> runSqlCommand;
    // The export: its save dialog, then the text file.
    std::function<void()> exportToText;
    // Shows the statistics window modally.
    std::function<void()> showStatistics;
};

void RegisterMaintenanceCommands(CommandRegistry& registry);

}  // namespace mavora
