// The table commands as the user meets them in the main window: the edit
// dialog with its movie-flags button, delete with pack and renumbering,
// "Reindexácia..." and the upgrades of the service menu, with the program
// holding the catalogue and, where it matters, another program too.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "../gui/CatalogueFixture.h"
#include "../gui/MainWindowHarness.h"
#include "TableChangesFixture.h"
#include "dbase/DbfIo.h"
#include "intake/IntakeCommands.h"
#include "intake/uprav_f.h"
#include "lending/MovFlag.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora::test {
namespace {

using mavora::testing::LiveColumn;
using Strings = std::vector<std::string>;

// Runs action on the next modal dialog once it is shown.
void OnNextModal(std::function<void(QWidget*)> action)
{
    // The zero-delay timer fires only once the event loop turns. That happens inside the modal
    // loop of the command the caller runs next, so a test must call this before the command that
    // opens the dialog. The action then runs while that dialog is on screen.
    QTimer::singleShot(0, [action] {
        QWidget* modal = nullptr;
        // The predicate stores the widget it finds, so the loop ends with modal set to the shown
        // dialog rather than one that is still being built.
        WaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr && modal->isVisible(); });
        // A failed assertion returns only from this lambda, so action is skipped and the dialog
        // stays open for the test's own checks to fail on.
        ASSERT_NE(modal, nullptr);
        action(modal);
    });
}

// Each test builds the catalogue in a program folder and then starts the main window over it.
// Files left in the folder persist between loop passes unless a test removes them.
class TableCommandsTest : public ::testing::Test {
protected:
    // Three discs; the second's MOV_FLAG and note as given.
    void MakeCatalogue(const std::string& movFlag = "XX_NM", const std::string& note = "film 2003")
    {
        // The third disc has no file entries, and the second is changed afterwards through the
        // result set.
        m_folder.CreateCatalogue();
        m_folder.AddDiscs({{"Prvý", "a", {"\\a,A---,1.1.2001,1"}, false, {2004, 3, 1}, {}, 0},
                           {"Druhý", "b", {"\\b,A---,1.1.2001,2"}, false, {2004, 3, 2}, {}, 0},
                           {"Tretí", "c", {}, false, {2004, 3, 3}, {}, 0}});
        // The result set is scoped to this function, so the table is closed again before a harness
        // opens it.
        ResultSet query;
        mavora::testing::OpenCatalogue(query, m_folder.Folder());
        // Positions are counted from 1, so this is the second disc.
        query.MoveTo(2);
        query.SetText(kMOV_FLAG, movFlag);
        query.SetText(kPOZNAMKA, note);
        query.Post();
    }

    // The main window with the edit dialog wired as the program does.
    TMavoraForm& Start(MainWindowHarness& harness)
    {
        TMavoraForm& form = harness.Start();
        // A new dialog is made on each Start because it is bound to this harness's query and this
        // form's schema, both of which end with the harness.
        m_uprav = std::make_unique<TUpravF>();
        m_uprav->SetCatalogue(&harness.Query(), &form.Schema());
        // The form's edit hook is replaced so that it reaches this dialog. The lambda reads
        // m_uprav at call time, so it always uses the latest dialog.
        form.Parts().Get<IntakeWindows>().editSelectedDisc = [this] { m_uprav->EditSelectedDisc(); };
        return form;
    }

    // Raw file bytes, used to prove that a command wrote nothing.
    std::string Bytes(const char* name) const { return m_folder.ReadFile(name); }

    ProgramFolderFixture m_folder;
    std::unique_ptr<TUpravF> m_uprav;
};

