// Lending and return through the main window's "Požičaný...": the dialog
// offers only the possible action, the record, the lent mark, the lent list,
// the note history and pozic.ini follow a confirmation, and nothing follows
// a cancel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <algorithm>

#include "CatalogueFixture.h"
#include "LendingTestSupport.h"
#include "MainWindowHarness.h"
#include "ModalDriver.h"
#include "lending/LendingCommands.h"
#include "lending/MovFlag.h"
#include "lending/pozic_f.h"
#include "lending/poziclist_f.h"
#include "shared/IniFile.h"
#include "shared/QtText.h"

namespace mavora::test {
namespace {

using mavora::testing::AddLendingDiscs;
using mavora::testing::LendingDisc;
using mavora::testing::RecordingProgress;
using mavora::testing::WhenModal;

const dbase::DbfDate kToday{2026, 12, 15};

// The main window with the lending windows hooked in as the program does.
class LendingWindowTest : public ::testing::Test {
protected:
    void MakeCatalogue(const std::vector<LendingDisc>& discs) {
        m_folder.CreateCatalogue();
        ResultSet query;
        mavora::testing::OpenCatalogueIn(query, m_folder.Folder());
        AddLendingDiscs(query, discs);
    }

    // Start builds the main window and the three lending windows, parented to the form and owned
    // by the fixture. It hooks them to the harness's query and the recording progress before the
    // window starts. pozicF gets the fixed day before the hooking.
    TMavoraForm& Start() {
        harness = std::make_unique<MainWindowHarness>();
        TMavoraForm& form = harness->Form();
        pozicListF = std::make_unique<TPozicListF>(&form);
        pozicF = std::make_unique<TPozicF>(&form);
        pozicF->SetToday([] { return kToday; });
        movFlagF = std::make_unique<TMovFlagF>(&form);
        ConnectLendingWindows(form, harness->Query(), *pozicListF, *pozicF, *movFlagF, &progress);
        harness->Start();
        return form;
    }

    // Runs "Požičaný..." with the dialog handled by answer.
    void Lend(std::function<void(TPozicF&)> answer) {
        // The handler is registered before the trigger because the dialog runs modally inside
        // trigger() and returns only once closed. The handler asserts that the lending dialog is
        // what opened.
        WhenModal([this, answer](QWidget* modal) {
            ASSERT_EQ(modal, pozicF.get());
            answer(*pozicF);
        });
        harness->Action("Poian1")->trigger();
    }

    std::pair<std::string, std::string> StoredLending(int position) {
        ResultSet fresh;
        mavora::testing::OpenCatalogueIn(fresh, m_folder.Folder());
        fresh.MoveTo(position);
        return {Cp1250ToUtf8(fresh.GetText(kPOZIC)), fresh.GetText(kD_POZIC)};
    }

    // The lent mark is the visibility of the label Label10.
    bool LentMarkShown() { return harness->Find<QLabel>("Label10")->isVisible(); }

