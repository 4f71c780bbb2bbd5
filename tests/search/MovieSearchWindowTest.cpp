// "Hľ&adaj špeciálne (filmy)...": the genre dialog, the walk under the
// progress display, the save dialog and the errors of the command.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "../lending/LendingTestSupport.h"
#include "../lending/ModalDriver.h"
#include "lending/MovFlag.h"
#include "search/MovieSearchWindow.h"
#include "search/prog_f.h"
#include "shared/ProgramInfo.h"
#include "shared/ScriptedPrompts.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Drives the menu command Hadapecilne1Click end to end. A ModalDriver callback answers the
// TMovFlagF genre dialog, ScriptedPrompts gives scripted answers to the save dialog and messages,
// and a RecordingProgress or a real ProgressWindow takes the walk's progress calls. Each test
// starts from a four-disc catalogue in a temporary program folder, with the dialog bound to the
// set and its flags. The fixed date 15.12.2026 keeps the banner of kHeader predictable. The tests
// follow the command's order: genre dialog, progress display, walk, save dialog, then the file or
// an error message.
const std::vector<LendingDisc> kShelf = {
    {"NOCNY_VLAK", "film", 3, "MXHNPPAAKDNTIDrS", "", "sused", {2004, 3, 12}},
    {"Votrelec", "film", 1, "MXHAPPAAKDNTIDrS"},
    {"Záloha", "", 40, "XX_NM"},
    {"Krik", "film", 0, "MXHAPPAAKDNTIDrs"},
};

const std::string kHeader = "Mavora: zoznam filmov, export dňa 15.12.2026\r\nPoradie;Názov;Dubbing CZ/SK;Poznámka;Žáner\r\n";

class MovieSearchWindowTest : public ::testing::Test {
protected:
    // The program folder points at the temporary directory; TearDown destroys the dialog first and
    // then resets the folder with an empty path, so no later test sees this one.
    void SetUp() override {
        OverrideProgramFolder(m_dir.Path());
        CreateCatalogue(m_dir.Path());
        OpenCatalogueIn(query, m_dir.Path());
        AddLendingDiscs(query, kShelf);
        flags = DetectSchemaLevel(query);
        dialog = std::make_unique<TMovFlagF>();
        dialog->SetCatalogue(&query, &flags);
    }
    void TearDown() override {
        dialog.reset();
        OverrideProgramFolder({});
    }

    // Runs the command with the genre dialog answered: the boxes clicked,
    // then confirm (or cancel).
    void Run(std::vector<QCheckBox*> boxes, bool confirm = true) {
        // The callback checks that the modal is this fixture's dialog and reads its captions
        // before clicking. A click toggles a box, so a box left checked by an earlier Run would be
        // cleared by clicking it again.
        WhenModal([this, boxes, confirm](QWidget* modal) {
            EXPECT_EQ(modal, dialog.get());
            EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Zvoľte si prosím príznaky, podľa ktorých sa bude hľdať"));
            EXPECT_EQ(dialog->BitBtn1->text(), QStringLiteral("Hľadaj"));
            EXPECT_EQ(dialog->BitBtn2->text(), QStringLiteral("Storno"));
            for (QCheckBox* box : boxes) box->click();
            (confirm ? dialog->BitBtn1 : dialog->BitBtn2)->click();
        });
        // The lambda fixes the export date, so the banner always reads 15.12.2026.
        Hadapecilne1Click({dialog.get(), &query, &flags, &progress, nullptr, [] { return dbase::DbfDate{2026, 12, 15}; }});
    }

    TempDir m_dir;
    ResultSet query;
    SchemaFlags flags;
    std::unique_ptr<TMovFlagF> dialog;
    RecordingProgress progress;
    ScriptedPrompts prompts;
};

// The shelf numbering counts record 3, Záloha, so Krik is row 4; NOCNY_VLAK's genre column shows
// only Sci-Fi of the two genres chosen.
TEST_F(MovieSearchWindowTest, ChosenGenresAreSavedWhereTheUserSays) {
    query.MoveTo(3);
    const auto file = m_dir / "filmy.csv";
    prompts.ExpectSaveFile(QStringLiteral("Export zoznamu filmov do CSV"), QString::fromStdString(file.string()));
    Run({dialog->CheckBox2, dialog->CheckBox1});  // Horor, Sci-Fi

    ASSERT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    const auto& save = prompts.ShownPrompts().at(0);
    EXPECT_EQ(save.filters, (QStringList{QStringLiteral("Comma separated values (*.csv)"), QStringLiteral("Všetky súbory (*.*)")}));
    EXPECT_EQ(save.defaultSuffix, QStringLiteral("csv"));
    EXPECT_EQ(ReadBytes(file), Utf8ToCp1250(kHeader +
                                            "1;NOCNY_VLAK;Titulky;film - požičané: sused (12.3.2004); Sci-Fi\r\n"
                                            "2;Votrelec;Dabované;film; Horror Sci-Fi\r\n"
                                            "4;Krik;Dabované;film; Horror\r\n"));
    EXPECT_EQ(progress.begins, 1);
    EXPECT_EQ(progress.ends, 1);
    // The maximum is the record count, 4, and the cursor returns to record 3, where it started.
    EXPECT_EQ(progress.maximum, 4);
    EXPECT_EQ(progress.searched, 4);
    EXPECT_EQ(progress.found, 3);
    EXPECT_EQ(query.Position(), 3);
}