// A bare dialog with no catalogue: only its captions, size, names and input limits are checked.
TEST_F(TableCommandsTest, EditDialogHasItsControlsCaptionsAndLimits)
{
    TUpravF dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Upraviť prvok"));
    EXPECT_EQ(dialog.size(), QSize(257, 122));
    EXPECT_EQ(dialog.LabeledEdit1Label->text(), QStringLiteral("Názov:"));
    EXPECT_EQ(dialog.LabeledEdit2Label->text(), QStringLiteral("Poznámka:"));
    // Typing stops at 32 and 64 characters, pasting keeps what fits, and a
    // longer stored text is shown whole but cannot grow.
    struct Typing {
        QLineEdit* edit;
        QString shown;
        QString typed;
        bool paste;
        int length;
    };
    // 45 characters, over the name's 32-character limit.
    const QString long45(45, QLatin1Char('N'));
    // Example for the third case: 30 'c' plus a pasted "12345" keeps only "12", giving 32. In the
    // last two cases, nothing typed or pasted is added to the 45 stored characters.
    const Typing typing[] = {
        {dialog.LabeledEdit1, QString(), QString(40, QLatin1Char('a')), false, 32},
        {dialog.LabeledEdit2, QString(), QString(70, QLatin1Char('b')), false, 64},
        {dialog.LabeledEdit1, QString(30, QLatin1Char('c')), QStringLiteral("12345"), true, 32},
        {dialog.LabeledEdit1, long45, QStringLiteral("x"), false, 45},
        {dialog.LabeledEdit1, long45, QStringLiteral("xyz"), true, 45},
    };
    for (const Typing& t : typing) {
        SCOPED_TRACE((t.shown + " + " + t.typed).toStdString());
        // setText bypasses the limit, so an over-long stored text is shown whole.
        t.edit->setText(t.shown);
        EXPECT_EQ(t.edit->text(), t.shown);
        t.edit->setFocus();
        // end(false) puts the cursor at the end without selecting, so typed text appends instead
        // of replacing.
        t.edit->end(false);
        // insert stands for a paste, which keeps only what fits; keyClicks types one key at a
        // time.
        if (t.paste)
            t.edit->insert(t.typed);
        else
            QTest::keyClicks(t.edit, t.typed);
        EXPECT_EQ(t.edit->text().size(), t.length);
        // The stored text must survive unchanged at the front.
        EXPECT_TRUE(t.edit->text().startsWith(t.shown));
    }
    // A text over the limit may still be shortened and changed within its length.
    dialog.LabeledEdit1->setText(long45);
    dialog.LabeledEdit1->end(false);
    QTest::keyClick(dialog.LabeledEdit1, Qt::Key_Backspace);
    dialog.LabeledEdit1->home(false);
    dialog.LabeledEdit1->cursorForward(true, 2);
    QTest::keyClicks(dialog.LabeledEdit1, QStringLiteral("Z"));
    EXPECT_EQ(dialog.LabeledEdit1->text(), QStringLiteral("Z") + QString(42, QLatin1Char('N')));
    EXPECT_EQ(dialog.BitBtn1->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(dialog.BitBtn2->text(), QStringLiteral("&Storno"));
    EXPECT_EQ(dialog.BitBtn3->text(), QStringLiteral("Film - príznaky"));
    // The object names must exist because code elsewhere finds the controls by name.
    for (const char* name : {"LabeledEdit1", "LabeledEdit2", "BitBtn1", "BitBtn2", "BitBtn3"})
        EXPECT_NE(dialog.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

// The flags button follows the stored note and flags.
TEST_F(TableCommandsTest, TheFlagsButtonFollowsTheFilmRuleOnTheStoredNote)
{
    struct Case {
        std::string movFlag;
        std::string note;
        bool enabled;
    };
    // With "XX_NM", the lowercase "film 2003" enables the button, while "Film" and "koncert" do
    // not. An empty flag field, or a full flag string with an empty note, enables it.
    const std::vector<Case> cases = {
        {"XX_NM", "koncert", false}, {"XX_NM", "film 2003", true}, {"XX_NM", "Film", false},
        {"", "koncert", true},       {"MXHAPPAAKDNTIDrS", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movFlag + " / " + c.note);
        // Each pass builds a fresh catalogue; the pair is removed at the end of the pass.
        MakeCatalogue(c.movFlag, c.note);
        MainWindowHarness harness;
        TMavoraForm& form = Start(harness);
        harness.Query().MoveTo(2);
        // This starts at the opposite of the expected value, so a dialog that never appeared fails
        // the check.
        bool enabled = !c.enabled;
        QString name, note;
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TUpravF*>(modal);
            ASSERT_NE(dialog, nullptr);
            enabled = dialog->BitBtn3->isEnabled();
            name = dialog->LabeledEdit1->text();
            note = dialog->LabeledEdit2->text();
            // The name edit must hold focus when the dialog opens.
            EXPECT_EQ(dialog->focusWidget(), dialog->LabeledEdit1);
            // Storno closes the dialog without writing, leaving the catalogue as it was for the
            // checks below.
            dialog->BitBtn2->click();
        });
        form.RunMenuCommand("Uprav1");
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(name, QStringLiteral("Druhý"));
        EXPECT_EQ(note.toStdString(), c.note);
        EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
        // The harness is closed first so that the table is released before its files are deleted.
        harness.Close();
        std::filesystem::remove(m_folder.Folder() / "main.dbf");
        std::filesystem::remove(m_folder.Folder() / "main.dbt");
    }
}

TEST_F(TableCommandsTest, OkStoresNameAndNoteAsTypedAndStornoWritesNothingEvenAfterAFlagChange)
{
    MakeCatalogue("", "film");
    MainWindowHarness harness;
    TMavoraForm& form = Start(harness);
    harness.Query().MoveTo(2);

    // Storno after OK in the flags dialog: not a byte changes.
    const std::string dbf = Bytes("main.dbf");
    // The inner handler is registered before BitBtn3 is clicked. Its timer then fires inside the
    // flags dialog's own modal loop, which returns before Storno is clicked.
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TUpravF*>(modal);
        dialog->LabeledEdit1->setText(QStringLiteral("ZMENENÉ"));
        OnNextModal([](QWidget* flags) {
            auto* movFlag = qobject_cast<TMovFlagF*>(flags);
            ASSERT_NE(movFlag, nullptr);
            EXPECT_EQ(movFlag->Label1->text(), QStringLiteral("Upravte nové príznaky pre film podľa vašich požiadaviek."));
            movFlag->CheckBox2->click();
            movFlag->BitBtn1->click();
        });
        dialog->BitBtn3->click();
        dialog->BitBtn2->click();
    });
    form.RunMenuCommand("Uprav1");
    EXPECT_EQ(Bytes("main.dbf"), dbf);
    // Browse state means no edit is left pending that a later move could post.
    EXPECT_EQ(harness.Query().State(), ResultSetState::Browse);
    // Moving off the record would post any pending edit, so unchanged bytes after the move show
    // that nothing was pending.
    harness.Query().MoveTo(3);
    EXPECT_EQ(Bytes("main.dbf"), dbf);

    // OK: the name keeps its blank, the flags and the other text are stored.
    harness.Query().MoveTo(2);
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TUpravF*>(modal);
        dialog->LabeledEdit1->setText(QStringLiteral("MY DISC, 2"));
        dialog->LabeledEdit2->setText(QStringLiteral("film o koňoch"));
        OnNextModal([](QWidget* flags) {
            auto* movFlag = qobject_cast<TMovFlagF*>(flags);
            // All boxes are cleared first, so the stored flags depend only on the two clicks that
            // follow and not on what the record held.
            for (QCheckBox* box : {movFlag->CheckBox2, movFlag->CheckBox3, movFlag->CheckBox4, movFlag->CheckBox5,
                                   movFlag->CheckBox6, movFlag->CheckBox7, movFlag->CheckBox8, movFlag->CheckBox1})
                box->setChecked(false);
            movFlag->CheckBox1->click();
            movFlag->CheckBox7->click();
            movFlag->ComboBox1->setEditText(QStringLiteral("Dokument"));
            movFlag->BitBtn1->click();
        });
        dialog->BitBtn3->click();
        dialog->BitBtn1->click();
    });
    form.RunMenuCommand("Uprav1");
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    const std::filesystem::path dir = m_folder.Folder();
    // LiveColumn returns stored Cp1250 bytes, hence the escaped letters. The new name keeps its
    // blank and comma as typed.
    EXPECT_EQ(LiveColumn(dir, kNAZOV_CD), (Strings{"Prv\xFD", "MY DISC, 2", "Tret\xED"}));
    EXPECT_EQ(LiveColumn(dir, kPOZNAMKA)[1], "film o ko\xF2och");
    EXPECT_EQ(LiveColumn(dir, kMOV_FLAG)[1], "MXHNPPAAKDNTIJrS");
    EXPECT_EQ(LiveColumn(dir, kINE_F)[1], "Dokument");
}

