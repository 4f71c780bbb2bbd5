// "&Export..." from the main window: the save dialog, the file, the errors,
// and the grid back on its first record.
#include <QAction>
#include <gtest/gtest.h>

#include "../gui/CatalogueFixture.h"
#include "../gui/MainWindowHarness.h"
#include "../support/TempDir.h"
#include "ScriptedProgress.h"
#include "maintenance/MaintenanceCommands.h"
#include "maintenance/ExportToText.h"
#include "maintenance/statistics_f.h"
#include "search/prog_f.h"
#include "shared/Cp1250.h"

using namespace mavora;
using namespace mavora::test;

namespace {

class ExportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.CreateCatalogue();
        const dbase::DbfDate date{2003, 3, 5};
        m_folder.AddDiscs({{"Prvý disk", "poznámka", {"\\a.txt,A---,1.1.2001,10"}, false, date, {}, 0},
                           {"Druhý", "", {"\\b,A---"}, false, date, {}, 0},
                           {"Tretí", "", {}, false, date, {}, 0}});
        m_harness.Start();
        // As the program entry wires it.
        m_harness.Form().Parts().Get<MaintenanceWindows>().exportToText = [this] {
            ExportWithSaveDialog(&m_harness.Form(), m_harness.Query(), m_progress);
        };
    }
    void TearDown() override {
        EXPECT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    }
    QString File(const char* name) const { return QString::fromStdString((m_folder.Folder() / name).string()); }

    ProgramFolderFixture m_folder;
    MainWindowHarness m_harness;
    mavora::testing::ScriptedProgress m_progress{m_harness.Query()};
};

TEST_F(ExportWindowTest, SaveDialogInTheProgramFolderThenTheFileAndTheFirstRecord) {
    ScriptedPrompts& prompts = m_harness.Prompts();
    m_progress.StopAfter(1);  // the second disc has a line that cannot be read
    m_harness.Query().MoveTo(3);
    prompts.ExpectSaveFile(QStringLiteral("Exportovať databázu do súboru"), File("katalog.txt"));
    prompts.ExpectMessage(QString::fromUtf8("Export bol zastavený."));
    m_harness.Action("Export1")->trigger();
    // Stop! is not a failure, but the file holds one disc of three: the
    // message says so, and where the file is.
    EXPECT_EQ(prompts.ShownPrompts().back().text,
              QString::fromUtf8("Export bol zastavený.\nZapísané záznamy: 1 z 3.\nSúbor: ") + File("katalog.txt"));

    const ScriptedPrompts::Shown& dialog = prompts.ShownPrompts().end()[-2];  // before the message
    EXPECT_EQ(dialog.directory.toStdString(), m_folder.Folder().string());
    EXPECT_EQ(dialog.filters, (QStringList{"Text (*.txt)", "Bez prípony (*.*)"}));
    EXPECT_EQ(dialog.defaultSuffix, QStringLiteral("txt"));
    const std::string text = Cp1250ToUtf8(m_folder.ReadFile("katalog.txt"));
    EXPECT_EQ(text.rfind("Mavora\r\n...Database export: main.dbf  --> " + File("katalog.txt").toStdString() +
                             "\r\nTotal records: 3.\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("1        Prvý disk        False 1        poznámka"), std::string::npos) << text;
    EXPECT_EQ(text.find("Druhý"), std::string::npos) << "Stop! after the first record";
    EXPECT_NE(text.find("\r\n\r\n...Export stopped: 1 of 3 records written.\r\n...Export end. Stamp: "), std::string::npos);
    EXPECT_EQ(m_harness.Query().Position(), 1);
    EXPECT_FALSE(m_harness.Query().ControlsDisabled());
    EXPECT_EQ(m_harness.LabelText("Label2"), QStringLiteral("1 / 3"));  // FormActivate ran, fields follow
}

TEST_F(ExportWindowTest, CancelWritesNothingAndFailuresReportTheirNumbers) {
    ScriptedPrompts& prompts = m_harness.Prompts();
    const auto files = [this] { return std::distance(std::filesystem::directory_iterator(m_folder.Folder()), {}); };
    const auto before = files();
    prompts.ExpectSaveFile(QString(), QString());
    m_harness.Action("Export1")->trigger();
    EXPECT_EQ(files(), before);

    // The second disc's line "\b,A---": error 12, what was written stays.
    prompts.ExpectSaveFile(QString(), File("zly.txt"));
    prompts.ExpectMessage(QStringLiteral("Chyba č. 12"));
    m_harness.Action("Export1")->trigger();
    const std::string text = Cp1250ToUtf8(m_folder.ReadFile("zly.txt"));
    EXPECT_NE(text.find("Druhý"), std::string::npos);
    EXPECT_EQ(text.find("Tretí"), std::string::npos);
    EXPECT_NE(text.find("...Export end. Stamp: "), std::string::npos);

    m_progress.RefuseToOpen();
    prompts.ExpectSaveFile(QString(), File("nic.txt"));
    prompts.ExpectMessage(QStringLiteral("Chyba č. 1"));
    m_harness.Action("Export1")->trigger();
    EXPECT_FALSE(std::filesystem::exists(m_folder.Folder() / "nic.txt"));
}

// Both reports under the program's own progress window: it opens, closes
// again, and gives the grid back.
TEST_F(ExportWindowTest, ReportsRunUnderTheProgressWindow) {
    ProgressWindow progress(m_harness.Query(), &m_harness.Form());
    m_harness.Query().MoveTo(3);
    ScriptedPrompts& prompts = m_harness.Prompts();
    prompts.ExpectMessage(QStringLiteral("Chyba č. 12"));  // the second disc's line "\\b,A---"
    ExportToText(m_harness.Query(), progress, File("cely.txt"));
    EXPECT_EQ(progress.Window(), nullptr);
    const std::string text = Cp1250ToUtf8(m_folder.ReadFile("cely.txt"));
    EXPECT_NE(text.find("Total records: 3."), std::string::npos);
    EXPECT_NE(text.find("...Export end. Stamp: "), std::string::npos);

    TStatisticsF statistics(m_harness.Query(), progress, &m_harness.Form());
    prompts.ExpectMessage(QStringLiteral("Chyba č. 18"));  // the second disc's short line
    statistics.BitBtn1Click();
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_EQ(statistics.Label3->text(), QStringLiteral("1"));
    EXPECT_EQ(m_harness.Query().Position(), 1);
    EXPECT_FALSE(m_harness.Query().ControlsDisabled());
}

}  // namespace
