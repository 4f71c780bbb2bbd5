// "&Hľadaj..." driven through the main window as a user does it: Ctrl+F, the
// dialog, the walk under the progress window with Stop! after the third
// record, the results window, right-click and save (read back by unrtf), Esc;
// and the numbered failures.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "../gui/CatalogueFixture.h"
#include "../gui/MainWindowHarness.h"
#include "UnrtfReader.h"
#include "search/ReportView.h"
#include "search/SearchCommand.h"
#include "search/SearchCommands.h"
#include "search/hladaj_f.h"
#include "search/prog_f.h"
#include "search/vysledkyhladania_f.h"
#include "shared/Cp1250.h"

namespace mavora::test {
namespace {

// The progress window of the program, with a user who presses Stop! once the
// given number of records has been searched.
class UserPressesStop : public Progress {
public:
    // Wraps the real progress window and forwards every call to it. With afterRecords 0 the click
    // never happens, because the count is compared only after a positive step and so is at least
    // 1.
    UserPressesStop(ProgressWindow& window, int afterRecords) : m_window(window), m_after(afterRecords) {}
    bool BeginProgress(int maximum, bool showSearched, bool showFound) override {
        // The count starts over at each search, so the click comes after the given number of
        // records of this walk alone.
        m_searched = 0;
        const bool begun = m_window.BeginProgress(maximum, showSearched, showFound);
        // Once any BeginProgress has produced a window this stays true, so a test can tell whether
        // the walk ever opened the progress window.
        windowSeen = windowSeen || m_window.Window() != nullptr;
        return begun;
    }
    bool ShowVariationProgress(int count, int rate, int current, bool show) override {
        return m_window.ShowVariationProgress(count, rate, current, show);
    }
    // The step goes to the window first, so it shows the count before the click. Only an exact
    // match clicks: with afterRecords 3, steps of 1 click on the third, but steps of 2 and 2 pass
    // over 3 and never click.
    void StepProgress(int searchedDelta, int foundDelta) override {
        m_window.StepProgress(searchedDelta, foundDelta);
        m_searched += searchedDelta;
        if (searchedDelta > 0 && m_searched == m_after && m_window.Window())
            QTest::mouseClick(m_window.Window()->Button1, Qt::LeftButton);
    }
    // The stop is read back from the real window, so it counts only if the click on Button1
    // reached it.
    bool StopRequested() const override { return m_window.StopRequested(); }
    bool EndProgress() override { return m_window.EndProgress(); }

    bool windowSeen = false;

private:
    ProgressWindow& m_window;
    int m_after;
    int m_searched = 0;
};

// A progress display that cannot be opened.
class BrokenProgress : public Progress {
public:
    // Every call reports failure; in the failure test this is the case that must end in "Chyba č.
    // 1".
    bool BeginProgress(int, bool, bool) override { return false; }
    bool ShowVariationProgress(int, int, int, bool) override { return false; }
    void StepProgress(int, int) override {}
    bool StopRequested() const override { return false; }
    bool EndProgress() override { return false; }
};

// A fixed time makes the last report line predictable: "Koniec vyhľadávania: 5.3.2004, 9:05:07."
ReportTime FixedClock() {
    return {"5.3.2004", "9:05:07"};
}

// Each disc i lists a folder, Pieseň_i.mp3 and song_i.txt, and is dated 2004-3-i. A search for
// "song" therefore hits exactly one file per disc, so stopping after three discs leaves three
// hits.
std::vector<Disc> SixDiscs() {
    std::vector<Disc> discs;
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        discs.push_back({"DISK_" + n, "poznámka " + n,
                         {"\\Hudba,----,5.3.2003,0", "\\Hudba\\Pieseň_" + n + ".mp3,A---,5.3.2003,4711",
                          "\\Hudba\\song_" + n + ".txt,A---,5.3.2003,12"},
                         true, {2004, 3, i}, {}, 0});
    }
    return discs;
}

class SearchFlowTest : public ::testing::Test {
protected:
    // Must run before CtrlF. The catalogue is filled before the harness starts, so the main window
    // opens with all six discs. The dialog, results and progress windows are all given the form as
    // parent.
    void StartWith(const std::vector<Disc>& discs) {
        m_folder.CreateCatalogue();
        m_folder.AddDiscs(discs);
        m_harness = std::make_unique<MainWindowHarness>();
        TMavoraForm& form = m_harness->Start();
        m_dialog = std::make_unique<THladajF>(&form);
        m_dialog->SetSchema(&form.Schema());
        m_results = std::make_unique<TVysledkyHladaniaF>(&form);
        m_progress = std::make_unique<ProgressWindow>(m_harness->Query(), &form);
    }
    // The windows were created with the form as parent, so they are destroyed before the harness
    // takes the form down.
    void TearDown() override {
        m_results.reset();
        m_dialog.reset();
        m_progress.reset();
        m_harness.reset();
    }

