#pragma once
// The import's command of the main window: "&Import..." of "&Databáza". It
// reaches its file dialog and the movie-flags dialog through ImportWindows,
// kept in the main window's parts, and the walks' progress window as the
// Progress part.
#include <QString>
#include <functional>

#include "import/ImportWindow.h"

namespace mavora {

class CommandRegistry;

struct ImportWindows {
    // The file dialog: the chosen file, or empty when cancelled. Unset: the
    // command does nothing.
    std::function<QString()> chooseFile;
    // The movie-flags dialog for one volume. Unset: movie volumes are stored
    // without genres.
    AskMovieFlags askMovieFlags;
    // The question whether a file's dates are day or month first, when they
    // read both ways. Unset: the usual order of the dates' form is taken.
    AskDateOrder askDateOrder;
};

void RegisterImportCommands(CommandRegistry& registry);

}  // namespace mavora