// Stored texts longer than what may be typed: a folder path stored as the name
// by the new-disc dialog, a note made by mavora-cli, a note whose "film"
// stands beyond the 64th character, an other-genre text of 64 characters.
// The dialogs show them whole, and Ok without a change writes nothing.
TEST_F(TableCommandsTest, OkWithoutAChangeKeepsStoredTextsOfAnyLength)
{
    // QString sizes count characters, not UTF-8 bytes. The assertions confirm the lengths the
    // cases rely on: 45 is over the name limit of 32, and 76 is over the note limit of 64.
    const std::string name45 = "/media/pouzivatel/ZALOHA_FOTIEK_Z_DOVOLENKY_1";
    const std::string name43 = "Koncerty a filmy z rokov devätdesiatych (1)";
    const std::string note76 = "nahrané z kazety, doplnené o obaly a texty piesní, skontrolované 3.3.2004 ok";
    // The note's "film" starts after character 64, yet disc 3 still expects the button enabled, so
    // the rule reads the whole stored note.
    const std::string note70 = std::string(64, 'p') + ", film";
    const std::string other64 = "Dokumentárny cyklus o prírode Slovenska, diely prvý až dvanásty.";
    ASSERT_EQ(QString::fromStdString(name45).size(), 45);
    ASSERT_EQ(QString::fromStdString(note76).size(), 76);
    ASSERT_EQ(QString::fromStdString(other64).size(), 64);
    m_folder.CreateCatalogue();
    m_folder.AddDiscs({{name45, "a", {}, false, {2004, 3, 1}, {}, 0},
                       {name43, note76, {}, false, {2004, 3, 2}, {}, 0},
                       {"Tretí", note70, {}, false, {2004, 3, 3}, {}, 0},
                       {"Štvrtý", "film", {}, false, {2004, 3, 4}, {}, 0}});
    {
        ResultSet query;
        mavora::testing::OpenCatalogue(query, m_folder.Folder());
        query.MoveTo(3);
        query.SetText(kMOV_FLAG, "XX_NM");
        query.Post();
        query.MoveTo(4);
        query.SetText(kMOV_FLAG, "MXHNPPAAKDNTIJrs");
        // The other-genre column is written as Cp1250 bytes, which is how it is compared at the
        // end.
        query.SetText(kINE_F, Utf8ToCp1250(other64));
        query.Post();
    }
    MainWindowHarness harness;
    TMavoraForm& form = Start(harness);
    // The snapshot is taken after the window has opened, so only the Ok clicks below could change
    // these bytes.
    const std::string dbf = Bytes("main.dbf");
    const std::string dbt = Bytes("main.dbt");

    struct Case {
        int disc;
        std::string name;
        std::string note;
        bool flagsEnabled;
    };
    const Case cases[] = {{1, name45, "a", true}, {2, name43, note76, true}, {3, "Tretí", note70, true},
                          {4, "Štvrtý", "film", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disc);
        harness.Query().MoveTo(c.disc);
        QString name, note, other;
        bool flagsEnabled = false;
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TUpravF*>(modal);
            ASSERT_NE(dialog, nullptr);
            name = dialog->LabeledEdit1->text();
            note = dialog->LabeledEdit2->text();
            flagsEnabled = dialog->BitBtn3->isEnabled();
            // Only disc 4 opens the flags dialog, to see its 64-character other text shown whole.
            // Ok there must not change it either.
            if (c.disc == 4) {
                OnNextModal([&](QWidget* flags) {
                    auto* movFlag = qobject_cast<TMovFlagF*>(flags);
                    ASSERT_NE(movFlag, nullptr);
                    other = movFlag->ComboBox1->currentText();
                    movFlag->BitBtn1->click();
                });
                dialog->BitBtn3->click();
            }
            dialog->BitBtn1->click();
        });
        form.RunMenuCommand("Uprav1");
        EXPECT_EQ(name.toStdString(), c.name);
        EXPECT_EQ(note.toStdString(), c.note);
        EXPECT_EQ(flagsEnabled, c.flagsEnabled);
        if (c.disc == 4) {
            EXPECT_EQ(other.toStdString(), other64);
        }
        EXPECT_EQ(harness.Query().State(), ResultSetState::Browse);
    }
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    const std::filesystem::path dir = m_folder.Folder();
    // The stored texts are compared as Cp1250 bytes; note70 is plain ASCII and needs no
    // conversion.
    EXPECT_EQ(LiveColumn(dir, kNAZOV_CD),
              (Strings{Utf8ToCp1250(name45), Utf8ToCp1250(name43), Utf8ToCp1250("Tretí"), Utf8ToCp1250("Štvrtý")}));
    EXPECT_EQ(LiveColumn(dir, kPOZNAMKA), (Strings{"a", Utf8ToCp1250(note76), note70, "film"}));
    EXPECT_EQ(LiveColumn(dir, kINE_F)[3], Utf8ToCp1250(other64));
    EXPECT_EQ(LiveColumn(dir, kMOV_FLAG)[3], "MXHNPPAAKDNTIJrs");
    // Byte-identical files show that Ok without a change rewrote neither the records nor the
    // memos.
    EXPECT_EQ(Bytes("main.dbt"), dbt);
    EXPECT_EQ(Bytes("main.dbf"), dbf);
}

