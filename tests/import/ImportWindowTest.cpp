// "&Import..." of the main window on fixtures that make_fixtures.py writes:
// the discs in the grid, the closing message with its counts, Stop!, the
// movie flags, and a refused file that leaves the catalogue as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QTableView>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../gui/CatalogueFixture.h"
#include "../gui/MainWindowHarness.h"
#include "../maintenance/ScriptedProgress.h"
#include "../support/TempDir.h"
#include "catalogue/Catalogue.h"
#include "commands/MainWindowParts.h"
#include "import/ImportCommands.h"
#include "lending/MovieFlags.h"
#include "shared/Cp1250.h"

namespace mavora::test {
namespace {

using mavora::testing::ReadBytes;
using mavora::testing::ScriptedProgress;
using mavora::testing::TempDir;

// The flags of a horror film, told apart from "no genre set".
const std::string kChosenFlags = "MXHAPPAAKDNTIDrs";

// SetUp writes the fixtures, builds a catalogue holding one disc, and starts the window. It then
// swaps in a scripted progress and replaces the file and movie-flags dialogs with lambdas that
// read the fixture's members. That way each test steers the import only through m_chosen and
// m_flagAnswers.
class ImportWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Here the two paths are wrapped in single quotes inline rather than through a helper.
        const std::string command = "python3 '" + std::string(MAVORA_SOURCE_DIR) + "/tests/import/make_fixtures.py' '" +
                                    m_fixtures.Path().string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        m_folder.CreateCatalogue();
        // One disc already exists, so imported discs start at record 2 and the grid starts with a
        // known name.
        m_folder.AddDiscs({{"Prvý", "", {"\\a.txt,A---,1.1.2001,10"}, false, {2004, 3, 1}, {}, 0}});
        m_harness.Start();
        MainWindowParts& parts = m_harness.Form().Parts();
        // The window reports progress into m_progress. TearDown puts nullptr back, so the window
        // keeps no pointer to this member past the test.
        parts.Put<Progress>(&m_progress);
        ImportWindows& windows = parts.Get<ImportWindows>();
        // Returns whatever m_chosen holds when the action runs. The dialog test clears it to stand
        // for a cancelled dialog.
        windows.chooseFile = [this] { return m_chosen; };
        // Records every volume asked about and hands out the queued answers in order. Running out
        // of answers fails the test and returns nullopt.
        windows.askMovieFlags = [this](const QString& volume) -> std::optional<std::string> {
            m_askedFor << volume;
            if (m_flagAnswers.empty()) {
                ADD_FAILURE() << "the movie flags asked once more, for " << volume.toStdString();
                return std::nullopt;
            }
            std::optional<std::string> answer = m_flagAnswers.front();
            m_flagAnswers.erase(m_flagAnswers.begin());
            return answer;
        };
    }
    void TearDown() override
    {
        m_harness.Form().Parts().Put<Progress>(nullptr);
        // Fails if any prompt announced with ExpectMessage or ExpectQuestion was not shown.
        EXPECT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    }

