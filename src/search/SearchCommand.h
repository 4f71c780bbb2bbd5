#pragma once
// "&Hľadaj..." (Ctrl+F) of the main window: the search dialog, the engine
// under the progress window, the results window.
#include "search/SearchRequest.h"

namespace mavora {

class Progress;
class ResultSet;
class THladajF;
class TVysledkyHladaniaF;

// Disables Start and shows the dialog; on "Št&art !" clears the results,
// runs SearchFulltext or SearchPlain over query and shows the report.
// Failures are reported by number: 1 when the progress window could not be
// opened, 10 or 25 when the run failed (the report is not shown then).
void Hada1Click(THladajF& dialog, TVysledkyHladaniaF& results, ResultSet& query, Progress& progress,
                const ReportClock& clock = LocalReportStamp);

}  // namespace mavora
