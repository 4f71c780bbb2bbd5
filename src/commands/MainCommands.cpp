#include "commands/MainCommands.h"

namespace mavora {

// Each subsystem registers its commands, windows and hooks in its own
// folder (XxxCommands.cpp). They are called by name from this one list, not
// from objects made at static initialisation, because a static library
// leaves out an object file nothing refers to, and with it the registration.
// The windows are made in this order: the search's progress window first,
// which the others' walks show; the lending's movie-flags dialog before the
// intake's dialogs, which use it.
void RegisterSearchCommands(CommandRegistry& registry);
void RegisterLendingCommands(CommandRegistry& registry);
void RegisterIntakeCommands(CommandRegistry& registry);
void RegisterMaintenanceCommands(CommandRegistry& registry);
void RegisterCompareCommands(CommandRegistry& registry);
void RegisterFinderCommands(CommandRegistry& registry);
void RegisterImportCommands(CommandRegistry& registry);

CommandRegistry MainCommands()
{
    CommandRegistry registry;
    RegisterSearchCommands(registry);
    RegisterLendingCommands(registry);
    RegisterIntakeCommands(registry);
    RegisterMaintenanceCommands(registry);
    RegisterCompareCommands(registry);
    RegisterFinderCommands(registry);
    RegisterImportCommands(registry);
    return registry;
}

}  // namespace mavora
