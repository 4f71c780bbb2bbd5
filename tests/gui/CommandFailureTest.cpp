// A command of the main window that fails, started as the menu starts it (its
// QAction triggered, or the grid's selection for a move): the failure is shown
// there, with the command's error number or the general handler's text, it
// does not come out of Qt's code, and the window goes on working.
#include <gtest/gtest.h>

#include <QTableView>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "CatalogueFixture.h"
#include "MainWindowHarness.h"
#include "NoFileGrows.h"
#include "intake/IntakeCommands.h"
#include "intake/uprav_f.h"

namespace mavora::test {
namespace {

constexpr int kDiscs = 300;
constexpr int kLeft = 260;
constexpr std::uintmax_t kHeaderLength = 32 + 11 * 32 + 1;

class CommandFailureTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder.CreateCatalogue();
        m_folder.AddNumberedDiscs(kDiscs);
        m_harness = std::make_unique<MainWindowHarness>();
        m_harness->Start();
        ASSERT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
        m_dbf = m_folder.ReadFile("main.dbf");
    }

    // Another program cuts the table behind the open catalogue: the records
    // past the cut can no longer be read.
    void CutTheTable()
    {
        const std::uintmax_t recordLength = (m_dbf.size() - 1 - kHeaderLength) / kDiscs;
        std::filesystem::resize_file(m_folder.Folder() / "main.dbf", kHeaderLength + kLeft * recordLength);
    }
    void RestoreTheTable() { m_folder.WriteFile("main.dbf", m_dbf); }

    // A new disc waits in Query1 to be stored.
    void LeaveANewDiscPending()
    {
        m_harness->Query().Insert();
        m_harness->Query().SetInteger(kPORADIE, kDiscs + 1);
        m_harness->Query().SetText(kNAZOV_CD, "NOVY");
    }
    std::uintmax_t SmallestFile() const
    {
        return std::min(std::filesystem::file_size(m_folder.Folder() / "main.dbf"),
                        std::filesystem::file_size(m_folder.Folder() / "main.dbt"));
    }

    // The window still works: Refresh reads the whole catalogue again with
    // nothing to report, and a record can be selected in the grid.
    void ExpectTheWindowWorks(int records)
    {
        auto* grid = m_harness->Find<QTableView>("DBGrid1");
        const auto shown = m_harness->Prompts().ShownPrompts().size();
        m_harness->Action("Refresh1")->trigger();
        EXPECT_EQ(m_harness->Prompts().ShownPrompts().size(), shown);
        ASSERT_TRUE(m_harness->Query().IsOpen());
        EXPECT_EQ(m_harness->Query().RecordCount(), records);
        EXPECT_EQ(grid->model()->rowCount(), records);
        grid->setCurrentIndex(grid->model()->index(9, 1));
        EXPECT_EQ(m_harness->Query().Position(), 10);
        EXPECT_TRUE(m_harness->Form().isVisible());
    }

    void ExpectShown(const QString& text, Prompts::Icon icon)
    {
        const auto& prompts = m_harness->Prompts();
        EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
        ASSERT_FALSE(prompts.ShownPrompts().empty());
        EXPECT_TRUE(prompts.ShownPrompts().back().text.contains(text)) << prompts.ShownPrompts().back().text.toStdString();
        EXPECT_EQ(prompts.ShownPrompts().back().icon, icon);
        EXPECT_EQ(prompts.ShownPrompts().back().owner, &m_harness->Form());
    }

    ProgramFolderFixture m_folder;
    std::unique_ptr<MainWindowHarness> m_harness;
    std::string m_dbf;
};

const QString kBeyondTheEnd = QStringLiteral("leží za koncom tabuľky");

TEST_F(CommandFailureTest, RefreshOfACatalogueGoneReportsError6AndTheSecondOpensFailure)
{
    const std::filesystem::path aside = m_folder.Folder() / "aside";
    std::filesystem::create_directory(aside);
    for (const char* file : {"main.dbf", "main.dbt"}) {
        std::filesystem::rename(m_folder.Folder() / file, aside / file);
    }
    m_harness->Prompts().ExpectMessage(QStringLiteral("Chyba č. 6")).ExpectMessage(QStringLiteral("tabuľka neexistuje"));
    m_harness->Action("Refresh1")->trigger();
    ExpectShown(QStringLiteral("tabuľka neexistuje"), Prompts::Icon::Critical);
    EXPECT_FALSE(m_harness->Query().IsOpen());
    EXPECT_FALSE(m_harness->Action("Uprav1")->isEnabled());

    for (const char* file : {"main.dbf", "main.dbt"}) {
        std::filesystem::rename(aside / file, m_folder.Folder() / file);
    }
    ExpectTheWindowWorks(kDiscs);
}