    // Chooses the file in the dialog and runs the command; the text of the
    // last prompt shown.
    QString Import(const QString& file)
    {
        // Must be set before the trigger, because the action reads it through chooseFile.
        m_chosen = file;
        m_harness.Action("Import1")->trigger();
        const auto& shown = m_harness.Prompts().ShownPrompts();
        // Returns an empty QString when the import showed no prompt at all.
        return shown.empty() ? QString() : shown.back().text;
    }
    QString Fixture(const char* name) const { return QString::fromStdString((m_fixtures.Path() / name).string()); }
    // The names in the grid's name column, top to bottom.
    QStringList GridNames()
    {
        // Column 1 holds the disc names. Trimming removes the padding of the fixed-width field.
        auto* grid = m_harness.Find<QTableView>("DBGrid1");
        QStringList names;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            names << grid->model()->index(row, 1).data().toString().trimmed();
        return names;
    }
    std::string Stored() const
    {
        return ReadBytes(m_folder.Folder() / "main.dbf") + ReadBytes(m_folder.Folder() / "main.dbt");
    }
    std::string Column(int record, const char* column)
    {
        ResultSet& query = m_harness.Query();
        // `record` is 1-based while GetTextAt takes a 0-based row. The stored text is Windows-1250
        // and is returned as UTF-8.
        std::string text = Cp1250ToUtf8(query.GetTextAt(record - 1, query.ColumnIndex(column)));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    TempDir m_fixtures;
    ProgramFolderFixture m_folder;
    MainWindowHarness m_harness;
    // It is built from m_harness.Query(), so m_harness must be declared above it. Members are
    // constructed in declaration order.
    ScriptedProgress m_progress{m_harness.Query()};
    QString m_chosen;
    QStringList m_askedFor;
    std::vector<std::optional<std::string>> m_flagAnswers;
};

TEST_F(ImportWindowTest, AddsEveryVolumeToTheGridAndSaysWhatItDid)
{
    // One queued answer, because only the second volume of two.hcf is a film.
    m_flagAnswers = {kChosenFlags};  // the second volume holds only a film
    // Expectations are registered before the import that shows the prompt.
    m_harness.Prompts().ExpectMessage(QStringLiteral("Pridaných diskov: 2, preskočených: 0."));
    const QString text = Import(Fixture("two.hcf"));

    EXPECT_EQ(GridNames(), (QStringList{QString::fromUtf8("Prvý"), QStringLiteral("Fotky_2003"),
                                        QString::fromUtf8("Staré_filmy")}));
    EXPECT_EQ(m_harness.Query().RecordCount(), 3);
    // The position label reads "1 / 3": the first of the one old and two new records.
    EXPECT_EQ(m_harness.LabelText("Label2"), QStringLiteral("1 / 3"));
    // One movie volume: its dialog, as after a scan, named; no question first.
    EXPECT_EQ(m_askedFor, QStringList{QString::fromUtf8("Staré filmy")});
    EXPECT_EQ(Column(3, kMOV_FLAG), Cp1250ToUtf8(SplitFlagString(kChosenFlags).movFlag));
    EXPECT_EQ(Column(2, kPOZIC), "Peter_Novák");  // CdCat's <borrow>, masked as the lending masks it
    // The maximum is the two volumes, each was searched once, and the progress ended exactly once.
    EXPECT_EQ(m_progress.maximum, 2);
    EXPECT_EQ(m_progress.searched, 2);
    EXPECT_EQ(m_progress.ended, 1);
    // The query's controls are enabled again after the import finishes.
    EXPECT_FALSE(m_harness.Query().ControlsDisabled());

    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Import je hotový.\nSúbor: ") + Fixture("two.hcf") +
                                QStringLiteral(" (CdCat)\n")))
        << text.toStdString();
    for (const char* note : {"Znaky, ktoré Windows-1250 nemá, uložené ako „?“: 2.",
                             "Súbory bez prípony vynechané ako pri skenovaní: 1.",
                             "značky MP3 1", "obsahy archívov 1", "náhľady 1", "odkazy na iné katalógy 1",
                             "Veľkosti sú približné: CdCat"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(note))) << note << "\n" << text.toStdString();
    // A run that was not stopped must not mention stopping.
    EXPECT_FALSE(text.contains(QString::fromUtf8("zastavený")));

    // The same file again adds nothing and asks nothing.
    const std::string before = Stored();
    m_harness.Prompts().ExpectMessage(QStringLiteral("Pridaných diskov: 0, preskočených: 2."));
    // The same file again: both volumes are skipped, and no movie dialog opens, since m_askedFor
    // stays at one.
    const QString again = Import(Fixture("two.hcf"));
    EXPECT_TRUE(again.contains(QString::fromUtf8("Už boli v katalógu: 2."))) << again.toStdString();
    EXPECT_EQ(m_askedFor.size(), 1);
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(GridNames().size(), 3);
}

// StopAfter(1) lets the first volume through and then stops. The added disc stays, and the message
// counts one volume as unprocessed under a warning icon.
TEST_F(ImportWindowTest, StopKeepsTheVolumesAddedAndSaysSo)
{
    m_progress.StopAfter(1);
    m_harness.Prompts().ExpectMessage(QString::fromUtf8("Import bol zastavený; pridané disky zostávajú."));
    const QString text = Import(Fixture("two.hcf"));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Pridaných diskov: 1, preskočených: 0.\n"
                                                "Nespracovaných diskov: 1")))
        << text.toStdString();
    EXPECT_EQ(m_harness.Prompts().ShownPrompts().back().icon, Prompts::Icon::Warning);
    EXPECT_EQ(GridNames(), (QStringList{QString::fromUtf8("Prvý"), QStringLiteral("Fotky_2003")}));
    // The film was the second volume, so its flags dialog never opened.
    EXPECT_TRUE(m_askedFor.isEmpty());  // the film was not reached
    EXPECT_EQ(m_progress.ended, 1);
}

