/*
 * Registers the two search entries of the main menu and a window factory. MakeSearchWindows makes
 * the progress window, the search dialog and the results window as parts owned by MainWindowParts,
 * and publishes the progress window as the Progress part. It stores two closures in SearchWindows
 * that capture those parts by reference. A command finds its closure at the moment it runs, so the
 * factory must have run before either command is used.
 */
#include "search/SearchCommands.h"

#include <memory>

#include "commands/CommandBoundary.h"
#include "commands/CommandRegistry.h"
#include "commands/MainWindowHost.h"
#include "commands/MainWindowParts.h"
#include "lending/MovFlag.h"
#include "search/MovieSearchWindow.h"
#include "search/SearchCommand.h"
#include "search/hladaj_f.h"
#include "search/prog_f.h"
#include "search/vysledkyhladania_f.h"

namespace mavora {
namespace {

void MakeSearchWindows(MainWindowHost& host)
{
    MainWindowParts& parts = host.Parts();
    ProgressWindow& progress = parts.Own(std::make_unique<ProgressWindow>(host.Query1(), host.Window()));
    parts.Put<Progress>(&progress);
    THladajF& hladajF = parts.Own(std::make_unique<THladajF>(host.Window()));
    hladajF.SetSchema(&host.Schema());
    TVysledkyHladaniaF& results = parts.Own(std::make_unique<TVysledkyHladaniaF>(host.Window()));
    SearchWindows& windows = parts.Get<SearchWindows>();
    // The references captured here stay valid only as long as MainWindowParts owns these windows.
    windows.search = [&hladajF, &results, &progress, &host] { Hada1Click(hladajF, results, host.Query1(), progress); };
    // The movie-flags dialog is the lending's, made after these windows.
    windows.movieSearch = [&host, &progress] {
        Hadapecilne1Click({host.Parts().Find<TMovFlagF>(), &host.Query1(), &host.Schema(), &progress, host.Window(), {}});
    };
}

}  // namespace

void RegisterSearchCommands(CommandRegistry& registry)
{
    // Ctrl+F is enabled only while Query1 is open and has at least one record.
    registry.Add({"Hada1", MainMenu::Item, 40, QStringLiteral("&Hľadaj..."), QKeySequence(Qt::CTRL | Qt::Key_F), false,
                  [](MainWindowHost& host) { return host.Query1().IsOpen() && host.Query1().RecordCount() > 0; },
                  [](MainWindowHost& host) {
                      RunCommand(host.Parts().Get<SearchWindows>().search);
                      // After the closure, FormActivate is called on the host even when the search
                      // failed or was cancelled.
                      host.FormActivate();
                  }});
    registry.Add({"Hadapecilne1", MainMenu::Item, 50, QStringLiteral("Hľ&adaj špeciálne (filmy)..."),
                  QKeySequence(Qt::CTRL | Qt::Key_G), false,
                  [](MainWindowHost& host) { return host.Schema().HasMovieFlags; },
                  [](MainWindowHost& host) {
                      RunCommand(host.Parts().Get<SearchWindows>().movieSearch);
                      host.FormActivate();
                  }});
    // The registry receives the factory and runs it itself, so no windows are made here.
    registry.AddWindows(MakeSearchWindows);
}

}  // namespace mavora