TEST_F(TableCommandsTest, ATableWithoutMovieFlagsReportsErrorSevenWithoutTheDialog)
{
    // A level-2 table has only the first 9 catalogue columns.
    mavora::testing::MakeLevelCatalogue(m_folder.Folder(), 2, {"film"});
    MainWindowHarness harness;
    TMavoraForm& form = Start(harness);
    harness.Prompts().ExpectMessage(QStringLiteral("Chyba č. 7"));
    bool shown = false;
    // Any modal QDialog present when the loop turns is rejected and recorded, so an edit dialog
    // opened in error cannot block the test.
    QTimer::singleShot(0, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            modal->reject();
        }
    });
    form.RunMenuCommand("Uprav1");
    // This lets the timer run even if the command entered no modal loop.
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
}

TEST_F(TableCommandsTest, DeleteAsksPacksAndOffersTheRenumbering)
{
    struct Case {
        Prompts::Answer remove;
        Prompts::Answer renumber;
        Strings numbers;
        Strings names;
    };
    const std::vector<Case> cases = {
        {Prompts::Answer::Yes, Prompts::Answer::Yes, {"1", "2"}, {"Prv\xFD", "Tret\xED"}},
        {Prompts::Answer::Yes, Prompts::Answer::No, {"1", "3"}, {"Prv\xFD", "Tret\xED"}},
        {Prompts::Answer::No, Prompts::Answer::No, {"1", "2", "3"}, {"Prv\xFD", "Druh\xFD", "Tret\xED"}},
    };
    for (const Case& c : cases) {
        // A fresh catalogue each pass; the pair is deleted at the end so that the next
        // MakeCatalogue starts empty.
        MakeCatalogue();
        const std::string dbf = Bytes("main.dbf");
        {
            MainWindowHarness harness;
            TMavoraForm& form = Start(harness);
            harness.Query().MoveTo(2);
            // The second question is expected only after a Yes, since declining the delete leaves
            // nothing to renumber.
            harness.Prompts().ExpectQuestion(QStringLiteral("Naozaj chcete vymazať tento záznam z databázy?"), c.remove);
            if (c.remove == Prompts::Answer::Yes)
                harness.Prompts().ExpectQuestion(QStringLiteral("Prajete si reindexovať databázu?"), c.renumber);
            form.RunMenuCommand("Vyma1");
            EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
            // Index 1 is checked as the delete question: no caption, a question icon, and the form
            // as its owner.
            const auto& question = harness.Prompts().ShownPrompts()[1];
            EXPECT_EQ(question.caption, QString());
            EXPECT_EQ(question.icon, Prompts::Icon::Question);
            EXPECT_EQ(question.owner, &form);
            if (c.remove == Prompts::Answer::Yes) {
                EXPECT_EQ(harness.Prompts().ShownPrompts()[2].caption, QStringLiteral("Upozornenie"));
                // The grid shows the whole packed table, on its first record.
                EXPECT_EQ(harness.Query().Position(), 1);
                EXPECT_EQ(harness.Find<QTableView>("DBGrid1")->model()->rowCount(), 2);
            } else {
                // Answering No must leave the table untouched to the byte.
                EXPECT_EQ(Bytes("main.dbf"), dbf);
            }
            EXPECT_TRUE(harness.Query().IsOpen());
            EXPECT_EQ(harness.Query().RecordCount(), static_cast<int>(c.numbers.size()));
        }
        // These checks run after the harness has closed, on the files alone. Declining the
        // renumbering leaves the gap, "1", "3".
        EXPECT_EQ(LiveColumn(m_folder.Folder(), kPORADIE), c.numbers);
        EXPECT_EQ(LiveColumn(m_folder.Folder(), kNAZOV_CD), c.names);
        // Besides the pair, only the folder's ini file remains: the pack leaves no temporary
        // files.
        EXPECT_EQ(mavora::testing::Entries(m_folder.Folder()),
                  (Strings{"main.dbf", "main.dbt", "mavora.ini"}));
        std::filesystem::remove(m_folder.Folder() / "main.dbf");
        std::filesystem::remove(m_folder.Folder() / "main.dbt");
    }
}

