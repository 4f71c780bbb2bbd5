/*
 * Runs the search command: it shows the dialog, fills the results window's report, restores the
 * progress state, and then either reports a numbered error or shows the results.
 */
#include "search/SearchCommand.h"

#include <QPushButton>

#include "search/hladaj_f.h"
#include "search/vysledkyhladania_f.h"
#include "shared/Libr.h"
#include "shared/Progress.h"

namespace mavora {

void Hada1Click(THladajF& dialog, TVysledkyHladaniaF& results, ResultSet& query, Progress& progress,
                const ReportClock& clock) {
    dialog.BitBtn1->setEnabled(false);
    // Anything but 1 from exec means the dialog was not accepted, and nothing is searched.
    if (dialog.exec() != 1) return;
    const SearchRequest request = dialog.Request();
    results.Report().Clear();
    // The view is told after every change to the report, here after the clear and again after the
    // run.
    results.ReportChanged();
    SearchOutcome outcome;
    try {
        outcome = RunSearch(query, request, progress, clock, results.Report());
    } catch (const std::exception& failure) {
        // An exception that escapes RunSearch gets the same numbers the engine uses: 25 when
        // CheckBox7 is set, 10 otherwise.
        outcome.errorNumber = request.CheckBox7 ? 25 : 10;
        outcome.failure = failure.what();
    }
    // Whatever the run left open, the user's record and the grid come back.
    progress.EndProgress();
    results.ReportChanged();
    if (outcome.errorNumber != 0) {
        ReportError(uint32_t(outcome.errorNumber));
        return;
    }
    results.exec();
}

}  // namespace mavora