// Several films: one question first; Yes gives each its dialog (a cancelled
// one is left out, as after a scan), No stores them all without genres.
TEST_F(ImportWindowTest, SeveralFilmsAreAskedAboutOnceThenEachOrNone)
{
    // Each case gives the answer to the single question, the answers of the per-film dialogs, the
    // volumes expected to be asked about, the closing counts, and the first film's MOV_FLAG.
    struct Case {
        const char* prefix;  // of the volume names, so that no case repeats another's discs
        Prompts::Answer each;
        std::vector<std::optional<std::string>> dialogs;
        QStringList asked;
        const char* counts;
        std::string firstFlag;  // MOV_FLAG of the first film
    };
    const std::vector<Case> cases = {
        {"Y", Prompts::Answer::Yes, {kChosenFlags, std::nullopt}, {"Y-A", "Y-B"},
         "Pridaných diskov: 2, preskočených: 1.", SplitFlagString(kChosenFlags).movFlag},
        {"N", Prompts::Answer::No, {}, {}, "Pridaných diskov: 3, preskočených: 0.",
         SplitFlagString(std::string(kNoGenreFlagString)).movFlag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counts);
        const std::string p = c.prefix;
        // Four rows make three volumes. A and B each hold an .avi file and are counted as films
        // (2). C holds two .txt rows in two folders.
        const std::string csv = p + "-A,\\,a.avi,1,avi,01.01.2003 10:00:00,\r\n" +
                                p + "-B,\\,b.avi,1,avi,01.01.2003 10:00:00,\r\n" +
                                p + "-C,\\Dokumenty,c.txt,1,txt,01.01.2003 10:00:00,\r\n" +
                                p + "-C,\\,d.txt,1,txt,01.01.2003 10:00:00,\r\n";
        m_folder.WriteFile(p + ".csv", csv);
        m_askedFor.clear();
        // Yes case: A takes the flags and B's dialog is cancelled, so B is left out, giving 2
        // added and 1 skipped. No case: no dialogs, and all 3 are added with the no-genre flags.
        m_flagAnswers = c.dialogs;
        m_harness.Prompts()
            .ExpectQuestion(QString::fromUtf8("disky rozpoznané ako filmové (2)"), c.each)
            .ExpectMessage(QString::fromUtf8(c.counts));
        const QString text = Import(QString::fromStdString((m_folder.Folder() / (p + ".csv")).string()));
        EXPECT_EQ(m_askedFor, c.asked);
        EXPECT_EQ(text.contains(QString::fromUtf8("Príznaky filmu neboli potvrdené: 1.")),
                  c.each == Prompts::Answer::Yes)
            << text.toStdString();
        // indexOf is 0-based and returns -1 if the name is missing. Adding 1 gives the record
        // number, or 0, which the ASSERT rejects.
        const int film = int(GridNames().indexOf(QString::fromStdString(p + "-A"))) + 1;
        ASSERT_GT(film, 0);
        EXPECT_EQ(Column(film, kMOV_FLAG), c.firstFlag);
        EXPECT_EQ(Column(film, kPOZNAMKA), "film");
        // B reaches the grid only when no per-film dialogs were given.
        EXPECT_EQ(GridNames().contains(QString::fromStdString(p + "-B")), c.each == Prompts::Answer::No);
    }
    // Records: the original disc, plus 2 from the Yes case, plus 3 from the No case.
    EXPECT_EQ(m_harness.Query().RecordCount(), 1 + 2 + 3);
}

TEST_F(ImportWindowTest, ARefusedFileNamesTheProblemAndLeavesTheCatalogueAsItWas)
{
    struct Case {
        const char* fixture;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"encrypted.hcf", "Problém: katalóg je zašifrovaný heslom programu CdCat"},
        {"truncated.hcf", "Problém: súbor je poškodený alebo neúplný."},
        {"badmagic.caf", "Miesto: bajt 0\nProblém: súbor nie je katalógom programu Cathy.\n"
                         "Podrobnosti: nie je katalógom programu Cathy (nesprávne magické číslo)\n"},
        {"cut.caf", "Problém: súbor je neúplný."},
        {"unclosed.csv", "Problém: súbor je poškodený alebo neúplný."},
        {"report_baddate.xml", "Problém: dátum sa nedá prečítať.\n"
                               "Podrobnosti: dátum „05-Foo-2004“ položky list.doc sa nedá prečítať\n"},
        {"chýba.hcf", "Problém: súbor sa nedá otvoriť."},
    };
    // Every refused case is compared with this one snapshot, so no case may leave anything behind
    // for the next one.
    const std::string before = Stored();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        m_harness.Prompts().ExpectMessage(QString::fromUtf8("Súbor sa nedá importovať:\n") + Fixture(c.fixture));
        const QString text = Import(Fixture(c.fixture));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.problem))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromUtf8("Katalóg sa nezmenil."))) << text.toStdString();
        EXPECT_EQ(m_harness.Prompts().ShownPrompts().back().icon, Prompts::Icon::Critical);
        EXPECT_EQ(Stored(), before);
        EXPECT_EQ(GridNames(), QStringList{QString::fromUtf8("Prvý")});
    }
    // No refused file got far enough to begin progress.
    EXPECT_EQ(m_progress.begun, 0);
}

