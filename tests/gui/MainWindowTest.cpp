// The main window driven as the user meets it: start-up, the grid and its
// status fields, the enabling of the menus, jump-to, refresh, layout,
// shortcuts, the service menu, placement and the opening failures.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CatalogueFixture.h"
#include "MainWindowHarness.h"
#include "NoFileGrows.h"
#include "app/MainLayout.h"
#include "app/MountWatcher.h"
#include "app/Program.h"
#include "intake/IntakeCommands.h"
#include "intake/novy_f.h"
#include "lending/MovFlag.h"
#include "lending/LendingCommands.h"
#include "lending/pozic_f.h"
#include "lending/poziclist_f.h"
#include "search/hladaj_f.h"
#include "shared/IniFile.h"
#include "shared/ServiceMode.h"
#include "shared/SettingsNotSaved.h"
#include "shared/about_f.h"

namespace mavora::test {
namespace {

// Three discs for most tests. The first has the check box flag set and two file lines, so DBText1
// shows 2 for it; the folder line is counted too. The second has a lent date, so Label10 shows
// while it is selected. The third has no files. The jump-to test relies on a number of 0 giving
// the first two discs the numbers 1 and 2.
const std::vector<Disc> kThreeDiscs = {
    {"Hudba 2003", "mp3 zo stužkovej", {"\\Hudba,----,5.3.2003,0", "\\Hudba\\Pieseň.mp3,A---,5.3.2003,4711"}, true,
     {2004, 3, 1}, {}, 0},
    {"Filmy", "film", {"\\Film.avi,A---,1.2.2004,700000000"}, false, {2004, 3, 2}, {2004, 3, 3}, 0},
    {"Záloha účtov", "", {}, false, {2004, 3, 5}, {}, 0},
};

// Each test prepares the catalogue in m_folder before it builds a harness, because the window
// opens the catalogue while it is being built and started.
class MainWindowTest : public testing::Test {
protected:
    ProgramFolderFixture m_folder;
};

TEST_F(MainWindowTest, EmptyCatalogueOpensWithCommandsThatNeedRecordsDisabled)
{
    m_folder.CreateCatalogue();
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();

    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    // The start-up notice is the only prompt. Its text uses \r as the line break, as the expected
    // end of the text shows.
    ASSERT_EQ(harness.Prompts().ShownPrompts().size(), 1U);
    const auto& notice = harness.Prompts().ShownPrompts()[0];
    EXPECT_EQ(notice.owner, &form);
    EXPECT_EQ(notice.icon, Prompts::Icon::Warning);
    EXPECT_TRUE(notice.text.startsWith(QStringLiteral("Toto je pracovná a nie úplná verzia programu Mavora (")));
    EXPECT_TRUE(notice.text.endsWith(QStringLiteral(
        "). Niektoré funkcie,\rresp. časti programu nemusia fungovať korektne, resp. vôbec.\r"
        "Autor programu neberie žiadnu zodpovednosť za chyby, alebo škody\rspôsobené týmto programom!")));

    EXPECT_TRUE(harness.Query().IsOpen());
    // A freshly created catalogue has schema level 4.
    EXPECT_EQ(form.Schema().Level(), 4);
    for (const char* name : {"Uprav1", "Vyma1", "Hada1", "Export1", "tatistika1", "SQLprkaz1"}) {
        EXPECT_FALSE(harness.Action(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(harness.Find<QPushButton>("BitBtn1")->isEnabled());
    for (const char* name : {"Nov1", "Import1", "Refresh1", "Skona1", "Oprograme1", "Koniec1", "Poian1",
                             "Vpispoianch1", "Hadapecilne1", "Reindexcia1"}) {
        EXPECT_TRUE(harness.Action(name)->isEnabled()) << name;
    }
    // Without service mode the service menu's action is hidden, not just disabled.
    EXPECT_FALSE(harness.Find<QMenu>("SERVIS1")->menuAction()->isVisible());
}

TEST_F(MainWindowTest, FilledCatalogueShowsTheVisibleColumnsAndTheStatusOfTheSelectedDisc)
{
    m_folder.CreateCatalogue();
    m_folder.AddDiscs(kThreeDiscs);
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    ASSERT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();

    auto* grid = harness.Find<QTableView>("DBGrid1");
    const QStringList titles = {"Poradie", "Názov", "", "Súborov", "", "Poznámka"};
    // Of the 11 grid columns only 0, 1, 3 and 5 are shown. titles is indexed by column, so its
    // blanks at 2 and 4 are never compared.
    for (int column = 0; column < 11; ++column) {
        const bool visible = column == 0 || column == 1 || column == 3 || column == 5;
        EXPECT_EQ(grid->isColumnHidden(column), !visible) << column;
        if (visible) {
            EXPECT_EQ(grid->model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
        }
    }
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("Filmy"));
    EXPECT_EQ(grid->model()->index(2, 1).data().toString(), QStringLiteral("Záloha účtov"));
    for (const char* name : {"Uprav1", "Vyma1", "Hada1", "Export1", "tatistika1", "SQLprkaz1"}) {
        EXPECT_TRUE(harness.Action(name)->isEnabled()) << name;
    }

    // The grid has the focus from the start, which filled the fields.
    EXPECT_EQ(harness.LabelText("Label2"), QStringLiteral("1 / 3"));
    EXPECT_EQ(harness.LabelText("Label8"), QStringLiteral("Hudba 2003"));
    // isVisibleTo checks against the form rather than the screen, so the result does not depend on
    // the window being mapped. The first disc is not lent, so the label stays hidden.
    EXPECT_FALSE(harness.Find<QLabel>("Label10")->isVisibleTo(&form));
    EXPECT_EQ(harness.LabelText("DBText1"), QStringLiteral("2"));
    EXPECT_EQ(harness.LabelText("DBText2"), QStringLiteral("1.3.2004"));
    EXPECT_TRUE(harness.Find<QCheckBox>("DBCheckBox1")->isChecked());

    // Selecting the lent disc in the grid moves Query1; the key release of
    // the grid brings the fields up to date.
    grid->setFocus();
    // The grid row is 0-based and Query1's position is 1-based, so row 1 is position 2. DBText1
    // and the check box follow at once, but Label2 and Label8 keep their old text until the key
    // release.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(1, 1),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(harness.Query().Position(), 2);
    EXPECT_EQ(harness.LabelText("DBText1"), QStringLiteral("1"));
    EXPECT_FALSE(harness.Find<QCheckBox>("DBCheckBox1")->isChecked());
    QTest::keyRelease(grid, Qt::Key_Shift);
    EXPECT_EQ(harness.LabelText("Label2"), QStringLiteral("2 / 3"));
    EXPECT_EQ(harness.LabelText("Label8"), QStringLiteral("Filmy"));
    EXPECT_TRUE(harness.Find<QLabel>("Label10")->isVisibleTo(&form));

    // A move of the set is followed by the grid's selection.
    harness.Query().MoveTo(3);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(harness.LabelText("Label2"), QStringLiteral("2 / 3"));
}

TEST_F(MainWindowTest, BoundControlsStandStillWhileSuspended)
{
    m_folder.CreateCatalogue();
    m_folder.AddDiscs(kThreeDiscs);
    MainWindowHarness harness;
    harness.Start();
    auto* grid = harness.Find<QTableView>("DBGrid1");

    // While controls are disabled, MoveTo(2) changes neither the grid nor DBText1, which still
    // shows the first disc's 2. EnableControls brings both up to the second disc: its 1 and row 1.
    harness.Query().DisableControls();
    harness.Query().MoveTo(2);
    EXPECT_EQ(harness.LabelText("DBText1"), QStringLiteral("2"));
    EXPECT_EQ(grid->currentIndex().row(), 0);
    harness.Query().EnableControls();
    EXPECT_EQ(harness.LabelText("DBText1"), QStringLiteral("1"));
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

TEST_F(MainWindowTest, SqlCommandNeedsTheWindowAtTheTopOfTheScreen)
{
    m_folder.CreateCatalogue();
    m_folder.AddDiscs(kThreeDiscs);
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    QAction* sql = harness.Action("SQLprkaz1");

    const int screenTop = form.screen()->geometry().top();
    // Databza1Click renews the enabling of the menu. An offset of 29 or 0 pixels below the
    // screen's top enables the SQL command and 30 disables it, so the limit lies between 29 and
    // 30.
    for (const auto& [top, enabled] : std::vector<std::pair<int, bool>>{{29, true}, {30, false}, {0, true}}) {
        form.move(form.x(), screenTop + top);
        form.Databza1Click();
        EXPECT_EQ(sql->isEnabled(), enabled) << top;
    }
}

TEST_F(MainWindowTest, JumpToSelectsTheFirstDiscWithTheNumberAndIgnoresOddAnswers)
{
    m_folder.CreateCatalogue();
    std::vector<Disc> discs = kThreeDiscs;
    discs[2].number = 1;  // numbers 1, 2, 1: the first record with 1 wins
    m_folder.AddDiscs(discs);
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();

    struct Case {
        std::optional<QString> answer;
        int start;
        int expected;
    };
    // Traced: "2" from 1 goes to 2; "1" from 3 goes to the first disc, not the third; "0", "-3",
    // "abc" and "4" leave position 3 alone; "3" from 2 stays at 2 because no disc has number 3; a
    // cancel from 3 ends at 1; " 2" with a leading space is still read as 2.
    const std::vector<Case> cases = {
        {QStringLiteral("2"), 1, 2},  {QStringLiteral("1"), 3, 1},   {QStringLiteral("0"), 3, 3},
        {QStringLiteral("-3"), 3, 3}, {QStringLiteral("abc"), 3, 3}, {QStringLiteral("4"), 3, 3},
        {QStringLiteral("3"), 2, 2},  {std::nullopt, 3, 1},          {QStringLiteral(" 2"), 1, 2},
    };
    for (const Case& c : cases) {
        harness.Query().MoveTo(c.start);
        // Each round scripts its own answer before the command runs, because the prompts are used
        // up in order.
        harness.Prompts().ExpectInput(QStringLiteral("poradové číslo: "), c.answer);
        form.Skona1Click();
        EXPECT_EQ(harness.Query().Position(), c.expected) << c.answer.value_or("cancel").toStdString();
    }
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    // The last prompt was the " 2" case, which started at position 1. It was asked with an empty
    // text and "1" as its default.
    const auto& shown = harness.Prompts().ShownPrompts().back();
    EXPECT_TRUE(shown.text.isEmpty());
    EXPECT_EQ(shown.defaultText, QStringLiteral("1"));
}

TEST_F(MainWindowTest, RefreshLeavesARecordInEditingAloneAndOtherwiseReopens)
{
    m_folder.CreateCatalogue();
    m_folder.AddDiscs(kThreeDiscs);
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    auto* grid = harness.Find<QTableView>("DBGrid1");

    harness.Query().MoveTo(2);
    // Setting a field puts the record into Edit, which Refresh must not discard.
    harness.Query().SetText(kPOZNAMKA, "zmenen\xE9");
    form.Refresh1Click();
    EXPECT_EQ(harness.Query().State(), ResultSetState::Edit);
    EXPECT_EQ(harness.Query().GetText(kPOZNAMKA), "zmenen\xE9");
    // The edit is cancelled so that the next Refresh finds no pending change and reopens the
    // catalogue.
    harness.Query().Cancel();

    // Without pending changes the catalogue is read again: a disc added
    // meanwhile appears.
    m_folder.AddDiscs({{"Nový disk", "", {}, false, {2005, 1, 1}, {}, 0}});
    form.Refresh1Click();
    EXPECT_TRUE(harness.Query().IsOpen());
    EXPECT_EQ(harness.Query().RecordCount(), 4);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    // After the reopen, the hidden columns and the layout's column widths are applied again, not
    // left as the reopened model's defaults.
    EXPECT_TRUE(grid->isColumnHidden(4));
    EXPECT_EQ(grid->columnWidth(1), ComputeMainLayout(form.width(), form.height()).gridColumns[1]);
}

TEST_F(MainWindowTest, ResizeLaysTheControlsOutByTheWindowSize)
{
    m_folder.CreateCatalogue();
    m_folder.AddDiscs(kThreeDiscs);
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    form.resize(1000, 700);
    // FormResize is called directly after resize, so the layout is computed for 1000 x 700 before
    // any of the checks.
    form.FormResize();

    auto* grid = harness.Find<QTableView>("DBGrid1");
    auto* list = harness.Find<QTreeWidget>("ListView1");
    EXPECT_EQ(grid->size(), QSize(977, 422));
    EXPECT_EQ(list->geometry(), QRect(9, 454, 977, 168));
    EXPECT_EQ(harness.Find<QLabel>("Label10")->x(), 896);
    for (const char* name : {"Label3", "DBText1", "Label9", "DBText2", "DBCheckBox1"}) {
        EXPECT_EQ(harness.Find<QWidget>(name)->y(), 629) << name;
    }
    EXPECT_EQ(harness.Find<QPushButton>("BitBtn1")->pos(), QPoint(664, 626));
    // d = 937: 87.57, 374.8, 137.79, 347.04; f = 897: 747.5 (to even), 84.62, 38.5 (to even), 79.38
    EXPECT_EQ(grid->columnWidth(0), 88);
    EXPECT_EQ(grid->columnWidth(1), 375);
    EXPECT_EQ(grid->columnWidth(3), 138);
    EXPECT_EQ(grid->columnWidth(5), 347);
    // The list's columns take the layout's widths where their longest value
    // and their title fit, else what those need; the name column the rest.
    EXPECT_GE(list->columnWidth(1), 85);
    EXPECT_GE(list->columnWidth(2), 38);
    EXPECT_GE(list->columnWidth(3), 79);
    for (int column = 1; column < 4; ++column) {
        EXPECT_GE(list->columnWidth(column), list->header()->sectionSizeHint(column)) << column;
    }
    // Column 0 takes whatever the viewport has left after columns 1 to 3.
    EXPECT_EQ(list->columnWidth(0),
              list->viewport()->width() - list->columnWidth(1) - list->columnWidth(2) - list->columnWidth(3));
}

TEST_F(MainWindowTest, ShortcutsRunTheEnablingFirstAndCtrlYBelongsToTheMenuTitle)
{
    m_folder.CreateCatalogue();
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    form.activateWindow();
    // Keyboard shortcuts reach the form only when its window is active, so the test stops here if
    // it cannot get the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    QSignalSpy reindex(harness.Action("Reindexcia1"), &QAction::triggered);
    QSignalSpy edit(harness.Action("Uprav1"), &QAction::triggered);
    QSignalSpy jump(harness.Action("Skona1"), &QAction::triggered);

    // A disc added behind the window's back: Ctrl+Y renews the enabling of
    // "&Databáza" and runs nothing.
    m_folder.AddDiscs(kThreeDiscs);
    // Closing and reopening the query reads the new discs, but the menus keep the enabling of the
    // empty catalogue until a menu's enabling runs again.
    harness.Query().Close();
    harness.Query().Open();
    EXPECT_FALSE(harness.Action("Export1")->isEnabled());
    QTest::keyClick(&form, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(harness.Action("Export1")->isEnabled());
    EXPECT_EQ(reindex.count(), 0);

    // Ctrl+E: "&Prvok"'s enabling enables "&Uprav..." first, so it runs.
    EXPECT_FALSE(harness.Action("Uprav1")->isEnabled());
    QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(edit.count(), 1);

    // Ctrl+J runs jump-to, which asks for a number; the answer "2" moves the query to position 2.
    harness.Prompts().ExpectInput(QStringLiteral("poradové číslo: "), QStringLiteral("2"));
    QTest::keyClick(&form, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(jump.count(), 1);
    EXPECT_EQ(harness.Query().Position(), 2);

    // An item its enabling leaves disabled is not run.
    harness.Query().Close();
    QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(edit.count(), 1);
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
}

TEST_F(MainWindowTest, CtrlDeleteInTheGridAsksBeforeDeleting)
{
    m_folder.CreateCatalogue();
    m_folder.AddDiscs(kThreeDiscs);
    MainWindowHarness harness;
    harness.Start();
    auto* grid = harness.Find<QTableView>("DBGrid1");

    harness.Prompts().ExpectQuestion(QStringLiteral("Vymazať záznam?"), Prompts::Answer::No);
    // The Delete key with Ctrl is sent to the grid itself; "No" leaves all three records.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(harness.Query().RecordCount(), 3);
    harness.Prompts().ExpectQuestion(QStringLiteral("Vymazať záznam?"), Prompts::Answer::Yes);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(harness.Query().RecordCount(), 2);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
}

TEST_F(MainWindowTest, UntouchedNewRecordIsDroppedWhenTheGridLosesTheFocus)
{
    m_folder.CreateCatalogue();
    m_folder.AddDiscs(kThreeDiscs);
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    auto* grid = harness.Find<QTableView>("DBGrid1");
    auto* list = harness.Find<QTreeWidget>("ListView1");
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    grid->setFocus();
    // Insert adds a visible fourth row at once.
    harness.Query().Insert();
    EXPECT_EQ(grid->model()->rowCount(), 4);
    // Moving the focus out of the grid drops the untouched record, so the query is back in Browse
    // with three rows.
    list->setFocus();
    EXPECT_EQ(harness.Query().State(), ResultSetState::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 3);

    // A new record with a change stays for the user to post.
    grid->setFocus();
    harness.Query().Insert();
    harness.Query().SetText(kNAZOV_CD, "NOVY");
    EXPECT_EQ(grid->model()->index(3, 1).data().toString(), QStringLiteral("NOVY"));
    list->setFocus();
    // The changed new record is left in Insert when the grid loses the focus; the test ends
    // without posting it.
    EXPECT_EQ(harness.Query().State(), ResultSetState::Insert);
}

TEST_F(MainWindowTest, AboutAndEndItemsDoTheirCommand)
{
    m_folder.CreateCatalogue();
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    // An about box that only counts its showings.
    struct CountedAbout : TAboutBox {
        using TAboutBox::TAboutBox;
        int exec() override { return ++abouts; }
        int abouts = 0;
    } about(&form);
    // The menu item shows the box registered in Parts, as the count of 1 after the trigger proves.
    form.Parts().Put<TAboutBox>(&about);
    harness.Action("Oprograme1")->trigger();
    EXPECT_EQ(about.abouts, 1);
    harness.Action("Koniec1")->trigger();
    // The end item hides the form.
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindowTest, ServiceMenuAppearsForTheAccessCodeAsAWholeParameter)
{
    m_folder.CreateCatalogue();
    struct Case {
        QStringList arguments;
        bool service;
    };
    // Cases: no parameter; the exact code; the code in capitals after other parameters; the code
    // with a character added in front; the code with a character added at the end. Only whole
    // parameters match, in any letter case and at any position.
    const std::vector<Case> cases = {
        {{"mavora"}, false},
        {{"mavora", "opn_mntc_yes_q93bkw"}, true},
        {{"mavora", "-x", "foo", "OPN_MNTC_Yes_Q93BKW"}, true},
        {{"mavora", "xopn_mntc_yes_q93bkw"}, false},
        {{"mavora", "opn_mntc_yes_q93bkw2"}, false},
    };
    for (const Case& c : cases) {
        const bool service = ServiceModeRequested(ProgramParameters(c.arguments), ProgramSettings());
        EXPECT_EQ(service, c.service) << c.arguments.join(' ').toStdString();
        // A separate harness for each case shows the menu for the mode that was computed.
        MainWindowHarness harness(service);
        EXPECT_EQ(harness.Find<QMenu>("SERVIS1")->menuAction()->isVisible(), c.service);
    }
    // The code is a setting.
    IniFile settings = ProgramSettings();
    settings.WriteString("Main", "ServiceCode", "druhy_kod");
    EXPECT_TRUE(ServiceModeRequested(ProgramParameters({"mavora", "DRUHY_KOD"}), ProgramSettings()));
    EXPECT_FALSE(ServiceModeRequested(ProgramParameters({"mavora", "opn_mntc_yes_q93bkw"}), ProgramSettings()));
}

// what names the case in test names and messages; prepare leaves the program folder in a state
// that makes opening fail.
struct OpeningFailure {
    const char* what;
    std::function<void(ProgramFolderFixture&)> prepare;
};

// googletest calls this to print the parameter in failure messages, so a case appears by its name
// rather than as raw bytes.
void PrintTo(const OpeningFailure& failure, std::ostream* out)
{
    *out << failure.what;
}

class OpeningFailureTest : public testing::TestWithParam<OpeningFailure> {
protected:
    ProgramFolderFixture m_folder;
};

TEST_P(OpeningFailureTest, ReportsError6AndKeepsTheServiceMenuUsable)
{
    GetParam().prepare(m_folder);
    // Service mode is on, so the test can check that the service menu stays usable after the
    // failure.
    MainWindowHarness harness(true);
    // Error 6 is expected after the start-up notice the constructor already expects.
    harness.Prompts().ExpectMessage(QStringLiteral("Chyba č. 6"));
    TMavoraForm& form = harness.Start();
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    EXPECT_TRUE(harness.Prompts().ShownPrompts().back().text.startsWith(
        QStringLiteral("Chyba pri inicializácii database engine!")));
    // The start runs to its end despite the failure: the first-show steps are done and the window
    // is visible.
    EXPECT_TRUE(form.FirstShowDone());
    EXPECT_TRUE(form.isVisible());
    QMenu* service = harness.Find<QMenu>("SERVIS1");
    EXPECT_TRUE(service->menuAction()->isVisible());
    for (QAction* item : service->actions()) {
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
    // Nothing that needs a record stays enabled when the catalogue did not open.
    EXPECT_FALSE(harness.Find<QPushButton>("BitBtn1")->isEnabled());
    for (const char* name : {"Uprav1", "Vyma1", "Hada1", "Export1", "tatistika1", "SQLprkaz1"}) {
        EXPECT_FALSE(harness.Action(name)->isEnabled()) << name;
    }
}

// Cases: no catalogue file at all; a main.dbf holding a few bytes and text instead of a table,
// with a zero-filled 512-byte memo file; and a valid table cut to its first 8 catalogue columns.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, OpeningFailureTest,
    testing::Values(
        OpeningFailure{"missing", [](ProgramFolderFixture&) {}},
        OpeningFailure{"damaged",
                       [](ProgramFolderFixture& folder) {
                           folder.WriteFile("main.dbf", std::string("\x03\x7f\x01", 3) + "not a table");
                           folder.WriteFile("main.dbt", std::string(512, '\0'));
                       }},
        OpeningFailure{"eight columns",
                       [](ProgramFolderFixture& folder) {
                           std::vector<dbase::FieldDef> columns = CatalogueColumns();
                           columns.resize(8);
                           dbase::DbfTable::Create(folder.Folder() / "main.dbf", columns);
                       }}),
    [](const testing::TestParamInfo<OpeningFailure>& param) {
        std::string name = param.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(MainWindowTest, TableWithEightColumnsIsHalfSetUpWhenTheGridFails)
{
    std::vector<dbase::FieldDef> columns = CatalogueColumns();
    columns.resize(8);
    // The same table cut to 8 columns as in the failure case above, but without service mode.
    dbase::DbfTable::Create(m_folder.Folder() / "main.dbf", columns);
    MainWindowHarness harness;
    harness.Prompts().ExpectMessage(QStringLiteral("Chyba č. 6"));
    harness.Start();
    auto* grid = harness.Find<QTableView>("DBGrid1");
    // The table opens despite error 6; only the grid's setup stopped partway, after columns 2 and
    // 7 were hidden.
    EXPECT_TRUE(harness.Query().IsOpen());
    EXPECT_TRUE(grid->isColumnHidden(2));
    EXPECT_TRUE(grid->isColumnHidden(7));
    // The titles come after the hiding, which failed at column 8.
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAZOV_CD"));
}

// A click in the grid's empty area below the rows leaves the selected disc
// highlighted, as the catalogue stays on it.
TEST_F(MainWindowTest, AClickBelowTheRowsKeepsTheHighlight)
{
    m_folder.CreateCatalogue();
    m_folder.AddDiscs(kThreeDiscs);
    MainWindowHarness harness;
    harness.Start();
    auto* grid = harness.Find<QTableView>("DBGrid1");
    // A click in the middle of row 1 moves the query to position 2.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
    ASSERT_EQ(harness.Query().Position(), 2);
    // The point lies 20 pixels below the last row. With only three rows it is still inside the
    // viewport, which the assertion after it makes sure of before the click.
    const QPoint below(grid->visualRect(grid->model()->index(2, 1)).center().x(),
                       grid->visualRect(grid->model()->index(2, 1)).bottom() + 20);
    ASSERT_LT(below.y(), grid->viewport()->height());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(harness.Query().Position(), 2);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(1, QModelIndex()));
    // Exactly one row stays selected: the second.
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
}

// The name of a lent disc stops before "POŽIČANÉ": 32 capitals in the bold
// face are wider than the room, so they are cut and the tooltip has them all.
TEST_F(MainWindowTest, ALongNameOfALentDiscStaysClearOfTheLentMark)
{
    // The name of 32 capital W's is wider than the room left before the lent mark.
    const std::string name(32, 'W');
    m_folder.CreateCatalogue();
    // The first disc is lent, because it has a lent date; the second, with a short name, is not.
    m_folder.AddDiscs({{name, "", {}, false, {2004, 3, 1}, {2004, 3, 3}, 0}, {"Krátky", "", {}, false, {2004, 3, 2}, {}, 0}});
    MainWindowHarness harness;
    harness.Start();
    auto* grid = harness.Find<QTableView>("DBGrid1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    auto* shown = harness.Find<QLabel>("Label8");
    auto* lent = harness.Find<QLabel>("Label10");
    // The labels change when events run, so the test waits for the lent mark to appear before it
    // measures.
    ASSERT_TRUE(WaitFor([&] { return lent->isVisible(); }));
    // The shown name ends to the left of the lent mark; the name is cut, but it still starts with
    // the disc's own letters.
    EXPECT_LT(shown->geometry().right(), lent->geometry().left());
    EXPECT_TRUE(shown->text().startsWith(QStringLiteral("WWWW")));
    EXPECT_EQ(shown->toolTip().toStdString(), name);
    // A name that fits is shown as it is.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
    // Selecting the short name hides the lent mark; the text is then the whole name and the
    // tooltip is empty.
    ASSERT_TRUE(WaitFor([&] { return !lent->isVisible(); }));
    EXPECT_EQ(shown->text(), QStringLiteral("Krátky"));
    EXPECT_TRUE(shown->toolTip().isEmpty());
}

// A table the grid cannot show: what Refresh meets after its error 6 is
// worded in Slovak, as every failure a window shows.
TEST_F(MainWindowTest, RefreshOfATableTheGridCannotShowSaysWhyInSlovak)
{
    std::vector<dbase::FieldDef> columns = CatalogueColumns();
    // A table of 7 columns opens, but the grid needs at least 8, as the expected text says.
    columns.resize(7);
    dbase::DbfTable::Create(m_folder.Folder() / "main.dbf", columns);
    MainWindowHarness harness;
    harness.Prompts().ExpectMessage(QStringLiteral("Chyba č. 6"));
    harness.Start();
    const QString why = QStringLiteral("main.dbf: tabuľka má 7 stĺpcov; mriežka katalógu potrebuje aspoň 8");
    // A Refresh brings error 6 again and then a second message with the Slovak reason; both are
    // scripted in that order.
    harness.Prompts().ExpectMessage(QStringLiteral("Chyba č. 6")).ExpectMessage(why);
    // The zero timer queues the trigger, so it runs only when WaitFor processes events. WaitFor
    // returns once no scripted prompt is left.
    QTimer::singleShot(0, harness.Action("Refresh1"), &QAction::trigger);
    EXPECT_TRUE(WaitFor([&] { return harness.Prompts().Pending() == 0; }));
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    EXPECT_EQ(harness.Prompts().ShownPrompts().back().text, why);
}

// At the end of the program every window writes its settings; a settings
// file that cannot be written brings one box, which names the file and all
// that was not saved, instead of a box per window.
TEST_F(MainWindowTest, SettingsThatCannotBeWrittenAtTheEndAreReportedInOneBox)
{
    m_folder.CreateCatalogue();
    // A folder in place of the settings file cannot be written, even by root.
    std::filesystem::create_directory(m_folder.Folder() / "mavora.ini");
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    // Four more windows are open besides the main window; each of them has settings that are
    // written when it is destroyed.
    auto hladajF = std::make_unique<THladajF>(&form);
    auto pozicListF = std::make_unique<TPozicListF>(&form);
    auto pozicF = std::make_unique<TPozicF>(&form);
    auto movFlagF = std::make_unique<TMovFlagF>(&form);
    // A single expected message covers every failing write.
    harness.Prompts().ExpectMessage(QStringLiteral("sa nedá zapisovať"));
    {
        // The windows, and then the main window, are destroyed while end is in scope, so their
        // failing writes are gathered into the one box described above.
        SettingsAtProgramEnd end;
        end.Begin();
        movFlagF.reset();
        pozicF.reset();
        pozicListF.reset();
        hladajF.reset();
        harness.Close();
    }
    ASSERT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    const auto& box = harness.Prompts().ShownPrompts().back();
    // The box names the full path of the settings file, then lists five settings, one per line,
    // separated by \r.
    EXPECT_EQ(box.text, QStringLiteral("Do súboru nastavení ") +
                            QString::fromStdString((m_folder.Folder() / "mavora.ini").string()) +
                            QStringLiteral(" sa nedá zapisovať.\rNeuložili sa tieto nastavenia:\r"
                                           "- história iných žánrov filmov\r"
                                           "- história poznámok k požičaniu\r"
                                           "- zobrazenie zoznamu požičaných pri štarte\r"
                                           "- nastavenia hľadania\r"
                                           "- umiestnenie hlavného okna"));
    EXPECT_EQ(box.icon, Prompts::Icon::Warning);
}

TEST_F(MainWindowTest, PlacementDefaultsWithoutSettingsAndRoundTrips)
{
    m_folder.CreateCatalogue();
    {
        MainWindowHarness harness;
        TMavoraForm& form = harness.Start();
        // At 1,1 where the screen holds the whole window; the test screen is
        // exactly 800 wide, so a frame wider than that starts at its edge.
        const bool fits = form.frameGeometry().width() + 1 <= form.screen()->availableGeometry().width();
        EXPECT_EQ(form.pos(), QPoint(fits ? 1 : 0, 1));
        // Without settings the window is 800 x 559.
        EXPECT_EQ(form.size(), QSize(800, 559));
        form.move(0, 25);
        // These values are written when the harness is destroyed at the end of the block.
        form.resize(800, 640);
    }
    const IniFile settings = ProgramSettings();
    EXPECT_EQ(settings.ReadInteger("Main", "PosX", -1), 0);
    EXPECT_EQ(settings.ReadInteger("Main", "PosY", -1), 25);
    EXPECT_EQ(settings.ReadInteger("Main", "Width", -1), 800);
    EXPECT_EQ(settings.ReadInteger("Main", "Height", -1), 640);
    // The window was not maximized, so Maximized is written as false; the default of true would
    // have shown a missing key.
    EXPECT_FALSE(settings.ReadBool("Main", "Maximized", true));
    {
        MainWindowHarness harness;
        TMavoraForm& form = harness.Start();
        EXPECT_EQ(form.pos(), QPoint(0, 25));
        EXPECT_EQ(form.size(), QSize(800, 640));
    }
    // The copy from ProgramSettings() writes Maximized at once, so the next start reads it.
    IniFile(ProgramSettings()).WriteBool("Main", "Maximized", true);
    {
        MainWindowHarness harness;
        TMavoraForm& form = harness.Start();
        EXPECT_TRUE(form.isMaximized());
    }
    // Closing the maximized window keeps Maximized true in the settings.
    EXPECT_TRUE(ProgramSettings().ReadBool("Main", "Maximized", false));
}

// Placements saved for screens the machine no longer has, or edited by hand,
// end on the screen; what is shown is what is saved on leaving.
TEST_F(MainWindowTest, PlacementOffTheScreensIsPulledOntoTheScreen)
{
    struct Case {
        int x, y, width, height;
    };
    m_folder.CreateCatalogue();
    // Cases: a huge window far up and to the left; a position beyond the right and bottom; far
    // left only; far down with a wide, low window.
    for (const Case c : {Case{-5000, -5000, 99999, 99999}, Case{3000, 2000, 800, 559}, Case{-5000, 10, 800, 559},
                         Case{10, 5000, 1200, 300}}) {
        {
            IniFile settings = ProgramSettings();
            settings.WriteInteger("Main", "PosX", c.x);
            settings.WriteInteger("Main", "PosY", c.y);
            settings.WriteInteger("Main", "Width", c.width);
            settings.WriteInteger("Main", "Height", c.height);
        }
        const std::string what = std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.width) +
                                 "x" + std::to_string(c.height);
        QRect shown;
        {
            MainWindowHarness harness;
            TMavoraForm& form = harness.Start();
            const QRect area = form.screen()->availableGeometry();
            shown = form.frameGeometry();
            // A window whose smallest size is larger than the screen starts
            // at the screen's left or top edge.
            EXPECT_GE(shown.left(), area.left()) << what;
            EXPECT_GE(shown.top(), area.top()) << what;
            // The right and bottom edges stay within the area unless the window is already at its
            // minimum size, which may not fit.
            EXPECT_TRUE(shown.right() <= area.right() || form.width() == form.minimumWidth()) << what;
            EXPECT_TRUE(shown.bottom() <= area.bottom() || form.height() == form.minimumHeight()) << what;
            EXPECT_GE(form.width(), 800) << what;
            EXPECT_GE(form.height(), 559) << what;
            // The settings hold the position and size without the frame, so the later comparison
            // uses pos() and size().
            shown = QRect(form.pos(), form.size());
        }
        const IniFile settings = ProgramSettings();
        EXPECT_EQ(settings.ReadInteger("Main", "PosX", -1), shown.x()) << what;
        EXPECT_EQ(settings.ReadInteger("Main", "PosY", -1), shown.y()) << what;
        EXPECT_EQ(settings.ReadInteger("Main", "Width", -1), shown.width()) << what;
        EXPECT_EQ(settings.ReadInteger("Main", "Height", -1), shown.height()) << what;
    }
}

TEST_F(MainWindowTest, NameCaptionStandsAfterTheRecordCounter)
{
    m_folder.CreateCatalogue();
    // 10000 discs make the counter read "10000 / 10000", wide enough to reach the caption's design
    // position.
    m_folder.AddNumberedDiscs(10000);
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    auto* counter = harness.Find<QLabel>("Label2");
    auto* caption = harness.Find<QLabel>("Label7");
    auto* name = harness.Find<QLabel>("Label8");
    const QPoint designCaption = caption->pos();
    const QPoint designName = name->pos();

    harness.Query().MoveTo(10000);
    // DBGrid1ColEnter renews the counter and, with it, the positions of the caption and the name.
    form.DBGrid1ColEnter();
    ASSERT_EQ(counter->text(), QStringLiteral("10000 / 10000"));
    // Where the window was designed, the counter reaches under the caption.
    EXPECT_GT(counter->geometry().right(), designCaption.x()) << counter->geometry().right();
    EXPECT_GT(caption->x(), counter->geometry().right());
    EXPECT_GT(name->x(), caption->geometry().right());
    // The caption and the name move by the same amount, keeping their design distance.
    EXPECT_EQ(name->x() - caption->x(), designName.x() - designCaption.x());
    EXPECT_EQ(name->text(), QStringLiteral("Disk 10000"));

    // A short counter leaves both where the window was designed to have them.
    harness.Query().MoveTo(1);
    form.DBGrid1ColEnter();
    EXPECT_EQ(caption->pos(), designCaption);
    EXPECT_EQ(name->pos(), designName);
}

TEST_F(MainWindowTest, PlacementThatCannotBeWrittenReportsError24)
{
    m_folder.CreateCatalogue();
    MainWindowHarness harness;
    harness.Start();
    // A folder in place of the settings file cannot be written.
    std::filesystem::create_directory(m_folder.Folder() / "mavora.ini");
    harness.Prompts().ExpectMessage(QStringLiteral("Chyba č. 24"));
    // This Close runs without SettingsAtProgramEnd, so the placement failure is reported on its
    // own as error 24.
    harness.Close();
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
}

TEST_F(MainWindowTest, LentListHooksDecideTheLentMediaAndTheListItem)
{
    m_folder.CreateCatalogue();
    m_folder.AddDiscs(kThreeDiscs);
    MainWindowHarness harness;
    TMavoraForm& form = harness.Form();
    // The hooks are installed before Start, using Form(), so that the first show already calls
    // them.
    int startups = 0;
    bool listVisible = true;
    LendingWindows& lending = form.Parts().Get<LendingWindows>();
    // A rebuild that reports true leaves the schema marked as having lent media.
    lending.rebuildLentList = [] { return true; };
    // The start-up display of the lent list runs once, and only after Query1 is open.
    lending.startupLentDisplay = [&startups, &form] {
        EXPECT_TRUE(form.Query1().IsOpen());
        ++startups;
    };
    lending.lentListVisible = [&listVisible] { return listVisible; };
    harness.Start();
    EXPECT_TRUE(form.Schema().HasLentMedia);
    EXPECT_EQ(startups, 1);
    // While the lent list counts as visible, its menu item is disabled. Prvok1Click runs the
    // enabling again with the list hidden, which enables the item.
    EXPECT_FALSE(harness.Action("Vpispoianch1")->isEnabled());
    listVisible = false;
    form.Prvok1Click();
    EXPECT_TRUE(harness.Action("Vpispoianch1")->isEnabled());
}

TEST_F(MainWindowTest, MountTableChangeRefreshesTheNewDiscAreas)
{
    m_folder.CreateCatalogue();
    MainWindowHarness harness;
    int refreshes = 0;
    // Start is not needed: the watcher exists once the window is built.
    harness.Form().Parts().Get<IntakeWindows>().refreshNewDiscAreas = [&refreshes] { ++refreshes; };
    auto* watcher = harness.Form().findChild<MountWatcher*>();
    ASSERT_NE(watcher, nullptr);
    EXPECT_TRUE(watcher->IsWatching());
    // Emitting the signal directly calls the refresh hook once, with no real change to the mount
    // table.
    emit watcher->MountsChanged();
    EXPECT_EQ(refreshes, 1);
}

TEST_F(MainWindowTest, NewDiscPostsWhatTheDialogLeftPending)
{
    m_folder.CreateCatalogue();
    m_folder.AddDiscs(kThreeDiscs);
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    // The hook stands in for the dialog and leaves an inserted record that has not been posted.
    form.Parts().Get<IntakeWindows>().showNewDisc = [&form] {
        form.Query1().Insert();
        form.Query1().SetInteger(kPORADIE, 4);
        form.Query1().SetText(kNAZOV_CD, "NOVY");
    };
    // After the dialog, the menu command posts the pending record: the query is back in Browse
    // with a fourth record, and the grid shows it.
    form.RunMenuCommand("Nov1");
    EXPECT_EQ(harness.Query().State(), ResultSetState::Browse);
    EXPECT_EQ(harness.Query().RecordCount(), 4);
    EXPECT_EQ(harness.Find<QTableView>("DBGrid1")->model()->rowCount(), 4);
}

TEST_F(MainWindowTest, ANewDiscThatCannotBeStoredIsReportedOnceAndTheGridReturnsToItsRecord)
{
    m_folder.CreateCatalogue();
    m_folder.AddDiscs(kThreeDiscs);
    const std::filesystem::path disc = m_folder.Folder() / "disc";
    std::filesystem::create_directory(disc);
    m_folder.WriteFile("disc/a.txt", "1");
    // The bytes of main.dbf before the command, to show later that the failed post left the file
    // untouched.
    const std::string dbfBefore = m_folder.ReadFile("main.dbf");

    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    TNovyF novyF(&form);
    novyF.SetCatalogue(&harness.Query(), &form.Schema());
    // The only area offered is the test folder, under the name typed into Edit1.
    novyF.SetAreaSource([&disc] { return std::vector<Volume>{{"DISC", disc.string(), "DISC (" + disc.string() + ")"}}; });
    novyF.Edit1->setText(QStringLiteral("DISC"));
    form.Parts().Get<IntakeWindows>().showNewDisc = [&novyF] { novyF.exec(); };
    auto* grid = harness.Find<QTableView>("DBGrid1");
    // The grid is set on row 1, so the test can check that it returns to position 2 after the
    // failure.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    ASSERT_EQ(harness.Query().Position(), 2);

    // The dialog's question is answered Yes, and then exactly one failure message is expected.
    harness.Prompts()
        .ExpectQuestion(QStringLiteral("Chcete"), Prompts::Answer::Yes)
        .ExpectMessage(QStringLiteral("Došlo k chybe pri pridávaní nového záznamu!"));
    // The zero timer clicks the dialog's button once exec has started its own event loop.
    QTimer::singleShot(0, &novyF, [&novyF] { novyF.BitBtn1->click(); });
    {
        // The memo of the new record cannot be written.
        NoFileGrows full(std::filesystem::file_size(m_folder.Folder() / "main.dbt"));
        form.RunMenuCommand("Nov1");
    }
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    // Three prompts: the start-up notice, the question and one failure message.
    EXPECT_EQ(harness.Prompts().ShownPrompts().size(), 3u);  // the notice, the question, the failure
    EXPECT_EQ(harness.Query().State(), ResultSetState::Browse);
    EXPECT_EQ(harness.Query().RecordCount(), 3);
    EXPECT_EQ(harness.Query().Position(), 2);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(m_folder.ReadFile("main.dbf"), dbfBefore);

    // Moving on raises nothing: no refused record waits to be posted.
    grid->setCurrentIndex(grid->model()->index(2, 1));
    // Moving to the third record shows no further prompt, so no refused record is left waiting to
    // be posted.
    EXPECT_EQ(harness.Query().Position(), 3);
    EXPECT_EQ(harness.Prompts().ShownPrompts().size(), 3u);
}

// A QObject that throws a Failure from its event handler when it receives a User event.
class Thrower : public QObject {
protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            throw Failure("main.dbf: the record is gone");
        }
        return QObject::event(event);
    }
};

TEST_F(MainWindowTest, GeneralHandlerShowsTheFailureTextAndTheProgramGoesOn)
{
    m_folder.CreateCatalogue();
    MainWindowHarness harness;
    TMavoraForm& form = harness.Start();
    harness.Prompts().ExpectMessage(QStringLiteral("main.dbf: the record is gone"));
    Thrower thrower;
    QEvent event(QEvent::User);
    // sendEvent delivers the event at once through the application object made by the global test
    // environment. Its general handler shows the text as a critical message, and the window stays
    // open.
    QCoreApplication::sendEvent(&thrower, &event);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    EXPECT_EQ(harness.Prompts().ShownPrompts().back().icon, Prompts::Icon::Critical);
}

// The engine words what a person may see in Slovak as well; the window shows
// that, with the table, its folder and the figures, and mavora-cli keeps the
// English text.
TEST_F(MainWindowTest, GeneralHandlerShowsTheEngineFailureInSlovak)
{
    m_folder.CreateCatalogue();
    MainWindowHarness harness;
    harness.Start();
    const std::filesystem::path nowhere = m_folder.Folder() / "prázdny";
    std::filesystem::create_directory(nowhere);
    // Opens main.dbf in the given folder when it receives a User event, so the engine's failure is
    // raised while the event is being delivered.
    struct Opener : QObject {
        std::filesystem::path folder;
        bool event(QEvent* event) override
        {
            if (event->type() == QEvent::User) {
                dbase::DbfTable::Open(folder / "main.dbf", dbase::OpenMode::ReadOnly);
            }
            return QObject::event(event);
        }
    } opener;
    opener.folder = nowhere;
    // The Slovak text names the table, the folder and the reason.
    const QString expected = QString::fromStdString("main.dbf v priečinku " + nowhere.string() + ": tabuľka neexistuje");
    harness.Prompts().ExpectMessage(expected);
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&opener, &event);
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    EXPECT_EQ(harness.Prompts().ShownPrompts().back().text, expected);
    // The same open outside event delivery throws a Failure whose what() holds the English text.
    try {
        dbase::DbfTable::Open(nowhere / "main.dbf", dbase::OpenMode::ReadOnly);
        ADD_FAILURE() << "opened a table that does not exist";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "main.dbf in " + nowhere.string() + ": the table does not exist");
    }
}

TEST(ScreenSizeTest, SmallScreensAreRefusedWithAMessageWithoutOwner)
{
    // 1024 x 480 is too low and 799 x 600 too narrow; 800 x 600 is exactly enough.
    for (const auto& [size, fits] : std::vector<std::pair<QSize, bool>>{
             {{1024, 480}, false}, {{799, 600}, false}, {{800, 600}, true}, {{1920, 1080}, true}}) {
        // A fresh ScriptedPrompts for each size, so each check's prompts are counted on their own.
        ScriptedPrompts prompts;
        if (!fits) {
            prompts.ExpectMessage(QStringLiteral("minimálne 800 x 600 bodov"));
        }
        EXPECT_EQ(CheckScreenSize(size), fits);
        EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
        if (!fits) {
            EXPECT_EQ(prompts.ShownPrompts()[0].caption, QStringLiteral("Chyba"));
            // The refusal has the caption "Chyba" and no owner window.
            EXPECT_EQ(prompts.ShownPrompts()[0].owner, nullptr);
        }
    }
}

}  // namespace
}  // namespace mavora::test
