#pragma once
// The search's commands of the main window: "&Hľadaj..." and "Hľ&adaj
// špeciálne (filmy)..." of "&Prvok". They reach the search dialog, the
// results window and the movie search through SearchWindows, kept in the
// main window's parts. The search also makes the progress
// window every walk over Query1 shows; it is the main window's Progress
// part.
#include <functional>

namespace mavora {

class CommandRegistry;

struct SearchWindows {
    // The search: dialog, walk and results window.
    std::function<void()> search;
    // The movie search with its CSV.
    std::function<void()> movieSearch;
};

void RegisterSearchCommands(CommandRegistry& registry);

}  // namespace mavora
