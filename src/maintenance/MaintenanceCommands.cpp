#include "maintenance/MaintenanceCommands.h"

#include <QScreen>
#include <QWidget>
#include <memory>
#include <stdexcept>

#include "commands/CommandBoundary.h"
#include "commands/CommandRegistry.h"
#include "commands/MainWindowHost.h"
#include "commands/MainWindowParts.h"
#include "maintenance/ExportToText.h"
#include "maintenance/TableCommands.h"
#include "maintenance/sql_f.h"
#include "maintenance/statistics_f.h"
#include "shared/Progress.h"

namespace mavora {
namespace {

bool HasRecords(MainWindowHost& host)
{
    return host.Query1().IsOpen() && host.Query1().RecordCount() > 0;
}

// The SQL dialog is offered only while the main window lies at the top of
// its screen.
bool SqlAllowed(MainWindowHost& host)
{
    const QWidget* window = host.Window();
    const QScreen* display = window->screen();
    const int screenTop = display != nullptr ? display->geometry().top() : 0;
    return HasRecords(host) && window->y() - screenTop < 30;
}

// The rows of a command that are not records cannot be renumbered.
bool ShowsRecords(MainWindowHost& host)
{
    return !(host.Query1().IsOpen() && host.Query1().IsReadOnly());
}

MaintenanceWindows& Windows(MainWindowHost& host)
{
    return host.Parts().Get<MaintenanceWindows>();
}

void SQLprkaz1Click(MainWindowHost& host)
{
    if (const MaintenanceWindows& windows = Windows(host); windows.runSqlCommand) {
        windows.runSqlCommand();
    }
    // Only the enabling and the position are renewed: a command that failed
    // leaves Query1 closed and the grid empty until Refresh opens the whole
    // catalogue.
    host.Databza1Click();
    host.Prvok1Click();
    host.DBGrid1ColEnter();
}

void Export1Click(MainWindowHost& host)
{
    RunCommand(Windows(host).exportToText);
    host.FormActivate();
}

void tatistika1Click(MainWindowHost& host)
{
    RunCommand(Windows(host).showStatistics);
    host.FormActivate();
}

// The handler of the upgrade to level.
CommandRegistry::Hook Upgrade(int level)
{
    return [level](MainWindowHost& host) {
        UpgradeCatalogueCommand(host, level);
        host.FormActivate();
    };
}

void MakeMaintenanceWindows(MainWindowHost& host)
{
    MainWindowParts& parts = host.Parts();
    Progress* progress = parts.Find<Progress>();
    if (progress == nullptr) {
        throw std::logic_error("the walks' progress window is made before the maintenance windows");
    }
    TSQLF& sqlF = parts.Own(std::make_unique<TSQLF>(host.Window()));
    TStatisticsF& statisticsF = parts.Own(std::make_unique<TStatisticsF>(host.Query1(), *progress, host.Window()));
    MaintenanceWindows& windows = parts.Get<MaintenanceWindows>();
    windows.runSqlCommand = [&sqlF, &host, progress] {
        RunSqlCommandDialog(sqlF, host.Query1(), *progress, [&host] {
            host.SetupGrid();
            host.FormResize();
        });
    };
    windows.exportToText = [&host, progress] { ExportWithSaveDialog(host.Window(), host.Query1(), *progress); };
    windows.showStatistics = [&statisticsF] { statisticsF.exec(); };
}

}  // namespace

void RegisterMaintenanceCommands(CommandRegistry& registry)
{
    registry.Add({"SQLprkaz1", MainMenu::Database, 20, QStringLiteral("&SQL príkaz..."),
                  QKeySequence(Qt::CTRL | Qt::Key_Q), false, SqlAllowed, SQLprkaz1Click});
    // Ctrl+Y belongs to the "&Databáza" title first, which takes the key:
    // it only renews the enabling, and renumbering is reached by the menu.
    registry.Add({"Reindexcia1", MainMenu::Database, 30, QStringLiteral("&Reindexácia..."),
                  QKeySequence(Qt::CTRL | Qt::Key_Y), true, ShowsRecords,
                  [](MainWindowHost& host) { RenumberCatalogue(host); }});
    registry.Add({"Export1", MainMenu::Database, 40, QStringLiteral("&Export..."), QKeySequence(Qt::CTRL | Qt::Key_X),
                  false, HasRecords, Export1Click});
    registry.Add({"tatistika1", MainMenu::Database, 50, QStringLiteral("Štatistika..."),
                  QKeySequence(Qt::CTRL | Qt::Key_T), false, HasRecords, tatistika1Click});

    registry.Add({"UPDATEDBInsertdateofinsrecord1", MainMenu::Service, 10,
                  QStringLiteral("UPDATE DB: Insert date_of_ins_record_"), {}, false, {}, Upgrade(1)});
    registry.Add({"UPDATEDB2", MainMenu::Service, 20, QStringLiteral("UPDATE DB: Pozicane"), {}, false, {}, Upgrade(2)});
    registry.Add({"UPDATEDBFlagsmovies1", MainMenu::Service, 30, QStringLiteral("UPDATE DB: Flags_movies_"), {}, false,
                  {}, Upgrade(3)});
    registry.Add({"UPDATEDBalterFlagmoviesinsertINEF1", MainMenu::Service, 40,
                  QStringLiteral("UPDATE DB: alter Flag_movies insert INE_F"), {}, false, {}, Upgrade(4)});

    registry.AddWindows(MakeMaintenanceWindows);
}

}  // namespace mavora
