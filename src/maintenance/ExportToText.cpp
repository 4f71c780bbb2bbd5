#include "maintenance/ExportToText.h"

#include "maintenance/TextExport.h"
#include "shared/Libr.h"
#include "shared/ProgramInfo.h"
#include "shared/Prompts.h"

namespace mavora {
namespace {

constexpr uint32_t kErrorProgress = 1;
constexpr uint32_t kErrorExport = 12;

}  // namespace

QString RunSaveDialog1(QWidget* owner) {
    // The program's folder is set before every run, as the user may have
    // wandered elsewhere in the previous one.
    return Prompts::Current().SaveFile(owner, QStringLiteral("Exportovať databázu do súboru"),
                                       QString::fromStdString(ProgramFolder().string()),
                                       {QStringLiteral("Text (*.txt)"), QStringLiteral("Bez prípony (*.*)")},
                                       QStringLiteral("txt"));
}

void ExportWithSaveDialog(QWidget* owner, ResultSet& query, Progress& progress) {
    const QString path = RunSaveDialog1(owner);
    if (!path.isEmpty()) ExportToText(query, progress, path);
}

void ExportToText(ResultSet& query, Progress& progress, const QString& path, const ReportClock& clock) {
    const WalkResult result = ExportCatalogueToText(query, path.toStdString(), progress, clock);
    if (result.outcome == WalkOutcome::NoProgress) ReportError(kErrorProgress);
    if (result.outcome == WalkOutcome::Failed) ReportError(kErrorExport);
    if (result.outcome == WalkOutcome::Stopped) {
        // A file that holds part of the catalogue must not pass for all of it.
        Prompts::Current().Message(ApplicationMainWindow(), QStringLiteral("Info"),
                                   QString::fromUtf8("Export bol zastavený.\nZapísané záznamy: %1 z %2.\nSúbor: %3")
                                       .arg(result.records)
                                       .arg(query.IsOpen() ? query.RecordCount() : result.records)
                                       .arg(path),
                                   Prompts::Icon::Information);
    }
}

}  // namespace mavora
