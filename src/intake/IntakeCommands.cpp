/*
 * Registers the main window's three disc commands and builds the new-disc and edit dialogs they
 * open. MakeIntakeWindows gives both dialogs the main query and schema. It then stores closures
 * over the dialogs in the shared IntakeWindows part, which the command handlers and the
 * mount-change hook call. Until it has run, those closures are empty and the handlers skip them.
 */
#include "intake/IntakeCommands.h"

#include <memory>

#include "commands/CommandEnabling.h"
#include "commands/CommandRegistry.h"
#include "commands/MainWindowHost.h"
#include "commands/MainWindowParts.h"
#include "intake/novy_f.h"
#include "intake/uprav_f.h"
#include "lending/MovFlag.h"

namespace mavora {
namespace {

void Nov1Click(MainWindowHost& host)
{
    if (const IntakeWindows& windows = host.Parts().Get<IntakeWindows>(); windows.showNewDisc) {
        windows.showNewDisc();
    }
    ResultSet& query = host.Query1();
    // After a failure the new-disc dialog can leave a filled record pending, and it is posted here
    // rather than left in the query.
    if (query.IsOpen() && query.Modified()) {
        query.Post();
    }
    host.FormActivate();
}

void Uprav1Click(MainWindowHost& host)
{
    if (const IntakeWindows& windows = host.Parts().Get<IntakeWindows>(); windows.editSelectedDisc) {
        windows.editSelectedDisc();
    }
    host.FormActivate();
}

void Vyma1Click(MainWindowHost& host)
{
    DeleteSelectedDisc(host);
    host.FormActivate();
}

void MakeIntakeWindows(MainWindowHost& host)
{
    MainWindowParts& parts = host.Parts();
    // Parts owns both dialogs, so the references captured by the closures stay valid as long as
    // the parts do.
    TNovyF& novyF = parts.Own(std::make_unique<TNovyF>(host.Window()));
    novyF.SetCatalogue(&host.Query1(), &host.Schema());
    novyF.SetMovieFlagsDialog(parts.Find<TMovFlagF>());
    TUpravF& upravF = parts.Own(std::make_unique<TUpravF>(host.Window()));
    upravF.SetCatalogue(&host.Query1(), &host.Schema());
    upravF.SetMovieFlagsDialog(parts.Find<TMovFlagF>());
    IntakeWindows& windows = parts.Get<IntakeWindows>();
    windows.showNewDisc = [&novyF] { novyF.exec(); };
    windows.refreshNewDiscAreas = [&novyF] { novyF.RefreshAreas(); };
    windows.editSelectedDisc = [&upravF] { upravF.EditSelectedDisc(); };
}

}  // namespace

void RegisterIntakeCommands(CommandRegistry& registry)
{
    registry.Add({"Nov1", MainMenu::Item, 10, QStringLiteral("&Nový..."), QKeySequence(Qt::CTRL | Qt::Key_N), false,
                  ShowsRecords, Nov1Click});
    registry.Add({"Uprav1", MainMenu::Item, 20, QStringLiteral("&Uprav..."), QKeySequence(Qt::CTRL | Qt::Key_E),
                  false, HasChangeableRecords, Uprav1Click});
    registry.Add({"Vyma1", MainMenu::Item, 30, QStringLiteral("&Vymaž"), QKeySequence(Qt::CTRL | Qt::Key_D), false,
                  HasChangeableRecords, Vyma1Click});
    registry.AddWindows(MakeIntakeWindows);
    // A change of mounts refills the new-disc dialog's area chooser, so it lists the current
    // volumes.
    registry.OnMountsChanged([](MainWindowHost& host) {
        if (const IntakeWindows& windows = host.Parts().Get<IntakeWindows>(); windows.refreshNewDiscAreas) {
            windows.refreshNewDiscAreas();
        }
    });
}

}  // namespace mavora
