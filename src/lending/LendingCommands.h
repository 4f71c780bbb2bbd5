#pragma once
// The lending's commands of the main window: "Požičaný..." and "Výpis
// požičaných..." of "&Prvok", and the lent-media list's part in opening the
// catalogue and in the start-up. They reach the lending dialog and the
// lent-media list through LendingWindows, kept in the main window's parts.
#include <functional>

namespace mavora {

class CommandRegistry;
class MainWindowHost;
class Progress;
class ResultSet;
class TMovFlagF;
class TPozicF;
class TPozicListF;

struct LendingWindows {
    // Rebuilds the lent-media list and tells whether any disc is lent.
    std::function<bool()> rebuildLentList;
    // The once-only start-up display of the lent-media list.
    std::function<void()> startupLentDisplay;
    // Whether the lent-media list window is visible.
    std::function<bool()> lentListVisible;
    // Shows the lent-media list modally.
    std::function<void()> showLentList;
    // Lends or returns the selected disc through the lending dialog.
    std::function<void()> lendOrReturn;
};

// Hooks the lent-media list and the lending dialog into the main window's
// start-up and menus, and makes movFlagF the main window's movie-flags
// dialog. query is the host's Query1; progress may be null (no display).
void ConnectLendingWindows(MainWindowHost& host, ResultSet& query, TPozicListF& pozicListF, TPozicF& pozicF,
                           TMovFlagF& movFlagF, Progress* progress);

void RegisterLendingCommands(CommandRegistry& registry);

}  // namespace mavora
