// The Ctrl keys of the menu items while the menu bar has the keyboard: after
// Alt, after Esc out of a menu opened with the mouse, and after Alt+P, Esc.
// The menu bar then holds the focus, and every key must still run its item.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <map>

#include "CatalogueFixture.h"
#include "MainWindowHarness.h"
#include "intake/IntakeCommands.h"
#include "lending/LendingCommands.h"
#include "maintenance/MaintenanceCommands.h"
#include "search/SearchCommands.h"
#include "shared/about_f.h"

namespace mavora::test {
namespace {

struct MenuKey {
    const char* item;
    Qt::Key key;
};

// Ctrl+Y is shown by "&Reindexácia..." but belongs to the "&Databáza" title.
const std::vector<MenuKey> kItemKeys = {
    {"Refresh1", Qt::Key_R}, {"SQLprkaz1", Qt::Key_Q},    {"Export1", Qt::Key_X},      {"tatistika1", Qt::Key_T},
    {"Oprograme1", Qt::Key_O}, {"Nov1", Qt::Key_N},       {"Uprav1", Qt::Key_E},       {"Vyma1", Qt::Key_D},
    {"Hada1", Qt::Key_F},    {"Hadapecilne1", Qt::Key_G}, {"Skona1", Qt::Key_J},       {"Poian1", Qt::Key_U},
    {"Vpispoianch1", Qt::Key_W},
};

struct MenuBarState {
    const char* what;
    std::function<void(TMavoraForm&)> enter;
};

void PressAlt(QWindow* window)
{
    // A real Alt press carries the Alt modifier itself, as the menu bar expects.
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(window, Qt::Key_Alt);
}

void CloseOpenMenuWithEsc()
{
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

const std::vector<MenuBarState> kMenuBarStates = {
    {"after Alt", [](TMavoraForm& form) { PressAlt(form.windowHandle()); }},
    {"after a click on a menu title and Esc",
     [](TMavoraForm& form) {
         QMenuBar* bar = form.menuBar();
         QTest::mouseClick(bar, Qt::LeftButton, {},
                           bar->actionGeometry(form.findChild<QMenu*>(QStringLiteral("Prvok1"))->menuAction()).center());
         CloseOpenMenuWithEsc();
         // The offscreen platform gives the activation back only when asked.
         form.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
     }},
    {"after Alt+P, Esc",
     [](TMavoraForm& form) {
         QTest::keyClick(form.windowHandle(), Qt::Key_P, Qt::AltModifier);
         CloseOpenMenuWithEsc();
     }},
};

class MenuKeysTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder.CreateCatalogue();
        m_folder.AddDiscs({{"Prvý", "", {}, false, {2004, 3, 1}, {}, 0},
                           {"Druhý", "film", {}, false, {2004, 3, 2}, {}, 0}});
        m_harness = std::make_unique<MainWindowHarness>();
        TMavoraForm& form = m_harness->Start();
        // "&SQL príkaz..." needs the window at the top of the screen.
        form.move(form.x(), form.screen()->geometry().top());
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The items that open windows of other subsystems only count here.
        form.Parts().Put<TAboutBox>(nullptr);
        form.Parts().Get<IntakeWindows>() = {};
        form.Parts().Get<SearchWindows>() = {};
        form.Parts().Get<MaintenanceWindows>() = {};
        LendingWindows& lending = form.Parts().Get<LendingWindows>();
        lending.lendOrReturn = [] {};
        lending.showLentList = [] {};
    }

    void ClickTheGrid()
    {
        TMavoraForm& form = m_harness->Form();
        if (QApplication::activeWindow() != &form) {
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        }
        auto* grid = m_harness->Find<QTableView>("DBGrid1");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        ASSERT_EQ(QApplication::focusWidget(), grid);
    }

    ProgramFolderFixture m_folder;
    std::unique_ptr<MainWindowHarness> m_harness;
};

// A key with two owners in the window is taken by neither once the menu bar
// has the focus: each key is held by exactly one shortcut or action.
TEST_F(MenuKeysTest, EachKeyHasOneOwner)
{
    TMavoraForm& form = m_harness->Form();
    std::map<QString, QStringList> owners;
    for (const QShortcut* shortcut : form.findChildren<QShortcut*>()) {
        owners[shortcut->key().toString()] << shortcut->objectName();
    }
    for (const QAction* action : form.findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            owners[key.toString()] << action->objectName();
        }
    }
    for (const auto& [key, holders] : owners) {
        EXPECT_EQ(holders.size(), 1) << key.toStdString() << ": " << holders.join(", ").toStdString();
    }
    for (const MenuKey& item : kItemKeys) {
        const QString key = QKeySequence(Qt::CTRL | item.key).toString();
        EXPECT_EQ(owners.count(key), 1U) << item.item;
        // The menu still shows the item's key.
        EXPECT_TRUE(m_harness->Action(item.item)->text().endsWith(QLatin1Char('\t') + key)) << item.item;
    }
    EXPECT_TRUE(m_harness->Action("Reindexcia1")->text().endsWith(QStringLiteral("\tCtrl+Y")));
}

TEST_F(MenuKeysTest, EveryKeyRunsItsItemWhileTheMenuBarHasTheKeyboard)
{
    TMavoraForm& form = m_harness->Form();
    for (const MenuBarState& state : kMenuBarStates) {
        for (const MenuKey& item : kItemKeys) {
            SCOPED_TRACE(std::string(item.item) + " " + state.what);
            ClickTheGrid();
            state.enter(form);
            ASSERT_EQ(QApplication::focusWidget(), form.menuBar()) << "the menu bar does not have the keyboard";
            ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
            if (item.key == Qt::Key_D) {
                m_harness->Prompts().ExpectQuestion(QStringLiteral("Naozaj chcete vymazať"), Prompts::Answer::No);
            } else if (item.key == Qt::Key_J) {
                m_harness->Prompts().ExpectInput(QStringLiteral("poradové číslo: "), QStringLiteral("2"));
            }
            QSignalSpy ran(m_harness->Action(item.item), &QAction::triggered);
            QTest::keyClick(form.windowHandle(), item.key, Qt::ControlModifier);
            EXPECT_EQ(ran.count(), 1);
            EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
        }

        // Ctrl+Y renews the enabling of "&Databáza" and starts no renumbering.
        SCOPED_TRACE(std::string("Ctrl+Y ") + state.what);
        ClickTheGrid();
        state.enter(form);
        ASSERT_EQ(QApplication::focusWidget(), form.menuBar());
        m_harness->Action("Export1")->setEnabled(false);
        QSignalSpy renumbered(m_harness->Action("Reindexcia1"), &QAction::triggered);
        QTest::keyClick(form.windowHandle(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(m_harness->Action("Export1")->isEnabled());
        EXPECT_EQ(renumbered.count(), 0);
    }
    EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
}

}  // namespace
}  // namespace mavora::test
