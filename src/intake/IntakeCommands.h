#pragma once
// The intake's commands of the main window: "&Nový...", "&Uprav..." and
// "&Vymaž" of "&Prvok". The commands reach the new-disc and edit dialogs
// through IntakeWindows, kept in the main window's parts.
#include <functional>

namespace mavora {

class CommandRegistry;

struct IntakeWindows {
    // Shows the new-disc dialog modally.
    std::function<void()> showNewDisc;
    // Makes the new-disc dialog's area chooser read its volumes again.
    std::function<void()> refreshNewDiscAreas;
    // Runs the edit command of the edit dialog on the selected disc.
    std::function<void()> editSelectedDisc;
};

void RegisterIntakeCommands(CommandRegistry& registry);

}  // namespace mavora