// A save dialog runs an event loop of its own, as the real one does; this one
// notes what the progress window shows meanwhile.
class SaveDialogWatch : public ScriptedPrompts {
public:
    explicit SaveDialogWatch(ProgressWindow& progress) : m_progress(progress) {}
    // processEvents lets pending updates run, as a real dialog's loop would, before the labels are
    // read; Window() is null when no walk is in hand, and shownCounts then keeps its empty
    // default.
    QString SaveFile(QWidget* owner, const QString& title, const QString& directory, const QStringList& filters,
                     const QString& defaultSuffix) override {
        QCoreApplication::processEvents();
        if (TProgF* window = m_progress.Window()) shownCounts = {window->Label2->text(), window->Label4->text()};
        return ScriptedPrompts::SaveFile(owner, title, directory, filters, defaultSuffix);
    }
    std::pair<QString, QString> shownCounts;

private:
    ProgressWindow& m_progress;
};

// With only Horor chosen, 2 of the 4 records are found, and the labels must already read 4 and 2
// when the save dialog opens, so the final counts reach the window before the prompt.
TEST_F(MovieSearchWindowTest, TheSaveDialogFindsTheFinalCountsInTheProgressWindow) {
    ProgressWindow window(query, nullptr);
    SaveDialogWatch watch(window);
    watch.ExpectSaveFile(QStringLiteral("Export zoznamu filmov do CSV"), QString());
    WhenModal([this](QWidget*) {
        dialog->CheckBox2->click();  // Horor
        dialog->BitBtn1->click();
    });
    Hadapecilne1Click({dialog.get(), &query, &flags, &window, nullptr, [] { return dbase::DbfDate{2026, 12, 15}; }});
    EXPECT_TRUE(watch.Satisfied()) << watch.Report().toStdString();
    EXPECT_EQ(watch.shownCounts, std::make_pair(QStringLiteral("4"), QStringLiteral("2")));
}

// Stopping after record 1 still leads to the save dialog, and the file holds the single row found
// so far; the display is ended exactly once.
TEST_F(MovieSearchWindowTest, StopStillOffersTheRowsFoundSoFar) {
    const auto file = m_dir / "filmy.csv";
    prompts.ExpectSaveFile(QString(), QString::fromStdString(file.string()));
    progress.stopAfterSearched = 1;
    Run({dialog->CheckBox1});  // Sci-Fi
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    EXPECT_EQ(ReadBytes(file), Utf8ToCp1250(kHeader + "1;NOCNY_VLAK;Titulky;film - požičané: sused (12.3.2004); Sci-Fi\r\n"));
    EXPECT_EQ(progress.ends, 1);
}

// Cancelling the genre dialog returns before the display opens or any prompt shows. Cancelling the
// save dialog with an empty path comes after the walk, so the display opens and closes once, yet
// no file appears.
TEST_F(MovieSearchWindowTest, CancellingEitherDialogWritesNothing) {
    Run({dialog->CheckBox1}, false);
    EXPECT_EQ(progress.begins, 0);
    EXPECT_TRUE(prompts.ShownPrompts().empty());

    const auto file = m_dir / "filmy.csv";
    prompts.ExpectSaveFile(QString(), QString());
    Run({});  // Sci-Fi is still checked from the last use
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    EXPECT_EQ(progress.begins, 1);
    EXPECT_EQ(progress.ends, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(MovieSearchWindowTest, FailuresReportTheirNumbers) {
    // The progress display cannot be opened: error 1, no walk, no file.
    progress.beginResult = false;
    prompts.ExpectMessage(QStringLiteral("Chyba č. 1"));
    Run({dialog->CheckBox1});
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    EXPECT_EQ(progress.searched, 0);

    // A file that cannot be written: error 27, after the display closed.
    progress = RecordingProgress();
    // The folder 'chyba' is never created, so writing the file there fails.
    prompts.ExpectSaveFile(QString(), QString::fromStdString((m_dir / "chyba" / "filmy.csv").string()));
    prompts.ExpectMessage(QStringLiteral("Chyba pri exporte zoznamu filmov do CSV!"));
    Run({});
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    EXPECT_EQ(progress.ends, 1);
    // The error number travels in the message caption, while the message text names the export.
    EXPECT_EQ(prompts.ShownPrompts().back().caption, QStringLiteral("Chyba č. 27"));
}

}  // namespace