TEST_F(TableCommandsTest, WithAnotherProgramHoldingTheTableDeleteAndUpgradeChangeNothing)
{
    MakeCatalogue();
    const std::string dbf = Bytes("main.dbf");
    const std::string dbt = Bytes("main.dbt");
    // This second shared open holds the table, so the exclusive opens that delete and upgrade need
    // both fail.
    auto other = dbase::DbfTable::Open(m_folder.Folder() / "main.dbf", dbase::OpenMode::Shared);
    MainWindowHarness harness(true);
    TMavoraForm& form = Start(harness);
    harness.Query().MoveTo(2);

    harness.Prompts().ExpectQuestion(QStringLiteral("Naozaj chcete"), Prompts::Answer::Yes);
    harness.Prompts().ExpectMessage(QStringLiteral("Chyba č. 9"));
    form.RunMenuCommand("Vyma1");
    EXPECT_TRUE(harness.Query().IsOpen());
    // The grid still shows all three discs after the failed delete.
    EXPECT_EQ(harness.Find<QTableView>("DBGrid1")->model()->rowCount(), 3);

    harness.Prompts().ExpectQuestion(QStringLiteral("DB: UpdateDB4 ?"), Prompts::Answer::Yes);
    harness.Prompts().ExpectMessage(QStringLiteral("Chyba č. 22"));
    form.RunMenuCommand("UPDATEDBalterFlagmoviesinsertINEF1");
    EXPECT_TRUE(harness.Query().IsOpen());
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();

    // Neither failed command changed a byte of the pair.
    EXPECT_EQ(Bytes("main.dbf"), dbf);
    EXPECT_EQ(Bytes("main.dbt"), dbt);
}

