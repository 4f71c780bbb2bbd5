#pragma once
// "&Export..." of the main window: SaveDialog1 in the program's folder, then
// the catalogue written as text (see TextExport.h) under the progress
// window, with Stop!.
#include <QString>

#include "catalogue/ResultSet.h"
#include "maintenance/ReportStamp.h"
#include "shared/Progress.h"

class QWidget;

namespace mavora {

// The main window's SaveDialog1 as the export runs it, in the program's
// folder: the chosen file, or empty when cancelled.
QString RunSaveDialog1(QWidget* owner);

// Export1Click: the dialog, then ExportToText with the chosen file;
// cancelling writes nothing.
void ExportWithSaveDialog(QWidget* owner, ResultSet& query, Progress& progress);

// Writes the export to path. A failure reports error 12 (what was written
// stays, with the trailer); a progress window that cannot open reports
// error 1 and writes nothing; Stop! ends the file with the trailer that
// says so, and a message tells how many records the file holds, and where.
void ExportToText(ResultSet& query, Progress& progress, const QString& path,
                  const ReportClock& clock = LocalReportStamp);

}  // namespace mavora
