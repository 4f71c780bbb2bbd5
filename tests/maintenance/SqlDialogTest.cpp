// The SQL dialog and "&SQL príkaz..." as the user meets them: the six stored
// commands, the checked one, Storno and Esc, the settings, error 11 with the
// grid back on Refresh, and the main window over rows that are not records.
#include "maintenance/sql_f.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "../gui/CatalogueFixture.h"
#include "../gui/MainWindowHarness.h"
#include "../support/TempDir.h"
#include "maintenance/MaintenanceCommands.h"
#include "search/prog_f.h"
#include "shared/Cp1250.h"
#include "shared/IniFile.h"

namespace mavora::test {
namespace {

using Strings = std::vector<std::string>;

// Types text key by key, as the user does.
void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Runs action once the dialog is showing (its own event loop runs then).
void WhenShown(QDialog* dialog, std::function<void()> action) {
    auto* timer = new QTimer(dialog);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, action] {
        if (!dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

void PressEscape(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

const std::vector<Disc> kDiscs = {
    {"Ľudovky", "zbierka", {"\\Lúčka.mp3,A---,5.3.2003,4711"}, true, {2003, 3, 5}, {}, 0},
    {"Beatles", "remaster", {"\\ABBEY.ISO,A---,1.1.2001,700"}, false, {2001, 7, 12}, {}, 0},
    {"ľudové tance", "", {}, false, {2005, 6, 30}, {}, 0},
    {"Čerešne", "film", {}, false, {2010, 1, 2}, {2011, 1, 1}, 0},
};

class SqlDialogTest : public ::testing::Test {
protected:
    IniFile Settings() const { return IniFile(m_folder.Folder() / "mavora.ini"); }
    void StoreCommand(int key, const std::string& utf8) {
        Settings().WriteString("SQL", std::to_string(key), Utf8ToCp1250(utf8));
    }
    std::string StoredCommand(int key) const {
        return Cp1250ToUtf8(Settings().ReadString("SQL", std::to_string(key), "<none>"));
    }

    ProgramFolderFixture m_folder;
};

TEST_F(SqlDialogTest, ShowsTheSixStoredCommandsAndStoresThemAtTheEndWhateverHappened) {
    StoreCommand(1, "select * from main.dbf order by NAZOV_CD");
    StoreCommand(3, "select * from main.dbf where NAZOV_CD like '%ľud%'");
    {
        TSQLF dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("SQL"));
        for (int i = 0; i < TSQLF::kCommands; ++i) {
            const QString number = QString::number(i + 1);
            auto* radio = dialog.findChild<QRadioButton*>(QStringLiteral("RadioButton") + number);
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Edit") + number);
            ASSERT_NE(radio, nullptr);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(radio->text(), QStringLiteral("Príkaz ") + number + QStringLiteral(":"));
            EXPECT_EQ(radio->property("Tag").toInt(), i);
            EXPECT_EQ(radio->isChecked(), i == 0);
            EXPECT_EQ(edit->maxLength(), 128);
        }
        EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("select * from main.dbf order by NAZOV_CD"));
        EXPECT_EQ(dialog.Edit2->text(), QString());
        EXPECT_EQ(dialog.Edit3->text(), QStringLiteral("select * from main.dbf where NAZOV_CD like '%ľud%'"));
        EXPECT_EQ(dialog.BitBtn1->text(), QStringLiteral("&Ok"));
        EXPECT_TRUE(dialog.BitBtn1->isDefault());
        EXPECT_EQ(dialog.BitBtn1->property("Tag").toInt(), 0);
        EXPECT_EQ(dialog.BitBtn2->text(), QStringLiteral("&Storno"));

        // A command of 129 characters cannot be typed.
        Type(dialog.Edit2, QString(129, QLatin1Char('x')));
        EXPECT_EQ(dialog.Edit2->text(), QString(128, QLatin1Char('x')));

        // Typed, then Storno: nothing chosen, the text stays.
        WhenShown(&dialog, [&dialog] {
            dialog.Edit5->setFocus();
            Type(dialog.Edit5, QStringLiteral("select count(*) from main where POZNAMKA like '%ľúbosť%'"));
            dialog.BitBtn2->click();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(ChosenSQL, "");
        EXPECT_EQ(StoredCommand(5), "<none>");  // written at the end only
    }
    EXPECT_EQ(StoredCommand(5), "select count(*) from main where POZNAMKA like '%ľúbosť%'");
    EXPECT_EQ(StoredCommand(2), std::string(128, 'x'));
    EXPECT_EQ(StoredCommand(6), "");
    TSQLF nextStart;
    EXPECT_EQ(nextStart.Edit5->text(), QStringLiteral("select count(*) from main where POZNAMKA like '%ľúbosť%'"));
}

TEST_F(SqlDialogTest, TheCheckedCommandIsChosenAndStaysCheckedWhileEscChoosesNothing) {
    TSQLF dialog;
    dialog.Edit1->setText(QStringLiteral("select 1"));
    dialog.Edit3->setText(QStringLiteral("select * from main where NAZOV_CD like 'č%'"));
    WhenShown(&dialog, [&dialog] {
        dialog.RadioButton3->click();
        dialog.BitBtn1->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.BitBtn1->property("Tag").toInt(), 2);
    EXPECT_EQ(ChosenSQL, Utf8ToCp1250("select * from main where NAZOV_CD like 'č%'"));

    // Opened again: "Príkaz 3:" is still checked and the last choice is gone
    // as soon as the dialog is active; Esc closes it without a new one.
    bool checkedOnShow = false;
    bool chosenEmptied = false;
    WhenShown(&dialog, [&] {
        checkedOnShow = dialog.RadioButton3->isChecked();
        chosenEmptied = ChosenSQL.empty();
        PressEscape(dialog.Edit3);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(checkedOnShow);
    EXPECT_TRUE(chosenEmptied);
    EXPECT_EQ(ChosenSQL, "");

    // The arrow keys check another button and move the choice with it.
    WhenShown(&dialog, [&dialog] {
        dialog.RadioButton3->setFocus();
        QTest::keyClick(dialog.RadioButton3, Qt::Key_Down);
        dialog.BitBtn1->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(dialog.RadioButton4->isChecked());
    EXPECT_EQ(dialog.BitBtn1->property("Tag").toInt(), 3);
    EXPECT_EQ(ChosenSQL, "");  // Edit4 is empty
}

TEST_F(SqlDialogTest, SettingsThatCannotBeWrittenReportError15) {
    std::filesystem::create_directory(m_folder.Folder() / "mavora.ini");  // not a file: reads give defaults
    ScriptedPrompts prompts;
    prompts.ExpectMessage(QStringLiteral("Chyba č. 15"));
    {
        TSQLF dialog;
        EXPECT_EQ(dialog.Edit1->text(), QString());
        dialog.Edit1->setText(QStringLiteral("select 1"));
    }
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    EXPECT_NE(prompts.ShownPrompts()[0].text.indexOf(QStringLiteral("Chyba pri čítaní / zápise konfigurácie SQLF !")),
              -1);
}

// The main window with the SQL dialog wired as the program entry does.
class SqlMenuTest : public SqlDialogTest {
protected:
    void SetUp() override {
        m_folder.CreateCatalogue();
        m_folder.AddDiscs(kDiscs);
        m_form = &m_harness.Start();
        m_dialog = std::make_unique<TSQLF>(m_form);
        m_progress = std::make_unique<ProgressWindow>(m_harness.Query(), m_form);
        m_form->Parts().Get<MaintenanceWindows>().runSqlCommand = [this] {
            RunSqlCommandDialog(*m_dialog, m_harness.Query(), *m_progress, [this] {
                m_form->SetupGrid();
                m_form->FormResize();
            });
        };
        m_grid = m_harness.Find<QTableView>("DBGrid1");
    }
    void TearDown() override {
        m_dialog.reset();
        m_progress.reset();
    }

    // Runs "&SQL príkaz..." with command in box "Príkaz <box>:", confirmed.
    void Run(int box, const QString& command) {
        WhenShown(m_dialog.get(), [this, box, command] {
            m_dialog->Edit(box - 1)->setText(command);
            m_dialog->RadioButton(box - 1)->click();
            m_dialog->BitBtn1->click();
        });
        m_harness.Action("SQLprkaz1")->trigger();
    }

    QStringList GridColumn(int column) {
        QStringList values;
        for (int row = 0; row < m_grid->model()->rowCount(); ++row)
            values << m_grid->model()->index(row, column).data().toString();
        return values;
    }

    MainWindowHarness m_harness;
    TMavoraForm* m_form = nullptr;
    std::unique_ptr<TSQLF> m_dialog;
    std::unique_ptr<ProgressWindow> m_progress;
    QTableView* m_grid = nullptr;
};

TEST_F(SqlMenuTest, RecordsOfACommandFillTheGridSortedAndStayLive) {
    Run(1, QStringLiteral("select * from main.dbf where NAZOV_CD like '%ĽUD%' order by NAZOV_CD"));
    ASSERT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    EXPECT_FALSE(m_harness.Query().IsReadOnly());
    EXPECT_EQ(GridColumn(1), (QStringList{QStringLiteral("ľudové tance"), QStringLiteral("Ľudovky")}));
    EXPECT_EQ(GridColumn(0), (QStringList{"3", "1"}));
    EXPECT_EQ(m_harness.LabelText("Label2"), QStringLiteral("1 / 2"));
    EXPECT_EQ(m_harness.LabelText("Label8"), QStringLiteral("ľudové tance"));
    // The catalogue's grid: the same hidden columns and titles.
    for (int column : {2, 4, 6, 7, 8, 9, 10}) EXPECT_TRUE(m_grid->isColumnHidden(column)) << column;
    EXPECT_EQ(m_grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Názov"));
    for (const char* item : {"Nov1", "Uprav1", "Vyma1", "Hada1", "Poian1", "Reindexcia1"})
        EXPECT_TRUE(m_harness.Action(item)->isEnabled()) << item;
    EXPECT_TRUE(m_harness.Action("SQLprkaz1")->isEnabled());

    // The first record, changed through the second row of the sorted set.
    m_harness.Query().MoveTo(2);
    m_harness.Query().SetText(kPOZNAMKA, Utf8ToCp1250("nová"));
    m_harness.Query().Post();
    ResultSet fresh;
    fresh.SetDatabaseDir(m_folder.Folder());
    fresh.SetSql("select * from main.dbf");
    fresh.Open();
    Strings notes;
    for (fresh.First(); !fresh.Eof(); fresh.Next()) notes.push_back(Cp1250ToUtf8(fresh.GetText(kPOZNAMKA)));
    EXPECT_EQ(notes, (Strings{"nová", "remaster", "", "film"}));
}

TEST_F(SqlMenuTest, AFailedCommandReportsError11AndRefreshBringsTheCatalogueBack) {
    const std::string dbf = m_folder.ReadFile("main.dbf"), dbt = m_folder.ReadFile("main.dbt");
    for (const QString& command : {QString(), QStringLiteral("delete from main.dbf"),
                                   QStringLiteral("select * from main.dbf; drop table main"),
                                   QStringLiteral("select * frm main")}) {
        m_harness.Prompts().ExpectMessage(QStringLiteral("Chyba č. 11"));
        Run(5, command);
        EXPECT_TRUE(m_harness.Prompts().Satisfied()) << command.toStdString() << m_harness.Prompts().Report().toStdString();
        EXPECT_NE(m_harness.Prompts().ShownPrompts().back().text.indexOf(
                      QStringLiteral("Chyba pri vykonávaní SQL príkazu!")),
                  -1);
        EXPECT_FALSE(m_harness.Query().IsOpen());
        EXPECT_EQ(m_grid->model()->rowCount(), 0);
        EXPECT_EQ(m_harness.LabelText("Label2"), QStringLiteral("0 / 0"));
        EXPECT_EQ(m_harness.LabelText("Label8"), QString());
        EXPECT_FALSE(m_harness.Action("SQLprkaz1")->isEnabled());
        EXPECT_EQ(m_folder.ReadFile("main.dbf"), dbf);
        EXPECT_EQ(m_folder.ReadFile("main.dbt"), dbt);

        m_harness.Action("Refresh1")->trigger();
        EXPECT_EQ(m_grid->model()->rowCount(), 4);
        EXPECT_TRUE(m_harness.Action("SQLprkaz1")->isEnabled());
    }
}

TEST_F(SqlMenuTest, ASelectionThatFindsNothingShowsAnEmptyGridWithoutAnError) {
    Run(4, QStringLiteral("select * from main.dbf where NAZOV_CD like '%nikde%'"));
    EXPECT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    EXPECT_TRUE(m_harness.Query().IsOpen());
    EXPECT_FALSE(m_harness.Query().IsReadOnly());
    EXPECT_EQ(m_grid->model()->rowCount(), 0);
    EXPECT_EQ(m_harness.LabelText("Label2"), QStringLiteral("0 / 0"));
    m_form->Databza1Click();
    m_form->Prvok1Click();
    for (const char* item : {"SQLprkaz1", "Uprav1", "Vyma1", "Hada1", "Export1"})
        EXPECT_FALSE(m_harness.Action(item)->isEnabled()) << item;
    EXPECT_TRUE(m_harness.Action("Nov1")->isEnabled());

    m_harness.Action("Refresh1")->trigger();
    EXPECT_EQ(m_grid->model()->rowCount(), 4);
    EXPECT_TRUE(m_harness.Action("SQLprkaz1")->isEnabled());
}

TEST_F(SqlMenuTest, StornoLeavesTheRowsAsTheyWere) {
    Run(1, QStringLiteral("select * from main.dbf where PORADIE = 2"));
    ASSERT_EQ(m_grid->model()->rowCount(), 1);
    WhenShown(m_dialog.get(), [this] {
        m_dialog->Edit2->setText(QStringLiteral("select * from main.dbf"));
        m_dialog->RadioButton2->click();
        m_dialog->BitBtn2->click();
    });
    // Ctrl+Q: the enabling first, then the item.
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
    QTest::keyClick(m_form, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    EXPECT_EQ(m_grid->model()->rowCount(), 1);
    EXPECT_EQ(GridColumn(1), QStringList{"Beatles"});
    EXPECT_EQ(m_dialog->Edit2->text(), QStringLiteral("select * from main.dbf"));
}

TEST_F(SqlMenuTest, ValuesOfAJoinOrAggregateAreShownReadOnlyUntilRefresh) {
    const std::string dbf = m_folder.ReadFile("main.dbf");
    Run(2, QStringLiteral("select CONT_MP3 as MP3, count(*) as POCET, sum(SUBOROV_CD) as SUBOROV_CD "
                          "from main.dbf group by CONT_MP3 order by CONT_MP3"));
    ASSERT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    ASSERT_TRUE(m_harness.Query().IsReadOnly());
    ASSERT_EQ(m_grid->model()->columnCount(), 3);
    for (int column = 0; column < 3; ++column) EXPECT_FALSE(m_grid->isColumnHidden(column));
    EXPECT_EQ(m_grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("MP3"));
    EXPECT_EQ(m_grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("POCET"));
    EXPECT_EQ(GridColumn(1), (QStringList{"3", "1"}));
    EXPECT_EQ(GridColumn(2), (QStringList{"1", "1"}));
    EXPECT_EQ(m_harness.LabelText("DBText1"), QStringLiteral("1"));  // SUBOROV_CD of the first row

    // Nothing that would change a record runs; what only reads stays.
    m_form->Databza1Click();
    m_form->Prvok1Click();
    for (const char* item : {"Nov1", "Import1", "Uprav1", "Vyma1", "Poian1", "Reindexcia1"})
        EXPECT_FALSE(m_harness.Action(item)->isEnabled()) << item;
    for (const char* item : {"Hada1", "Export1", "tatistika1", "SQLprkaz1", "Refresh1", "Skona1"})
        EXPECT_TRUE(m_harness.Action(item)->isEnabled()) << item;
    // No file list among the values: "Zobraz súbory" is off.
    EXPECT_FALSE(m_harness.Find<QPushButton>("BitBtn1")->isEnabled());
    // The grid's keys and the status fields meet no missing column.
    m_grid->setFocus();
    QTest::keyClick(m_grid, Qt::Key_Down);
    QTest::keyClick(m_grid, Qt::Key_Delete, Qt::ControlModifier);  // no question: not records
    EXPECT_EQ(m_harness.LabelText("Label2"), QStringLiteral("2 / 2"));
    EXPECT_EQ(m_harness.LabelText("Label8"), QString());
    m_harness.Prompts().ExpectInput(QStringLiteral("poradové číslo"), QStringLiteral("1"));
    m_harness.Action("Skona1")->trigger();  // no PORADIE: nothing happens
    EXPECT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    EXPECT_EQ(m_harness.Query().Position(), 2);
    EXPECT_EQ(m_folder.ReadFile("main.dbf"), dbf);

    m_harness.Action("Refresh1")->trigger();
    EXPECT_FALSE(m_harness.Query().IsReadOnly());
    EXPECT_EQ(m_grid->model()->columnCount(), 11);
    EXPECT_TRUE(m_grid->isColumnHidden(2));
    m_form->Databza1Click();
    m_form->Prvok1Click();
    for (const char* item : {"Nov1", "Uprav1", "Vyma1", "Poian1", "Reindexcia1"})
        EXPECT_TRUE(m_harness.Action(item)->isEnabled()) << item;
    EXPECT_TRUE(m_harness.Find<QPushButton>("BitBtn1")->isEnabled());

    // Values that carry the name and the file list show it.
    Run(3, QStringLiteral("select NAZOV_CD, SUBORY, length(SUBORY) as DLZKA from main.dbf where PORADIE = 1"));
    ASSERT_TRUE(m_harness.Query().IsReadOnly());
    m_form->Databza1Click();
    ASSERT_TRUE(m_harness.Find<QPushButton>("BitBtn1")->isEnabled());
    m_harness.Find<QPushButton>("BitBtn1")->click();
    EXPECT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    const auto* files = m_harness.Find<QTreeWidget>("ListView1");
    ASSERT_EQ(files->topLevelItemCount(), 1);
    EXPECT_EQ(files->topLevelItem(0)->text(0), QStringLiteral("\\Lúčka.mp3"));
}

// A command that would run for ever (a recursive count without end) runs
// under the progress window; its Stop! ends it with error 11, the grid empty
// as after any failed command, and nothing written.
TEST_F(SqlMenuTest, StopEndsARunawayCommandWithError11) {
    const std::string dbf = m_folder.ReadFile("main.dbf"), dbt = m_folder.ReadFile("main.dbt");
    m_harness.Prompts().ExpectMessage(QStringLiteral("Chyba č. 11"));
    // Stop! is pressed while the window is up, as often as it takes: the
    // window drops a request made before it became active.
    bool windowSeen = false;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (TProgF* window = m_progress->Window()) {
            windowSeen = true;
            window->Button1->click();
        }
    });
    stopper.start(20);
    // Bounded, so that without a Stop! it ends on its own, much later, with
    // its count in the grid instead of an error.
    Run(6, QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where x < 300000000) "
                          "select count(*) from c"));
    stopper.stop();
    EXPECT_TRUE(windowSeen);
    EXPECT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    EXPECT_EQ(m_progress->Window(), nullptr);
    EXPECT_FALSE(m_harness.Query().IsOpen());
    EXPECT_EQ(m_grid->model()->rowCount(), 0);
    EXPECT_EQ(m_folder.ReadFile("main.dbf"), dbf);
    EXPECT_EQ(m_folder.ReadFile("main.dbt"), dbt);
    m_harness.Action("Refresh1")->trigger();
    EXPECT_EQ(m_grid->model()->rowCount(), 4);
}

// A command with characters Windows-1250 lacks would compare "?" in their
// place: Ok refuses it with a message naming them, and the dialog stays open
// with the text as typed.
TEST_F(SqlMenuTest, ACommandWithCharactersWindows1250LacksIsRefusedByOk) {
    const QString command = QString::fromUtf8("select * from main.dbf where NAZOV_CD = '中文_disk' or NOTE = '😀'");
    m_harness.Prompts().ExpectMessage(QString::fromUtf8("Windows-1250"));
    bool stayedOpen = false;
    WhenShown(m_dialog.get(), [this, command, &stayedOpen] {
        m_dialog->Edit3->setText(command);
        m_dialog->RadioButton3->click();
        m_dialog->BitBtn1->click();
        stayedOpen = m_dialog->isVisible();
        m_dialog->BitBtn2->click();
    });
    m_harness.Action("SQLprkaz1")->trigger();
    EXPECT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    EXPECT_TRUE(stayedOpen);
    const QString text = m_harness.Prompts().ShownPrompts().back().text;
    for (const char* named : {"\"中\" (U+4E2D)", "\"文\" (U+6587)", "\"😀\" (U+1F600)"})
        EXPECT_NE(text.indexOf(QString::fromUtf8(named)), -1) << text.toStdString();
    EXPECT_EQ(m_dialog->Edit3->text(), command);
    EXPECT_EQ(m_grid->model()->rowCount(), 4);  // nothing ran
}

}  // namespace
}  // namespace mavora::test