// A delete whose pack fails (a full disk) is a failed delete: the disc stays,
// error 9 is reported, and there is nothing to renumber.
TEST_F(TableCommandsTest, ADeleteWhosePackFailsReportsErrorNineAndKeepsTheDisc)
{
    MakeCatalogue();
    MainWindowHarness harness;
    TMavoraForm& form = Start(harness);
    harness.Query().MoveTo(2);
    harness.Prompts().ExpectQuestion(QStringLiteral("Naozaj chcete"), Prompts::Answer::Yes);
    harness.Prompts().ExpectMessage(QStringLiteral("Chyba č. 9"));
    // The disk fills up when the pack creates its new table file.
    dbase::io::SetFaultHook([](std::string_view step) {
        if (step == "create") throw Failure("main.dbf.new: creating failed: No space left on device");
    });
    form.RunMenuCommand("Vyma1");
    dbase::io::SetFaultHook(nullptr);
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    ASSERT_TRUE(harness.Query().IsOpen());
    // The failed pack leaves the query open on all three discs.
    EXPECT_EQ(harness.Find<QTableView>("DBGrid1")->model()->rowCount(), 3);
    EXPECT_EQ(LiveColumn(m_folder.Folder(), kNAZOV_CD), (Strings{"Prv\xFD", "Druh\xFD", "Tret\xED"}));
}

