/*
 * Registers the comparison's two main-window commands, makes their windows once and refreshes the
 * comparison window when mounts change. The windows need the walks' Progress part to exist already
 * and are handed to the main window's parts, which own them. CompareWindows then holds lambdas
 * bound to those windows, and the commands reach the windows only through it.
 */
#include "compare/CompareCommands.h"

#include <memory>
#include <stdexcept>

#include "commands/CommandEnabling.h"
#include "commands/CommandRegistry.h"
#include "commands/MainWindowHost.h"
#include "commands/MainWindowParts.h"
#include "compare/duplicity_f.h"
#include "compare/porovnaj_f.h"
#include "shared/Progress.h"

namespace mavora {
namespace {

void Porovnaj1Click(MainWindowHost& host)
{
    // Get makes an empty CompareWindows when none exists, so without windows the command only
    // renews the main window.
    if (const CompareWindows& windows = host.Parts().Get<CompareWindows>(); windows.compareSelectedDisc) {
        windows.compareSelectedDisc();
    }
    host.FormActivate();
    // Redisplays the selected record, whose file list a stored comparison may have replaced.
    host.DBGrid1ColEnter();
}

void Duplicity1Click(MainWindowHost& host)
{
    if (const CompareWindows& windows = host.Parts().Get<CompareWindows>(); windows.showDuplicates) {
        windows.showDuplicates();
    }
    host.FormActivate();
}

void MakeCompareWindows(MainWindowHost& host)
{
    MainWindowParts& parts = host.Parts();
    // Find rather than Get, so a missing progress window is reported instead of being made anew.
    Progress* progress = parts.Find<Progress>();
    if (progress == nullptr) {
        throw std::logic_error("the walks' progress window is made before the comparison's windows");
    }
    TPorovnajF& porovnajF = parts.Own(std::make_unique<TPorovnajF>(host.Query1(), *progress, host.Window()));
    TDuplicityF& duplicityF = parts.Own(std::make_unique<TDuplicityF>(
        host.Query1(), *progress,
        [&host](ResultSet::Bookmark bookmark) {
            // The grid follows a chosen duplicate only while Query1 is open and the bookmark still
            // resolves.
            if (host.Query1().IsOpen() && host.Query1().GotoBookmark(bookmark)) {
                host.DBGrid1ColEnter();
            }
        },
        host.Window()));
    CompareWindows& windows = parts.Get<CompareWindows>();
    // The lambdas hold references to the windows the parts own.
    windows.compareSelectedDisc = [&porovnajF] { return porovnajF.CompareSelectedDisc(); };
    windows.showDuplicates = [&duplicityF] { duplicityF.exec(); };
}

}  // namespace

void RegisterCompareCommands(CommandRegistry& registry)
{
    registry.Add({"Porovnaj1", MainMenu::Item, 62, QStringLiteral("Porovnaj s diskom..."), {}, false,
                  HasChangeableRecords, Porovnaj1Click});
    registry.Add({"Duplicity1", MainMenu::Database, 55, QStringLiteral("Duplicity..."), {}, false, HasRecords,
                  Duplicity1Click});
    registry.AddWindows(MakeCompareWindows);
    registry.OnMountsChanged([](MainWindowHost& host) {
        // Find, not Get, so a mount change never makes the window.
        if (TPorovnajF* porovnajF = host.Parts().Find<TPorovnajF>()) {
            porovnajF->RefreshAreas();
        }
    });
}

}  // namespace mavora
