#pragma once
// The commands of the main window as the program has them: every
// subsystem's registration, in one list.
#include "commands/CommandRegistry.h"

namespace mavora {

CommandRegistry MainCommands();

}  // namespace mavora