    // Runs act on each window of the command as it comes up, then presses
    // Ctrl+F and returns when the command is over.
    void CtrlF(const std::function<void()>& inDialog, const std::function<void()>& inResults) {
        // Each flag lets its callback run at most once, even though the timer keeps firing.
        bool dialogDone = false, resultsDone = false;
        QTimer driver;
        // The timer keeps firing inside the modal loops that Ctrl+F starts. It runs the dialog
        // callback once the dialog is visible, and the results callback once the results window is
        // visible.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (!dialogDone && m_dialog->isVisible()) {
                dialogDone = true;
                inDialog();
            } else if (!resultsDone && m_results->isVisible()) {
                resultsDone = true;
                resultsShown = true;
                inResults();
            }
        });
        driver.start(5);
        TMavoraForm& form = m_harness->Form();
        // The shortcut belongs to the active window: wait until the windows
        // of the previous command have given the activation back in full.
        form.activateWindow();
        // An ASSERT in a void helper only returns from it, so on timeout Ctrl+F is never pressed.
        ASSERT_TRUE(WaitFor([&] {
            return QApplication::activeWindow() == &form && QGuiApplication::focusWindow() == form.windowHandle() &&
                   QApplication::activeModalWidget() == nullptr;
        }));
        QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
        // keyClick returns only after the whole command has finished, so this checks that the
        // dialog came up at all.
        EXPECT_TRUE(dialogDone) << "Ctrl+F showed the dialog";
    }

    // The report holds cp1250 text; converting each line lets the tests compare it with UTF-8
    // literals.
    std::vector<std::string> ReportLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : m_results->Report().Lines()) lines.push_back(Cp1250ToUtf8(line));
        return lines;
    }

    ProgramFolderFixture m_folder;
    std::unique_ptr<MainWindowHarness> m_harness;
    std::unique_ptr<THladajF> m_dialog;
    std::unique_ptr<TVysledkyHladaniaF> m_results;
    std::unique_ptr<ProgressWindow> m_progress;
    // Set by the timer when the results window appears; the failure test clears it before each
    // case.
    bool resultsShown = false;
};

TEST_F(SearchFlowTest, StopAfterTheThirdRecordThenSaveTheReportAndCloseWithEsc) {
    StartWith(SixDiscs());
    ResultSet& query = m_harness->Query();
    query.MoveTo(5);
    UserPressesStop user(*m_progress, 3);
    // Replaces the search step of the Ctrl+F command, so Hada1Click runs with the stopping user
    // and the fixed clock.
    m_harness->Form().Parts().Get<SearchWindows>().search = [&] { Hada1Click(*m_dialog, *m_results, query, user, FixedClock); };
    const std::filesystem::path saved = m_folder.Folder() / "hľadanie.rtf";
    // The save question is answered Yes and the file dialog returns a path in the catalogue
    // folder; Satisfied() at the end checks that both were asked.
    m_harness->Prompts()
        .ExpectQuestion(QStringLiteral("Chcete uložiť výsledky do súboru?"), Prompts::Answer::Yes)
        .ExpectSaveFile(QStringLiteral("Uloženie výsledku hľadania"), QString::fromStdString(saved.string()));

    CtrlF(
        [&] {
            EXPECT_TRUE(m_dialog->isModal());
            m_dialog->TabbedNotebook1->setCurrentIndex(2);
            m_dialog->RadioButton5->click();
            // The typed "song" appears in the report as "SONG."
            QTest::keyClicks(m_dialog->Edit4, "song");
            ASSERT_TRUE(m_dialog->BitBtn1->isEnabled());
            QTest::mouseClick(m_dialog->BitBtn1, Qt::LeftButton);
        },
        [&] {
            ReportView* view = m_results->RichEdit1;
            // The right-click brings up the scripted save question and file dialog before Esc is
            // pressed.
            QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
            view->setFocus();
            // Esc closes the results window, which ends the command and lets CtrlF return.
            QTest::keyClick(view, Qt::Key_Escape);
        });

    EXPECT_TRUE(user.windowSeen);
    EXPECT_TRUE(resultsShown);
    EXPECT_FALSE(m_results->isVisible()) << "Esc closed the results";
    EXPECT_EQ(m_progress->Window(), nullptr) << "the progress window is gone";
    EXPECT_EQ(query.Position(), 5) << "back on the record selected before";
    EXPECT_FALSE(query.ControlsDisabled());
    EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();

    const std::vector<std::string> lines = ReportLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Mavora");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Hľadá sa výraz: SONG."), lines.end());
    // Only the first three discs were searched.
    for (int i = 1; i <= 6; ++i) {
        const std::string file = "  \\Hudba\\song_" + std::to_string(i) + ".txt";
        EXPECT_EQ(std::find(lines.begin(), lines.end(), file) != lines.end(), i <= 3) << file;
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Počet nájdených záznamov: 3"), lines.end());
    EXPECT_EQ(lines.back(), "Koniec vyhľadávania: 5.3.2004, 9:05:07.");

    // The saved file holds the same lines.
    std::vector<std::string> folded;
    // The expected lines go through FoldBlanks before they are compared with the HTML lines unrtf
    // reads back from the saved file.
    for (const std::string& line : lines) folded.push_back(testing::FoldBlanks(line));
    EXPECT_EQ(testing::UnrtfHtmlLines(saved), folded);
}

