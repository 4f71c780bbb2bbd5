#include "import/ImportCommands.h"

#include "commands/CommandBoundary.h"
#include "commands/CommandRegistry.h"
#include "commands/MainWindowHost.h"
#include "commands/MainWindowParts.h"
#include "lending/MovFlag.h"
#include "search/prog_f.h"
#include "shared/Progress.h"

namespace mavora {
namespace {

// The rule of "&Nový...": an import adds discs as a scan does, so it is off
// exactly when adding a disc is, while the grid shows rows that are no
// records.
bool ShowsRecords(MainWindowHost& host)
{
    return !(host.Query1().IsOpen() && host.Query1().IsReadOnly());
}

void Import1Click(MainWindowHost& host)
{
    const ImportWindows& windows = host.Parts().Get<ImportWindows>();
    if (!windows.chooseFile) {
        return;
    }
    const QString file = windows.chooseFile();
    if (!file.isEmpty()) {
        // A failure while storing ends here; the grid is renewed all the
        // same, as the volumes stored before it stay.
        RunCommand([&] {
            ResultSet& query = host.Query1();
            if (query.IsOpen() && query.Modified()) {
                query.Post();
            }
            ImportFileIntoCatalogue(host.Window(), query, host.Schema(), host.Parts().Find<Progress>(), file,
                                    windows.askMovieFlags, LocalToday(), windows.askDateOrder);
        });
    }
    host.FormActivate();
}

void MakeImportWindows(MainWindowHost& host)
{
    MainWindowParts& parts = host.Parts();
    ImportWindows& windows = parts.Get<ImportWindows>();
    windows.chooseFile = [&host] { return RunImportFileDialog(host.Window()); };
    windows.askDateOrder = [&host](const DateOrderQuestion& question) {
        return RunDateOrderDialog(host.Window(), question);
    };
    if (TMovFlagF* dialog = parts.Find<TMovFlagF>()) {
        ProgressWindow* progress = parts.Find<ProgressWindow>();
        windows.askMovieFlags = [dialog, progress](const QString& volumeName) -> std::optional<std::string> {
            // The progress window stays on top of every window: it steps
            // aside while the question is open, or it would cover it.
            TProgF* shown = progress != nullptr ? progress->Window() : nullptr;
            if (shown != nullptr) {
                shown->hide();
            }
            struct ShowAgain {
                TProgF* window;
                ~ShowAgain()
                {
                    if (window != nullptr) {
                        window->show();
                    }
                }
            } showAgain{shown};
            const QString message = QString::fromUtf8("Importovaný disk „%1“ bol rozpoznaný ako filmový.\r"
                                                      "Stlačením \"Ok\" potvrďte správnosť údajov.")
                                        .arg(volumeName);
            if (dialog->Execute(message, QStringLiteral("Ok"), QStringLiteral("Storno"), true, true) != 1) {
                return std::nullopt;
            }
            return dialog->BuildFlagString();
        };
    }
}

}  // namespace

void RegisterImportCommands(CommandRegistry& registry)
{
    registry.Add({"Import1", MainMenu::Database, 45, QStringLiteral("&Import..."), {}, false, ShowsRecords,
                  Import1Click});
    registry.AddWindows(MakeImportWindows);
}

}  // namespace mavora
