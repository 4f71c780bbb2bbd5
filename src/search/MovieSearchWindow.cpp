/*
 * Runs the movie export command. It asks for the genres and opens progress, using a silent one
 * when the context gives none. It then collects the rows, asks for the file and writes it, closes
 * progress and reports any failure. The save dialog is offered even after the user stops the walk,
 * with the rows gathered so far.
 */
#include "search/MovieSearchWindow.h"

#include <QFile>
#include <QStringList>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "lending/MovFlag.h"
#include "catalogue/QuietProgress.h"
#include "search/MovieSearch.h"
#include "shared/Libr.h"
#include "shared/ProgramInfo.h"
#include "shared/Prompts.h"

namespace mavora {
namespace {

constexpr uint32_t kErrorNoProgress = 1;
constexpr uint32_t kErrorMovieCsv = 27;

// SaveDialog2 of the main window.
QString AskCsvFile(QWidget* owner) {
    return Prompts::Current().SaveFile(
        owner, QStringLiteral("Export zoznamu filmov do CSV"), QString::fromStdString(ProgramFolder().string()),
        {QStringLiteral("Comma separated values (*.csv)"), QStringLiteral("Všetky súbory (*.*)")},
        QStringLiteral("csv"));
}

}  // namespace

void Hadapecilne1Click(const MovieSearchContext& context) {
    TMovFlagF& dialog = *context.movFlagF;
    if (dialog.Execute(QStringLiteral("Zvoľte si prosím príznaky, podľa ktorých sa bude hľdať"),
                       QStringLiteral("Hľadaj"), QStringLiteral("Storno"), true, true) != 1)
        return;
    const MovieGenres wanted = dialog.Genres();

    // The banner and the header are the first two lines, before any disc row.
    std::vector<std::string> lines{MovieCsvBanner(context.today ? context.today() : LocalToday()),
                                   MovieCsvHeader()};
    QuietProgress quiet;
    Progress& progress = context.progress ? *context.progress : quiet;
    if (!progress.BeginProgress(context.query->RecordCount(), true, true)) {
        ReportError(kErrorNoProgress);
        return;
    }
    bool failed = false;
    try {
        CollectMovieRows(*context.query, *context.flags, wanted, progress, lines);
        const QString file = AskCsvFile(context.owner);
        // An empty name means the save dialog was cancelled: nothing is written and no error is
        // shown. encodeName gives the path in the local 8-bit file name encoding.
        if (!file.isEmpty()) WriteMovieCsv(QFile::encodeName(file).toStdString(), lines);
    } catch (const std::exception&) {
        failed = true;
    }
    lines.clear();
    try {
        progress.EndProgress();
    } catch (const std::exception&) {
        // The display is gone either way; the command's own result counts.
    }
    // The error is reported only after EndProgress, so the message never appears under an open
    // progress display.
    if (failed) ReportError(kErrorMovieCsv);
}

}  // namespace mavora
