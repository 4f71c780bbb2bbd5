/*
 * Wires the lending dialog, the lent-media list and the movie-flags dialog into the main window.
 * MakeLendingWindows creates the three dialogs owned by the main window's parts and hands the
 * movie-flags dialog the catalogue. ConnectLendingWindows fills LendingWindows with lambdas
 * holding references to the dialogs. RegisterLendingCommands adds the two menu items with their
 * enabling tests and hooks the list into catalogue opening and the first show.
 */
#include "lending/LendingCommands.h"

#include <memory>

#include "commands/CommandBoundary.h"
#include "commands/CommandRegistry.h"
#include "commands/MainWindowHost.h"
#include "commands/MainWindowParts.h"
#include "lending/MovFlag.h"
#include "lending/pozic_f.h"
#include "lending/poziclist_f.h"
#include "shared/Progress.h"

namespace mavora {
namespace {

LendingWindows& Windows(MainWindowHost& host)
{
    return host.Parts().Get<LendingWindows>();
}

void Poian1Click(MainWindowHost& host)
{
    RunCommand(Windows(host).lendOrReturn);
    host.FormActivate();
    // The lent mark follows the change at once.
    host.DBGrid1ColEnter();
}

void Vpispoianch1Click(MainWindowHost& host)
{
    RunCommand(Windows(host).showLentList);
    host.FormActivate();
}

void MakeLendingWindows(MainWindowHost& host)
{
    MainWindowParts& parts = host.Parts();
    TPozicListF& pozicListF = parts.Own(std::make_unique<TPozicListF>(host.Window()));
    TPozicF& pozicF = parts.Own(std::make_unique<TPozicF>(host.Window()));
    TMovFlagF& movFlagF = parts.Own(std::make_unique<TMovFlagF>(host.Window()));
    movFlagF.SetCatalogue(&host.Query1(), &host.Schema());
    ConnectLendingWindows(host, host.Query1(), pozicListF, pozicF, movFlagF, parts.Find<Progress>());
}

}  // namespace

void ConnectLendingWindows(MainWindowHost& host, ResultSet& query, TPozicListF& pozicListF, TPozicF& pozicF,
                           TMovFlagF& movFlagF, Progress* progress)
{
    SchemaFlags& schema = host.Schema();
    LendingWindows& windows = Windows(host);
    pozicListF.SetCatalogue(&query, &schema);
    pozicListF.SetProgress(progress);
    // These lambdas hold references, so pozicListF and pozicF must outlive the LendingWindows
    // entries.
    windows.rebuildLentList = [&pozicListF] { return pozicListF.RebuildLentList(); };
    windows.startupLentDisplay = [&pozicListF] { pozicListF.StartupStep(); };
    windows.lentListVisible = [&pozicListF] { return pozicListF.isVisible(); };
    windows.showLentList = [&pozicListF] { pozicListF.Vpispoianch1Click(); };
    pozicF.SetCatalogue(&query, &schema);
    // The lending dialog rebuilds the list through this callback after a lending, without knowing
    // TPozicListF.
    pozicF.SetLentListRebuild([&pozicListF] { return pozicListF.RebuildLentList(); });
    windows.lendOrReturn = [&pozicF] { pozicF.Poian1Click(); };
    host.Parts().Put<TMovFlagF>(&movFlagF);
}

void RegisterLendingCommands(CommandRegistry& registry)
{
    registry.Add({"Poian1", MainMenu::Item, 70, QStringLiteral("Požičaný..."), QKeySequence(Qt::CTRL | Qt::Key_U), false,
                  [](MainWindowHost& host) {
                      // The rows of a command that are not records cannot be lent.
                      return host.Schema().HasLending && !(host.Query1().IsOpen() && host.Query1().IsReadOnly());
                  },
                  Poian1Click});
    registry.Add({"Vpispoianch1", MainMenu::Item, 80, QStringLiteral("Výpis požičaných..."),
                  QKeySequence(Qt::CTRL | Qt::Key_W), false,
                  [](MainWindowHost& host) {
                      const LendingWindows& windows = Windows(host);
                      // A missing callback counts as not visible, so the item is disabled only
                      // while the list window is shown.
                      return !(windows.lentListVisible && windows.lentListVisible());
                  },
                  Vpispoianch1Click});
    registry.AddWindows(MakeLendingWindows);
    registry.OnCatalogueOpened([](MainWindowHost& host) {
        const LendingWindows& windows = Windows(host);
        // Without the rebuild callback HasLentMedia becomes false; otherwise it takes whether any
        // disc is lent.
        host.Schema().HasLentMedia = windows.rebuildLentList ? windows.rebuildLentList() : false;
    });
    registry.OnFirstShow([](MainWindowHost& host) {
        // The start-up display runs only when the list has been connected.
        if (const LendingWindows& windows = Windows(host); windows.startupLentDisplay) {
            windows.startupLentDisplay();
        }
    });
}

}  // namespace mavora
