// A record that cannot be read shows an empty cell whose tool tip says why,
// in the words of the windows.
#include <gtest/gtest.h>

#include <QTableView>
#include <filesystem>

#include "CatalogueFixture.h"
#include "MainWindowHarness.h"

namespace {

using mavora::test::MainWindowHarness;
using mavora::test::ProgramFolderFixture;

// Another program cuts the table while the window shows it; the rows past
// the cut cannot be read when the grid scrolls to them.
TEST(UnreadableCellTest, ARecordCutAwayExplainsItselfInSlovak)
{
    ProgramFolderFixture folder;
    folder.CreateCatalogue();
    folder.AddNumberedDiscs(300);
    MainWindowHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    auto* grid = harness.Find<QTableView>("DBGrid1");
    ASSERT_EQ(grid->model()->rowCount(), 300);

    const std::filesystem::path dbf = folder.Folder() / "main.dbf";
    const uintmax_t recordLength = (std::filesystem::file_size(dbf) - 1 - (32 + 11 * 32 + 1)) / 300;
    std::filesystem::resize_file(dbf, 32 + 11 * 32 + 1 + 260 * recordLength);

    const QModelIndex cut = grid->model()->index(280, 1);
    EXPECT_EQ(cut.data().toString(), QString());
    EXPECT_EQ(cut.data(Qt::ToolTipRole).toString().toStdString(), "main.dbf v priečinku " + folder.Folder().string() +
                                                                   ": záznam 281 leží za koncom tabuľky (počet záznamov: 260)");
    // The rows before the cut are still there.
    EXPECT_EQ(grid->model()->index(10, 0).data(Qt::ToolTipRole).toString(), QString());
}

}  // namespace
