// The lent-media list window: the start-up display driven through the main
// window, the menu command, the option ZP, the order of the rows, blinking.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "CatalogueFixture.h"
#include "LendingTestSupport.h"
#include "MainWindowHarness.h"
#include "ModalDriver.h"
#include "lending/LendingCommands.h"
#include "lending/MovFlag.h"
#include "lending/pozic_f.h"
#include "lending/poziclist_f.h"
#include "shared/IniFile.h"

namespace mavora::test {
namespace {

using mavora::testing::AddLendingDiscs;
using mavora::testing::LendingDisc;
using mavora::testing::RecordingProgress;
using mavora::testing::WhenModal;

const std::vector<LendingDisc> kShelf = {
    {"Hudba", ""},
    {"ACTION 2003", "film", 1, "", "", "kolega,_práca", {2004, 3, 3}},
    {"Fotky", ""},
    {"Zálohy", "", 0, "", "", "", {2010, 12, 24}},
    {"Mapy", "", 0, "", "", "susedia_z_bloku", {1999, 1, 31}},
    {"Hry", ""},
};

class LentListWindowTest : public ::testing::Test {
protected:
    void MakeCatalogue(const std::vector<LendingDisc>& discs) {
        m_folder.CreateCatalogue();
        ResultSet query;
        mavora::testing::OpenCatalogueIn(query, m_folder.Folder());
        AddLendingDiscs(query, discs);
    }

    // Ends the program run: the windows go before the main window.
    void Stop() {
        pozicListF.reset();
        pozicF.reset();
        movFlagF.reset();
        harness.reset();
    }

    TMavoraForm& Start() {
        Stop();
        harness = std::make_unique<MainWindowHarness>();
        TMavoraForm& form = harness->Form();
        pozicListF = std::make_unique<TPozicListF>(&form);
        pozicF = std::make_unique<TPozicF>(&form);
        movFlagF = std::make_unique<TMovFlagF>(&form);
        progress = RecordingProgress();
        ConnectLendingWindows(form, harness->Query(), *pozicListF, *pozicF, *movFlagF, &progress);
        harness->Start();
        return form;
    }

    QStringList Rows() {
        QStringList rows;
        for (int i = 0; i < pozicListF->ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = pozicListF->ListView1->topLevelItem(i);
            rows << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
        }
        return rows;
    }

    int ShowAtStart() { return IniFile(m_folder.Folder() / "mavora.ini").ReadInteger("Main", "ZP", -1); }