TEST_F(SearchFlowTest, StornoSearchesNothing) {
    StartWith(SixDiscs());
    // A line already in the report shows that cancelling the dialog leaves the earlier report
    // untouched.
    m_results->Report().Add("earlier report");
    UserPressesStop user(*m_progress, 0);
    m_harness->Form().Parts().Get<SearchWindows>().search = [&] { Hada1Click(*m_dialog, *m_results, m_harness->Query(), user, FixedClock); };
    // Esc in the dialog cancels it, so the results callback is never expected to run.
    CtrlF([&] { QTest::keyClick(m_dialog->Edit4, Qt::Key_Escape); }, [] {});
    EXPECT_FALSE(user.windowSeen);
    EXPECT_FALSE(resultsShown);
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"earlier report"});
}

TEST_F(SearchFlowTest, FailuresAreReportedByNumberAndShowNoReport) {
    StartWith(SixDiscs());
    struct Case {
        const char* name;
        bool brokenProgress;
        bool fulltext;
        const char* caption;
    };
    // Every case types the same impossible date, yet the first must report error 1. A progress
    // display that cannot open is therefore reported before the date is read.
    const Case cases[] = {
        {"no progress window", true, false, "Chyba č. 1"},
        {"a date that is no date", false, false, "Chyba č. 10"},
        {"the same with Fulltext", false, true, "Chyba č. 25"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop; the lambda below holds a reference to it, which stays valid
        // because CtrlF returns within the same iteration.
        BrokenProgress broken;
        Progress& progress = c.brokenProgress ? static_cast<Progress&>(broken) : *m_progress;
        m_harness->Form().Parts().Get<SearchWindows>().search = [&] {
            Hada1Click(*m_dialog, *m_results, m_harness->Query(), progress, FixedClock);
        };
        m_harness->Prompts().ExpectMessage(QString::fromUtf8(c.caption));
        resultsShown = false;
        CtrlF(
            [&] {
                m_dialog->TabbedNotebook1->setCurrentIndex(2);
                m_dialog->RadioButton3->click();
                m_dialog->Edit2->setText("31.2.2004");
                m_dialog->CheckBox7->setChecked(c.fulltext);
                m_dialog->BitBtn1->click();
            },
            [&] { m_results->reject(); });
        EXPECT_FALSE(resultsShown) << c.name;
        EXPECT_TRUE(m_harness->Prompts().Satisfied()) << c.name << m_harness->Prompts().Report().toStdString();
        EXPECT_FALSE(m_harness->Query().ControlsDisabled()) << c.name;
        // Even after a failure the progress window must be closed and the controls enabled again.
        EXPECT_EQ(m_progress->Window(), nullptr) << c.name;
    }
}

}  // namespace
}  // namespace mavora::test
