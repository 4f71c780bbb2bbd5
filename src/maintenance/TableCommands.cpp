#include "maintenance/TableCommands.h"

#include <QApplication>

#include "commands/MainWindowHost.h"
#include "commands/MainWindowParts.h"
#include "maintenance/CataloguePack.h"
#include "maintenance/Renumber.h"
#include "maintenance/SchemaUpgrade.h"
#include "maintenance/TableComponent.h"
#include "shared/BusyCursor.h"
#include "shared/Libr.h"
#include "shared/ProgramInfo.h"
#include "shared/Prompts.h"

namespace mavora {
namespace {

constexpr uint32_t kErrorPack = 8;
constexpr uint32_t kErrorUpgrade = 22;

// The message board of the program for the upgrades.
class ProgramBoard : public UpgradeBoard {
public:
    void ShowBoard() override { mavora::ShowBoard(); }
    void SetBoardText(const std::string& utf8) override { mavora::SetBoardText(QString::fromStdString(utf8)); }
    void Delay(int ms) override { mavora::Delay(ms); }
    void HideBoard() override { mavora::HideBoard(); }
};

}  // namespace

void PackTable(MainWindowHost& form, ResultSet& query) {
    try {
        PackCatalogue(form.Parts().Get<TableComponent>(), query);
        form.SetupGrid();
        form.Databza1Click();
        form.Prvok1Click();
    } catch (const std::exception&) {
        ReportError(kErrorPack);
        // The old table or the packed one is whole: show it again.
        form.FormActivate();
    }
}

void RenumberCatalogue(MainWindowHost& form) {
    const Prompts::Answer answer = Prompts::Current().Question(
        form.Window(), QStringLiteral("Upozornenie"), QStringLiteral("Prajete si reindexovať databázu?"), Prompts::Icon::Question);
    if (answer != Prompts::Answer::Yes) return;
    ResultSet& query = form.Query1();
    if (!query.IsOpen()) return;
    RenumberResultSet(query);
}

void UpgradeCatalogueCommand(MainWindowHost& form, int level) {
    const Prompts::Answer answer = Prompts::Current().Question(
        form.Window(), QString(), QStringLiteral("DB: UpdateDB%1 ?").arg(level), Prompts::Icon::Question);
    if (answer != Prompts::Answer::Yes) return;
    ResultSet& query = form.Query1();
    ProgramBoard board;
    {
        BusyCursor busy;
        try {
            // What is being typed into the selected record is kept.
            if (query.IsOpen() && query.Modified()) query.Post();
            query.Close();
            if (UpgradeCatalogue(ProgramFolder(), level, form.Parts().Get<TableComponent>(), board) == UpgradeOutcome::AlreadyDone) {
                Prompts::Current().Message(form.Window(), QString(), QString::fromStdString(AlreadyUpgradedText(level)),
                                           Prompts::Icon::Information);
            }
        } catch (const std::exception&) {
            board.HideBoard();
            ReportError(kErrorUpgrade);
        }
    }
    // The catalogue is opened anew: the grid, the flags and the menus follow
    // the table as it is now, and no edit can reach a file that was replaced.
    query.Close();
    form.FormActivate();
    if (level == 3 && query.IsOpen() && query.RecordCount() > 0) query.MoveTo(query.RecordCount());
}

}  // namespace mavora
