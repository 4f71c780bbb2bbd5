// The file finder's item in "&Prvok" and its window.
#include <memory>

#include "commands/CommandBoundary.h"
#include "commands/CommandRegistry.h"
#include "commands/MainWindowHost.h"
#include "commands/MainWindowParts.h"
#include "finder/FinderWindow.h"

namespace mavora {

void RegisterFinderCommands(CommandRegistry& registry)
{
    // Enabled as "&Hľadaj..." is: a catalogue open with at least one disc.
    registry.Add({"Najdisubor1", MainMenu::Item, 55, QStringLiteral("Nájdi súbor..."),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), false,
                  [](MainWindowHost& host) { return host.Query1().IsOpen() && host.Query1().RecordCount() > 0; },
                  [](MainWindowHost& host) {
                      if (auto* window = host.Parts().Find<finder::FinderWindow>()) window->Open();
                  }});
    registry.AddWindows([](MainWindowHost& host) {
        host.Parts().Own(std::make_unique<finder::FinderWindow>(host, host.Window()));
    });
}

}  // namespace mavora
