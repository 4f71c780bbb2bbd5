#pragma once
// "Hľ&adaj špeciálne (filmy)..." of the main window: the genres are chosen
// in the movie-flags dialog, the catalogue is walked under the progress
// display (search/MovieSearch.h) and the list is offered for saving as CSV
// through the main window's save dialog SaveDialog2. Nothing else is shown;
// the result exists only as the saved file.
//
// The progress display stays open while the save dialog is up and is closed
// however the command ends. A display that cannot be opened reports error 1;
// a failure of the walk or of the file reports error 27 after the display
// has closed. The current record of the catalogue does not move.
#include <functional>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "dbase/DbfTable.h"
#include "shared/Progress.h"

class QWidget;

namespace mavora {

class TMovFlagF;

struct MovieSearchContext {
    TMovFlagF* movFlagF = nullptr;     // the program's movie-flags dialog
    const ResultSet* query = nullptr;  // Query1
    const SchemaFlags* flags = nullptr;
    Progress* progress = nullptr;              // none: the walk shows no progress
    QWidget* owner = nullptr;                  // the main window, owner of SaveDialog2
    std::function<dbase::DbfDate()> today;     // the date the banner names; empty: the system's
};

void Hadapecilne1Click(const MovieSearchContext& context);

}  // namespace mavora
