#pragma once
// The comparison's commands of the main window: "Porovnaj s diskom..." of
// "&Prvok" and "Duplicity..." of "&Databáza". The commands reach their
// windows through CompareWindows, kept in the main window's parts.
#include <functional>

namespace mavora {

class CommandRegistry;

struct CompareWindows {
    // Compares the selected disc with a walked area; true when a new file
    // list was stored.
    std::function<bool()> compareSelectedDisc;
    // Shows the duplicates window modally.
    std::function<void()> showDuplicates;
};

void RegisterCompareCommands(CommandRegistry& registry);

}  // namespace mavora
