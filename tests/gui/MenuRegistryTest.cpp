// The menus as the registry builds them: every item of the program in its
// place with its caption and key, and a command added from outside the main
// window taking part in the menus, keys, enabling and failure boundary like
// the program's own.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>
#include <stdexcept>

#include "CatalogueFixture.h"
#include "MainWindowHarness.h"
#include "commands/MainCommands.h"
#include "shared/Failure.h"

namespace mavora::test {
namespace {

struct MenuLayout {
    const char* menu;
    const char* title;
    // objectName and text of each entry in order; a separator's text is empty.
    std::vector<std::pair<const char*, const char*>> items;
};

const std::vector<MenuLayout> kMenus = {
    {"Databza1",
     "&Databáza",
     {{"Refresh1", "Re&fresh\tCtrl+R"},
      {"SQLprkaz1", "&SQL príkaz...\tCtrl+Q"},
      {"Reindexcia1", "&Reindexácia...\tCtrl+Y"},
      {"Export1", "&Export...\tCtrl+X"},
      {"Import1", "&Import..."},
      {"tatistika1", "Štatistika...\tCtrl+T"},
      {"Duplicity1", "Duplicity..."},
      {"N1", ""},
      {"Oprograme1", "&O programe\tCtrl+O"},
      {"Koniec1", "&Koniec"}}},
    {"Prvok1",
     "&Prvok",
     {{"Nov1", "&Nový...\tCtrl+N"},
      {"Uprav1", "&Uprav...\tCtrl+E"},
      {"Vyma1", "&Vymaž\tCtrl+D"},
      {"Hada1", "&Hľadaj...\tCtrl+F"},
      {"Hadapecilne1", "Hľ&adaj špeciálne (filmy)...\tCtrl+G"},
      {"Najdisubor1", "Nájdi súbor...\tCtrl+Shift+F"},
      {"Skona1", "&Skoč na...\tCtrl+J"},
      {"Porovnaj1", "Porovnaj s diskom..."},
      {"N2", ""},
      {"Poian1", "Požičaný...\tCtrl+U"},
      {"Vpispoianch1", "Výpis požičaných...\tCtrl+W"}}},
    {"SERVIS1",
     "---SERVIS---",
     {{"UPDATEDBInsertdateofinsrecord1", "UPDATE DB: Insert date_of_ins_record_"},
      {"UPDATEDB2", "UPDATE DB: Pozicane"},
      {"UPDATEDBFlagsmovies1", "UPDATE DB: Flags_movies_"},
      {"UPDATEDBalterFlagmoviesinsertINEF1", "UPDATE DB: alter Flag_movies insert INE_F"}}},
};

class MenuRegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder.CreateCatalogue();
        m_folder.AddDiscs({{"Prvý", "", {}, false, {2004, 3, 1}, {}, 0}});
    }

    ProgramFolderFixture m_folder;
};

TEST_F(MenuRegistryTest, TheMenuBarHoldsEveryItemInItsPlace)
{
    MainWindowHarness harness(true);
    TMavoraForm& form = harness.Start();
    const QList<QAction*> titles = form.menuBar()->actions();
    ASSERT_EQ(titles.size(), static_cast<qsizetype>(kMenus.size()));
    for (size_t m = 0; m < kMenus.size(); ++m) {
        const MenuLayout& layout = kMenus[m];
        SCOPED_TRACE(layout.menu);
        QMenu* menu = titles[static_cast<qsizetype>(m)]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QString::fromLatin1(layout.menu));
        EXPECT_EQ(menu->title(), QString::fromUtf8(layout.title));
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(layout.items.size()));
        for (size_t i = 0; i < layout.items.size(); ++i) {
            const QAction* item = items[static_cast<qsizetype>(i)];
            EXPECT_EQ(item->objectName(), QString::fromLatin1(layout.items[i].first));
            EXPECT_EQ(item->isSeparator(), *layout.items[i].second == '\0') << layout.items[i].first;
            EXPECT_EQ(item->text(), QString::fromUtf8(layout.items[i].second));
        }
    }
}

// A command of a subsystem that the main window does not know: its item
// stands at its place, its key runs the menu's enabling and then the item,
// its rule is asked when the menu opens, and its failure ends in the
// window's boundary, shown in the general handler's box.
TEST_F(MenuRegistryTest, ACommandRegisteredOutsideTheWindowTakesPartLikeItsOwn)
{
    bool allowed = false;
    int runs = 0;
    bool fail = false;
    CommandRegistry commands = MainCommands();
    commands.Add({"Skusobny1", MainMenu::Item, 45, QStringLiteral("&Skúšobný..."), QKeySequence(Qt::CTRL | Qt::Key_K),
                  false, [&allowed](MainWindowHost& host) { return allowed && host.Query1().RecordCount() == 1; },
                  [&runs, &fail](MainWindowHost& host) {
                      ++runs;
                      host.FormActivate();
                      if (fail) {
                          throw Failure("skúšobný príkaz zlyhal");
                      }
                  }});
    EXPECT_THROW(commands.Add({"Skusobny1", MainMenu::Database, 1, QStringLiteral("x"), {}, false, {}, {}}),
                 std::logic_error);

    MainWindowHarness harness(std::move(commands));
    TMavoraForm& form = harness.Start();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const QList<QAction*> items = harness.Find<QMenu>("Prvok1")->actions();
    ASSERT_GE(items.size(), 5);
    EXPECT_EQ(items[4]->objectName(), QStringLiteral("Skusobny1"));
    EXPECT_EQ(items[5]->objectName(), QStringLiteral("Hadapecilne1"));
    EXPECT_EQ(items[4]->text(), QStringLiteral("&Skúšobný...\tCtrl+K"));
    ASSERT_NE(harness.Find<QShortcut>("Skusobny1Key"), nullptr);

    // Disabled by its rule: the key renews the enabling and runs nothing.
    QTest::keyClick(&form, Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(harness.Action("Skusobny1")->isEnabled());
    EXPECT_EQ(runs, 0);
    allowed = true;
    QTest::keyClick(&form, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(harness.Action("Skusobny1")->isEnabled());
    EXPECT_EQ(runs, 1);
    allowed = false;
    form.Prvok1Click();
    EXPECT_FALSE(harness.Action("Skusobny1")->isEnabled());

    fail = true;
    harness.Prompts().ExpectMessage(QStringLiteral("skúšobný príkaz zlyhal"));
    harness.Action("Skusobny1")->setEnabled(true);
    harness.Action("Skusobny1")->trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    ASSERT_FALSE(harness.Prompts().ShownPrompts().empty());
    EXPECT_EQ(harness.Prompts().ShownPrompts().back().icon, Prompts::Icon::Critical);
    EXPECT_THROW(form.RunMenuCommand("Skusobny1"), Failure);
    EXPECT_THROW(form.RunMenuCommand("Nikde1"), std::out_of_range);
}

}  // namespace
}  // namespace mavora::test