// A file whose every date reads both ways: the user is asked which order it
// is, shown one date read both ways; Cancel imports nothing and says nothing.
// A file whose dates decide the order is not asked about.
TEST_F(ImportWindowTest, DatesThatReadBothWaysAreAskedAbout)
{
    // Both are captured by reference. The lambda records each question and returns whatever
    // `answer` holds at call time, starting as nullopt, which means Cancel.
    std::vector<DateOrderQuestion> asked;
    std::optional<import::DateOrder> answer;
    m_harness.Form().Parts().Get<ImportWindows>().askDateOrder = [&](const DateOrderQuestion& question) {
        asked.push_back(question);
        return answer;
    };
    const std::string before = Stored();
    // With a nullopt answer this import stores nothing and expects no message.
    Import(Fixture("ambiguous.csv"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QString::fromUtf8("Dátumy v súbore sa dajú prečítať dvojako. Napríklad 05/04/03:\n"
                                               "je to 5. apríla 2003, alebo 4. mája 2003?\n\n"
                                               "Podľa odpovede sa prečítajú všetky dátumy súboru."));
    EXPECT_EQ(asked[0].dayFirst, QString::fromUtf8("5. apríla 2003"));
    EXPECT_EQ(asked[0].monthFirst, QString::fromUtf8("4. mája 2003"));
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(GridNames(), QStringList{QString::fromUtf8("Prvý")});

    struct Case {
        import::DateOrder order;
        const char* line;
    };
    const Case cases[] = {
        {import::DateOrder::DayFirst, "\\x.txt,----,5.4.2003,1"},
        {import::DateOrder::MonthFirst, "\\x.txt,----,4.5.2003,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        answer = c.order;
        m_harness.Prompts().ExpectMessage(QStringLiteral("Pridaných diskov: 1, preskočených: 0."));
        Import(Fixture("ambiguous.csv"));
        ResultSet& query = m_harness.Query();
        // The disc just added is the last record, so the query moves there before reading its file
        // list.
        query.MoveTo(query.RecordCount());
        EXPECT_EQ(query.GetMemoLines(kSUBORY), (std::vector<std::string>{c.line}));
    }
    // Three questions in total: the cancelled one plus one for each case. Each import asks again
    // rather than remembering the answer.
    EXPECT_EQ(asked.size(), 3u);

    m_harness.Prompts().ExpectMessage(QStringLiteral("Pridaných diskov: 2, preskočených: 0."));
    // This file's dates settle the order themselves, so no question is asked and the count stays
    // at 3.
    Import(Fixture("comma_dmy_header.csv"));
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(ImportWindowTest, TheFileDialogOffersEachFormatAndAllOfThem)
{
    EXPECT_EQ(ImportFileFilters(),
              (QStringList{QString::fromUtf8("Všetky podporované (*.hcf *.csv *.txt *.caf *.xml)"),
                           QStringLiteral("CdCat (*.hcf)"), QStringLiteral("Virtual Volumes View (*.csv *.txt)"),
                           QStringLiteral("Cathy (*.caf)"), QStringLiteral("WhereIsIt (*.xml)"),
                           QString::fromUtf8("Všetky súbory (*)")}));
    // Cancelling the dialog changes nothing and shows nothing.
    const std::string before = Stored();
    // An empty choice stands for a cancelled file dialog. The import must then write nothing,
    // begin no progress and show no prompt, which TearDown checks.
    m_chosen.clear();
    m_harness.Action("Import1")->trigger();
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(m_progress.begun, 0);
}

}  // namespace
}  // namespace mavora::test