TEST_F(TableCommandsTest, ReindexFromTheMenuRenumbersOnYesOnly)
{
    MakeCatalogue();
    {
        ResultSet query;
        mavora::testing::OpenCatalogue(query, m_folder.Folder());
        query.MoveTo(2);
        // Giving the second disc 9 makes a gap for the renumbering to close.
        query.SetInteger(kPORADIE, 9);
        query.Post();
    }
    MainWindowHarness harness;
    Start(harness);
    harness.Query().MoveTo(3);
    // Answering No must leave the stored numbers as they were.
    harness.Prompts().ExpectQuestion(QStringLiteral("Prajete si reindexovať databázu?"), Prompts::Answer::No);
    harness.Action("Reindexcia1")->trigger();
    EXPECT_EQ(LiveColumn(m_folder.Folder(), kPORADIE), (Strings{"1", "9", "3"}));
    harness.Prompts().ExpectQuestion(QStringLiteral("Prajete si reindexovať databázu?"), Prompts::Answer::Yes);
    harness.Action("Reindexcia1")->trigger();
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    EXPECT_EQ(LiveColumn(m_folder.Folder(), kPORADIE), (Strings{"1", "2", "3"}));
    // After renumbering, the query stays on the disc it stood on and its controls are enabled
    // again.
    EXPECT_EQ(harness.Query().Position(), 3);
    EXPECT_FALSE(harness.Query().ControlsDisabled());
}

TEST_F(TableCommandsTest, UpgradeFromTheServiceMenuReopensTheCatalogueOnTheNewLevel)
{
    // A level-2 catalogue whose notes are "film", "koncert" and "x, film".
    mavora::testing::MakeLevelCatalogue(m_folder.Folder(), 2, {"film", "koncert", "x, film"});
    MainWindowHarness harness(true);
    TMavoraForm& form = Start(harness);
    EXPECT_EQ(form.Schema().Level(), 2);
    // This action is disabled at level 2 and enabled once the upgrade reaches level 3.
    EXPECT_FALSE(harness.Action("Hadapecilne1")->isEnabled());

    harness.Prompts().ExpectQuestion(QStringLiteral("DB: UpdateDB3 ?"), Prompts::Answer::No);
    harness.Action("UPDATEDBFlagsmovies1")->trigger();
    // Declining the upgrade leaves no backup file behind.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Folder() / "main.dbf.bak"));

    harness.Prompts().ExpectQuestion(QStringLiteral("DB: UpdateDB3 ?"), Prompts::Answer::Yes);
    harness.Action("UPDATEDBFlagsmovies1")->trigger();
    EXPECT_EQ(form.Schema().Level(), 3);
    EXPECT_TRUE(harness.Action("Hadapecilne1")->isEnabled());
    EXPECT_EQ(harness.Query().Position(), 3);  // the grid stands on the last record
    // After the upgrade, the last disc ("x, film") has an empty movie flag and the second
    // ("koncert") has "XX_NM".
    EXPECT_EQ(harness.Query().GetText(kMOV_FLAG), "");
    harness.Query().MoveTo(2);
    EXPECT_EQ(harness.Query().GetText(kMOV_FLAG), "XX_NM");
    EXPECT_TRUE(std::filesystem::exists(m_folder.Folder() / "main.dbf.bak"));
    EXPECT_TRUE(std::filesystem::exists(m_folder.Folder() / "_main.dbt"));

    // Running the upgrade a third time only reports the level; the unchanged bytes show that the
    // backup is not rewritten.
    const std::string bak = Bytes("main.dbf.bak");
    harness.Prompts().ExpectQuestion(QStringLiteral("DB: UpdateDB3 ?"), Prompts::Answer::Yes);
    harness.Prompts().ExpectMessage(QStringLiteral("DB: Databáza už je updatovaná na režim 3"));
    harness.Action("UPDATEDBFlagsmovies1")->trigger();
    EXPECT_EQ(Bytes("main.dbf.bak"), bak);
    EXPECT_TRUE(harness.Query().IsOpen());
    EXPECT_TRUE(harness.Prompts().Satisfied()) << harness.Prompts().Report().toStdString();
    // The final report is an information message with no caption.
    const auto& done = harness.Prompts().ShownPrompts().back();
    EXPECT_EQ(done.icon, Prompts::Icon::Information);
    EXPECT_EQ(done.caption, QString());
}

}  // namespace
}  // namespace mavora::test
