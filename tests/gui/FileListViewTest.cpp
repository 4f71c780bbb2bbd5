// The file list of the selected disc: what "&Zobraz súbory" shows for the
// forms of file-list lines, and what a line it cannot read leaves behind.
#include <gtest/gtest.h>

#include <QTableView>

#include "CatalogueFixture.h"
#include "MainWindowHarness.h"

namespace mavora::test {
namespace {

QStringList Row(QTreeWidgetItem* item)
{
    QStringList row;
    for (int column = 0; column < 4; ++column) {
        row.push_back(item->text(column));
    }
    return row;
}

class FileListViewTest : public testing::Test {
protected:
    void StartWith(const std::vector<Disc>& discs)
    {
        m_folder.CreateCatalogue();
        m_folder.AddDiscs(discs);
        m_harness = std::make_unique<MainWindowHarness>();
        m_harness->Start();
        m_list = m_harness->Find<QTreeWidget>("ListView1");
        m_button = m_harness->Find<QPushButton>("BitBtn1");
    }

    ProgramFolderFixture m_folder;
    std::unique_ptr<MainWindowHarness> m_harness;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_button = nullptr;
};

TEST_F(FileListViewTest, ListShowsEachLineAsStoredWithLongPathsShortened)
{
    const std::string path130 = "\\" + std::string(121, 'a') + "\\bcdefgh";
    const std::string path131 = path130 + "z";
    ASSERT_EQ(path130.size(), 130U);
    StartWith({{"Môj disk", "", {"\\Music\\My_Song.mp3,A-A-,5.3.2003,4711", "\\Hudba\\Čučoriedky,----,1.1.2004,0",
                                 "", path130 + ",A---,2.2.2002,1", path131 + ",A---,2.2.2002,2",
                                 "\\Stary\\subor.txt,A---,5., 3., 2003,812", "\\viac,----,1.,2.,2003,9,navyse"},
                false, {}, {}, 0}});
    m_button->click();

    EXPECT_EQ(m_button->text(), QStringLiteral("&Zobraz súbory - disk: Môj disk"));
    ASSERT_EQ(m_list->topLevelItemCount(), 6);
    EXPECT_EQ(Row(m_list->topLevelItem(0)), (QStringList{"\\Music\\My_Song.mp3", "4711", "A-A-", "5.3.2003"}));
    EXPECT_EQ(Row(m_list->topLevelItem(1)), (QStringList{"\\Hudba\\Čučoriedky", "0", "----", "1.1.2004"}));
    EXPECT_EQ(m_list->topLevelItem(2)->text(0), QString::fromStdString(path130));
    EXPECT_EQ(m_list->topLevelItem(3)->text(0), QStringLiteral("\\...hz"));
    EXPECT_EQ(Row(m_list->topLevelItem(4)), (QStringList{"\\Stary\\subor.txt", "812", "A---", "5.3.2003"}));
    EXPECT_EQ(Row(m_list->topLevelItem(5)), (QStringList{"\\viac", "9", "----", "1.2.2003"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
}

TEST_F(FileListViewTest, EmptyMemoGivesAnEmptyListAndTheCaption)
{
    StartWith({{"Prázdny", "", {}, false, {}, {}, 0}, {"Druhý", "", {"\\a,----,1.1.2001,0"}, false, {}, {}, 0}});
    m_harness->Query().MoveTo(2);
    m_button->click();
    ASSERT_EQ(m_list->topLevelItemCount(), 1);
    m_harness->Query().MoveTo(1);
    m_button->click();
    EXPECT_EQ(m_list->topLevelItemCount(), 0);
    EXPECT_EQ(m_button->text(), QStringLiteral("&Zobraz súbory - disk: Prázdny"));
}

TEST_F(FileListViewTest, UnreadableLineStopsTheFillingWithError13)
{
    StartWith({{"Poškodený", "", {"\\ok1,A---,1.1.2001,10", "\\ok2,A---,1.1.2001,20", "\\zly,A---,5.,3.,2003",
                                  "\\neukazany,A---,1.1.2001,30"},
                false, {}, {}, 0}});
    m_harness->Prompts().ExpectMessage(QStringLiteral("Chyba č. 13"));
    m_button->click();
    EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
    EXPECT_TRUE(m_harness->Prompts().ShownPrompts().back().text.startsWith(
        QStringLiteral("Chyba pri načítavaní obsahu disku z databázy!")));
    ASSERT_EQ(m_list->topLevelItemCount(), 3);
    EXPECT_EQ(Row(m_list->topLevelItem(1)), (QStringList{"\\ok2", "20", "A---", "1.1.2001"}));
    EXPECT_EQ(Row(m_list->topLevelItem(2)), (QStringList{"\\zly", "", "", ""}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(m_list->updatesEnabled());
}

TEST_F(FileListViewTest, SelectingAnotherDiscLeavesTheListAsItWas)
{
    StartWith({{"Prvý", "", {"\\a,----,1.1.2001,0", "\\b,----,1.1.2001,0"}, false, {}, {}, 0},
               {"Druhý", "", {"\\c,----,1.1.2001,0"}, false, {}, {}, 0}});
    m_button->click();
    auto* grid = m_harness->Find<QTableView>("DBGrid1");
    grid->selectionModel()->setCurrentIndex(grid->model()->index(1, 1),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(m_harness->Query().Position(), 2);
    EXPECT_EQ(m_list->topLevelItemCount(), 2);
    EXPECT_EQ(m_button->text(), QStringLiteral("&Zobraz súbory - disk: Prvý"));
}

}  // namespace
}  // namespace mavora::test