    ProgramFolderFixture m_folder;
    RecordingProgress progress;
    std::unique_ptr<MainWindowHarness> harness;
    std::unique_ptr<TPozicListF> pozicListF;
    std::unique_ptr<TPozicF> pozicF;
    std::unique_ptr<TMovFlagF> movFlagF;
};

const std::vector<LendingDisc> kThree = {{"Hudba", ""}, {"ACTION 2003", "film"}, {"Tretí", ""}};

TEST_F(LendingWindowTest, LendAndReturnRoundTrip) {
    MakeCatalogue(kThree);
    TMavoraForm& form = Start();
    ASSERT_TRUE(harness->Action("Poian1")->isEnabled());
    EXPECT_FALSE(form.Schema().HasLentMedia);
    harness->Query().MoveTo(2);
    // Walks begun so far are counted first, so only rebuilds caused by the lending are compared.
    const int rebuildsAtStart = progress.begins;

    // An unlent disc opens the dialog offering only lending (RadioButton1 enabled and checked),
    // with an empty note and today's date. On OK the note is stored with underscores, the lent
    // list and lent mark follow, and exactly one progress walk begins. The history and pozic.ini
    // keep the text as typed, with spaces.
    Lend([](TPozicF& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Požičanie"));
        EXPECT_EQ(dialog.LabeledEdit1->text(), QStringLiteral("ACTION 2003"));
        EXPECT_TRUE(dialog.LabeledEdit1->isReadOnly());
        EXPECT_EQ(dialog.ComboBox1->currentText(), QString());
        EXPECT_EQ(dialog.DateTimePicker1->date(), QDate(2026, 12, 15));
        EXPECT_TRUE(dialog.RadioButton1->isEnabled() && dialog.RadioButton1->isChecked());
        EXPECT_FALSE(dialog.RadioButton2->isEnabled());
        dialog.ComboBox1->setEditText(QStringLiteral("susedia z bloku"));
        dialog.DateTimePicker1->setDate(QDate(2004, 3, 3));
        dialog.BitBtn1->click();
    });
    EXPECT_EQ(StoredLending(2), std::make_pair(std::string("susedia_z_bloku"), std::string("3.3.2004")));
    EXPECT_EQ(harness->Query().Position(), 2);
    EXPECT_EQ(harness->Query().State(), ResultSetState::Browse);
    EXPECT_TRUE(LentMarkShown());
    EXPECT_TRUE(form.Schema().HasLentMedia);
    ASSERT_EQ(pozicListF->Lent().size(), 1U);
    EXPECT_EQ(pozicListF->Lent()[0].note, "susedia_z_bloku");
    EXPECT_EQ(progress.begins, rebuildsAtStart + 1);
    EXPECT_EQ(pozicF->History(), std::vector<std::string>{"susedia z bloku"});
    EXPECT_EQ(m_folder.ReadFile("pozic.ini"), "susedia z bloku\r\n");

    // On the lent disc the dialog shows the stored note and date and offers only the return. OK
    // clears both fields and the lent list, while the history keeps its one item. Satisfied
    // confirms that no unexpected message appeared.
    Lend([](TPozicF& dialog) {
        EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("susedia_z_bloku"));
        EXPECT_EQ(dialog.DateTimePicker1->date(), QDate(2004, 3, 3));
        EXPECT_FALSE(dialog.RadioButton1->isEnabled());
        EXPECT_TRUE(dialog.RadioButton2->isEnabled() && dialog.RadioButton2->isChecked());
        dialog.BitBtn1->click();
    });
    EXPECT_EQ(StoredLending(2), std::make_pair(std::string(), std::string()));
    EXPECT_FALSE(LentMarkShown());
    EXPECT_FALSE(form.Schema().HasLentMedia);
    EXPECT_TRUE(pozicListF->Lent().empty());
    EXPECT_EQ(pozicF->History().size(), 1U);
    EXPECT_TRUE(harness->Prompts().Satisfied()) << harness->Prompts().Report().toStdString();
}

TEST_F(LendingWindowTest, CancelOrEscChangesNothingAndWritesNothing) {
    MakeCatalogue(kThree);
    Start();
    const int rebuildsAtStart = progress.begins;
    // Both the cancel button and Escape must leave the record, the history, pozic.ini and the walk
    // count untouched.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        Lend([escape](TPozicF& dialog) {
            dialog.ComboBox1->setEditText(QStringLiteral("niekto"));
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.BitBtn2->click();
        });
        EXPECT_EQ(StoredLending(1), std::make_pair(std::string(), std::string()));
        EXPECT_EQ(harness->Query().State(), ResultSetState::Browse);
        EXPECT_TRUE(pozicF->History().empty());
        EXPECT_FALSE(std::filesystem::exists(m_folder.Folder() / "pozic.ini"));
        EXPECT_EQ(progress.begins, rebuildsAtStart);
    }
}