    ProgramFolderFixture m_folder;
    RecordingProgress progress;
    std::unique_ptr<MainWindowHarness> harness;
    std::unique_ptr<TPozicListF> pozicListF;
    std::unique_ptr<TPozicF> pozicF;
    std::unique_ptr<TMovFlagF> movFlagF;
};

const QStringList kLentRows = {
    QStringLiteral("ACTION 2003|3.3.2004|kolega,_práca"),
    QStringLiteral("Zálohy|24.12.2010|"),
    QStringLiteral("Mapy|31.1.1999|susedia_z_bloku"),
};

TEST_F(LentListWindowTest, LentDiscsShowTheListAtStartInCatalogueOrder) {
    MakeCatalogue(kShelf);
    TMavoraForm& form = Start();
    harness->Query().MoveTo(4);

    EXPECT_TRUE(form.Schema().HasLentMedia);
    EXPECT_TRUE(pozicListF->isVisible());
    EXPECT_FALSE(pozicListF->isModal());
    // Just below the main window's menu bar, never over it; an ordinary
    // window (the window manager keeps a tool window above the main window,
    // which a click then cannot bring forward), and the main window keeps the
    // keyboard.
    const QWidget* menu = form.menuWidget();
    const QRect menuOnScreen(menu->mapToGlobal(QPoint(0, 0)), menu->size());
    EXPECT_FALSE(pozicListF->frameGeometry().intersects(menuOnScreen));
    EXPECT_EQ(pozicListF->frameGeometry().top(), menuOnScreen.bottom() + 1 + 3);
    EXPECT_EQ(pozicListF->windowType(), Qt::Window);
    // The list comes up without taking the keyboard from the main window.
    // Whether it is activated is the window manager's to do (the offscreen
    // platform activates every window it shows), so the request is checked.
    EXPECT_TRUE(pozicListF->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(pozicListF->windowTitle(), QStringLiteral("Požičané..."));
    EXPECT_EQ(pozicListF->Label1->text(), QStringLiteral("Zoznam požičaných médií (3):"));
    EXPECT_EQ(Rows(), kLentRows);
    EXPECT_EQ(progress.begins, 1);
    EXPECT_EQ(progress.ends, 1);
    EXPECT_EQ(progress.searched, 6);
    EXPECT_EQ(progress.found, 3);

    // While it is on screen the menu does not offer it again.
    form.Prvok1Click();
    EXPECT_FALSE(harness->Action("Vpispoianch1")->isEnabled());

    // A heading click leaves the catalogue order.
    for (int column : {0, 1, 2, 0}) {
        QTest::mouseClick(pozicListF->ListView1->header()->viewport(), Qt::LeftButton, {},
                          QPoint(pozicListF->ListView1->header()->sectionViewportPosition(column) + 5, 5));
        EXPECT_EQ(Rows(), kLentRows) << column;
    }

    pozicListF->BitBtn1->click();
    EXPECT_FALSE(pozicListF->isVisible());
    EXPECT_EQ(ShowAtStart(), 1);
    form.Prvok1Click();
    ASSERT_TRUE(harness->Action("Vpispoianch1")->isEnabled());

    // The menu shows it modally; Esc closes it.
    bool shownModally = false;
    WhenModal([&](QWidget* modal) {
        shownModally = modal == pozicListF.get();
        // Modal, it stays above the main window it blocks.
        EXPECT_EQ(modal->windowType(), Qt::Tool);
        EXPECT_EQ(Rows(), kLentRows);
        QTest::keyClick(pozicListF->ListView1, Qt::Key_Escape);
    });
    harness->Action("Vpispoianch1")->trigger();
    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(pozicListF->isVisible());
    EXPECT_EQ(harness->Query().Position(), 4);
    EXPECT_TRUE(harness->Prompts().Satisfied()) << harness->Prompts().Report().toStdString();
}

TEST_F(LentListWindowTest, NoDiscLentShowsNothingAtStartAndTheMenuDoesNothing) {
    MakeCatalogue({{"Hudba", ""}, {"Fotky", ""}});
    TMavoraForm& form = Start();
    EXPECT_FALSE(form.Schema().HasLentMedia);
    EXPECT_FALSE(pozicListF->isVisible());
    EXPECT_EQ(pozicListF->Label1->text(), QStringLiteral("Zoznam požičaných médií:"));
    EXPECT_EQ(progress.searched, 2);
    ASSERT_TRUE(harness->Action("Vpispoianch1")->isEnabled());
    harness->Action("Vpispoianch1")->trigger();  // returns at once: nothing modal
    EXPECT_FALSE(pozicListF->isVisible());
    EXPECT_TRUE(harness->Prompts().Satisfied()) << harness->Prompts().Report().toStdString();
}

TEST_F(LentListWindowTest, UncheckedOptionIsWrittenAtOnceAndKeepsTheListAwayAtTheNextStart) {
    MakeCatalogue(kShelf);
    Start();
    ASSERT_TRUE(pozicListF->isVisible());
    EXPECT_TRUE(pozicListF->CheckBox1->isChecked());
    pozicListF->CheckBox1->click();
    QTest::keyClick(pozicListF->ListView1, Qt::Key_Escape);
    EXPECT_FALSE(pozicListF->isVisible());
    EXPECT_EQ(ShowAtStart(), 0);

    TMavoraForm& form = Start();
    EXPECT_TRUE(form.Schema().HasLentMedia);
    EXPECT_FALSE(pozicListF->CheckBox1->isChecked());
    EXPECT_FALSE(pozicListF->isVisible());
    bool shown = false;
    WhenModal([&](QWidget* modal) {
        shown = modal == pozicListF.get();
        pozicListF->BitBtn1->click();
    });
    harness->Action("Vpispoianch1")->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(LentListWindowTest, TheOptionReadsAnyNonZeroNumberAsOn) {
    MakeCatalogue(kShelf);
    for (const auto& [value, shown] : std::vector<std::pair<std::string, bool>>{{"0", false}, {"7", true}, {"x", true}}) {
        SCOPED_TRACE(value);
        IniFile(m_folder.Folder() / "mavora.ini").WriteString("Main", "ZP", value);
        Start();
        EXPECT_EQ(pozicListF->isVisible(), shown);
        Stop();
    }
}

TEST_F(LentListWindowTest, ThePanelBlinksBetweenRedAndButtonFace) {
    MakeCatalogue({{"Hudba", ""}});
    Start();
    EXPECT_TRUE(pozicListF->Timer1->isActive());
    EXPECT_EQ(pozicListF->Timer1->interval(), 500);
    const QColor red(255, 0, 0);
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(pozicListF->Panel1->palette().color(QPalette::Window), red);
    pozicListF->Timer1Timer();
    EXPECT_EQ(pozicListF->Panel1->palette().color(QPalette::Window), face);
    pozicListF->Timer1Timer();
    EXPECT_EQ(pozicListF->Panel1->palette().color(QPalette::Window), red);
}

}  // namespace
}  // namespace mavora::test