TEST_F(CommandFailureTest, JumpToPastACutShowsTheFailure)
{
    CutTheTable();
    m_harness->Prompts().ExpectInput(QStringLiteral("poradové číslo: "), QStringLiteral("290")).ExpectMessage(kBeyondTheEnd);
    m_harness->Action("Skona1")->trigger();
    ExpectShown(kBeyondTheEnd, Prompts::Icon::Critical);

    RestoreTheTable();
    m_harness->Prompts().ExpectInput(QStringLiteral("poradové číslo: "), QStringLiteral("290"));
    m_harness->Action("Skona1")->trigger();
    EXPECT_EQ(m_harness->Query().Position(), 290);
    ExpectTheWindowWorks(kDiscs);
}

// Moving in the grid stores the disc pending in the record left; when that
// fails, the grid goes back to the pending disc, which stays for a later try.
TEST_F(CommandFailureTest, MovingTheGridWhenThePendingDiscCannotBeStoredStaysOnIt)
{
    auto* grid = m_harness->Find<QTableView>("DBGrid1");
    LeaveANewDiscPending();
    const int pendingRow = grid->currentIndex().row();
    ASSERT_EQ(pendingRow, kDiscs);
    m_harness->Prompts().ExpectMessage(QStringLiteral("main.dbf"));
    {
        NoFileGrows full(SmallestFile());
        grid->setCurrentIndex(grid->model()->index(4, 1));
    }
    ExpectShown(QStringLiteral("main.dbf"), Prompts::Icon::Critical);
    EXPECT_EQ(m_harness->Query().State(), ResultSetState::Insert);
    EXPECT_EQ(m_harness->Query().GetText(kNAZOV_CD), "NOVY");
    EXPECT_EQ(grid->currentIndex().row(), pendingRow);

    grid->setCurrentIndex(grid->model()->index(4, 1));
    EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
    EXPECT_EQ(m_harness->Query().State(), ResultSetState::Browse);
    ExpectTheWindowWorks(kDiscs + 1);
}

TEST_F(CommandFailureTest, RenumberingPastACutShowsTheFailure)
{
    CutTheTable();
    m_harness->Prompts()
        .ExpectQuestion(QStringLiteral("Prajete si reindexovať databázu?"), Prompts::Answer::Yes)
        .ExpectMessage(kBeyondTheEnd);
    m_harness->Action("Reindexcia1")->trigger();
    ExpectShown(kBeyondTheEnd, Prompts::Icon::Critical);

    RestoreTheTable();
    ExpectTheWindowWorks(kDiscs);
}

// The new disc the dialog left pending cannot be stored: the failure is
// shown, the disc stays pending, and the next "&Nový..." stores it once
// there is room again.
TEST_F(CommandFailureTest, NewDiscThatCannotBePostedShowsTheFailureAndStaysPending)
{
    TMavoraForm& form = m_harness->Form();
    form.Parts().Get<IntakeWindows>().showNewDisc = [this] { LeaveANewDiscPending(); };
    m_harness->Prompts().ExpectMessage(QStringLiteral("main.dbf"));
    {
        NoFileGrows full(SmallestFile());
        m_harness->Action("Nov1")->trigger();
    }
    ExpectShown(QStringLiteral("main.dbf"), Prompts::Icon::Critical);
    EXPECT_EQ(m_harness->Query().State(), ResultSetState::Insert);

    form.Parts().Get<IntakeWindows>().showNewDisc = [] {};
    m_harness->Action("Nov1")->trigger();
    EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
    EXPECT_EQ(m_harness->Query().State(), ResultSetState::Browse);
    ExpectTheWindowWorks(kDiscs + 1);
}

// Edit and delete have numbers of their own: a pending disc that cannot be
// stored before them is reported with the command's number.
TEST_F(CommandFailureTest, EditAndDeleteReportTheirNumbers)
{
    struct Case {
        const char* item;
        QString number;
    };
    TMavoraForm& form = m_harness->Form();
    TUpravF upravF(&form);
    upravF.SetCatalogue(&m_harness->Query(), &form.Schema());
    form.Parts().Get<IntakeWindows>().editSelectedDisc = [&upravF] { upravF.EditSelectedDisc(); };
    for (const Case& c : {Case{"Uprav1", QStringLiteral("Chyba č. 7")}, Case{"Vyma1", QStringLiteral("Chyba č. 9")}}) {
        SCOPED_TRACE(c.item);
        LeaveANewDiscPending();
        if (std::string(c.item) == "Vyma1") {
            m_harness->Prompts().ExpectQuestion(QStringLiteral("Naozaj chcete vymazať"), Prompts::Answer::No);
        }
        m_harness->Prompts().ExpectMessage(c.number);
        {
            NoFileGrows full(SmallestFile());
            m_harness->Action(c.item)->trigger();
        }
        ExpectShown(QString(), Prompts::Icon::Warning);
        m_harness->Query().Cancel();
        ExpectTheWindowWorks(kDiscs);
    }
}

}  // namespace
}  // namespace mavora::test