TEST_F(LendingWindowTest, NotesAreStoredCutToTheColumnAndTheHistoryKeepsWhatWasTyped) {
    // The history is seeded in mavora.ini with one note in capitals, and the combo box shows it at
    // start.
    IniFile(m_folder.Folder() / "mavora.ini").WriteCountedList("Pozic_f", 0, {"SUSEDIA Z BLOKU"});
    MakeCatalogue(kThree);
    Start();
    EXPECT_EQ(pozicF->ComboBox1->count(), 1);

    struct Case {
        std::string typed;
        std::string stored;
        size_t historySize;
    };
    const std::string longNote = "Peter z tretieho poschodia, ten s bicyklom a psom, vráti do Vianoc";
    const std::string shouted = "Peter z tretieho poschodia, ten s bicyklom a psom, VRÁTI do Vianoc";
    // storedForm mirrors the storing: convert to Windows-1250, cut to 64 bytes, then replace
    // spaces. Each accented letter counts as one byte, so the check above guarantees a cut.
    auto storedForm = [](const std::string& typed) {
        std::string stored = Utf8ToCp1250(typed).substr(0, 64);
        std::replace(stored.begin(), stored.end(), ' ', '_');
        return Cp1250ToUtf8(stored);
    };
    ASSERT_GT(Utf8ToCp1250(longNote).size(), 64U);
    // "susedia z bloku" matches the seeded capitals ignoring case, so the history stays at 1. The
    // empty note and longNote are added. shouted differs from longNote only in case, so it is not
    // added. The history keeps longNote whole while the record gets only 64 bytes.
    const std::vector<Case> cases = {
        {"susedia z bloku", "susedia_z_bloku", 1},  // the history has it in capitals
        {"", "", 2},
        {longNote, storedForm(longNote), 3},
        {shouted, storedForm(shouted), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Lend([&c](TPozicF& dialog) {
            dialog.ComboBox1->setEditText(QString::fromStdString(c.typed));
            // The focus leaves the box on the way to the button.
            emit dialog.ComboBox1->lineEdit()->editingFinished();
            dialog.BitBtn1->click();
        });
        EXPECT_EQ(StoredLending(1), std::make_pair(c.stored, std::string("15.12.2026")));
        EXPECT_EQ(pozicF->History().size(), c.historySize);
        // Pressing OK on the now lent disc returns it, so the next case lends again.
        Lend([](TPozicF& dialog) { dialog.BitBtn1->click(); });  // returned again
    }
    EXPECT_EQ(pozicF->ComboBox1->count(), 3);
    // pozic.ini lists the history in the order added, with the empty note as an empty line.
    EXPECT_EQ(m_folder.ReadFile("pozic.ini"), "SUSEDIA Z BLOKU\r\n\r\n" + Utf8ToCp1250(longNote) + "\r\n");

    // Destroying the dialog writes the history to mavora.ini, which is read back with "?" as the
    // default.
    pozicF.reset();  // the history reaches mavora.ini when the dialog goes
    const auto saved = IniFile(m_folder.Folder() / "mavora.ini").ReadCountedList("Pozic_f", 0, "?");
    EXPECT_EQ(saved, (std::vector<std::string>{"SUSEDIA Z BLOKU", "", Utf8ToCp1250(longNote)}));
}

TEST_F(LendingWindowTest, ACopyThatCannotBeWrittenLosesNeitherTheLendingNorTheList) {
    MakeCatalogue(kThree);
    TMavoraForm& form = Start();
    // A directory named pozic.ini makes writing the copy fail. The test expects one message naming
    // pozic.ini, and the lending, Browse state and lent list must still follow.
    std::filesystem::create_directory(m_folder.Folder() / "pozic.ini");
    // The form is made active so that the Ctrl+U key click reaches it and opens the lending
    // dialog.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    harness->Prompts().ExpectMessage(QStringLiteral("pozic.ini"));
    WhenModal([this](QWidget*) {
        pozicF->ComboBox1->setEditText(QStringLiteral("brat"));
        pozicF->BitBtn1->click();
    });
    QTest::keyClick(&form, Qt::Key_U, Qt::ControlModifier);

    EXPECT_TRUE(harness->Prompts().Satisfied()) << harness->Prompts().Report().toStdString();
    EXPECT_EQ(StoredLending(1), std::make_pair(std::string("brat"), std::string("15.12.2026")));
    EXPECT_EQ(harness->Query().State(), ResultSetState::Browse);
    EXPECT_TRUE(form.Schema().HasLentMedia);
    EXPECT_EQ(pozicListF->Lent().size(), 1U);
}

}  // namespace
}  // namespace mavora::test
