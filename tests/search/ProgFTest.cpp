// The progress window of the walks: counters, bar, Stop!, the variation
// panel, the record the walk returns to and the suspended bound controls.
#include "search/prog_f.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../catalogue/CatalogueFixture.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Exercises ProgressWindow and the TProgF window it shows. BeginProgress opens the window over a
// main widget and disables the set's bound controls; StepProgress adds to the searched and found
// counts; ShowVariationProgress reveals a second panel; StopRequested reports a Stop! press.
// EndProgress closes the window, returns the set to the record selected at Begin and re-enables
// its controls. EndAndReadFinal reads the labels from a zero-delay timer, because EndProgress
// keeps the window shown through a pause that runs the event loop, and the window is gone once it
// returns.
class ProgFTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<Disc> discs;
        for (int i = 1; i <= 6; ++i) discs.push_back({"DISK_" + std::to_string(i), "", {}});
        MakeCatalogue(m_dir.Path(), discs);
        OpenCatalogue(query, m_dir.Path());
    }

    // The labels of the window as EndProgress leaves them for its pause.
    struct Final {
        QString searched, found, variations, current;
        int bar = -1, barMaximum = -1;
        bool seen = false;
    };
    Final EndAndReadFinal(ProgressWindow& progress) {
        Final final;
        QTimer::singleShot(0, [&] {
            if (TProgF* window = progress.Window()) {
                final = {window->Label2->text(), window->Label4->text(), window->Label6->text(),
                         window->Label10->text(), window->ProgressBar1->value(), window->ProgressBar1->maximum(),
                         true};
            }
        });
        EXPECT_TRUE(progress.EndProgress());
        return final;
    }

    TempDir m_dir;
    ResultSet query;
    QWidget mainWindow;
};

// A maximum of 0 still shows the window; the size, flags and captions pin its layout, and every
// listed object name must be findable as a child.
TEST_F(ProgFTest, EmptyWalkShowsTheWindowWithZeroCountersAndClosesIt) {
    ProgressWindow progress(query, &mainWindow);
    ASSERT_TRUE(progress.BeginProgress(0, true, true));
    TProgF* window = progress.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Stav procesu..."));
    EXPECT_EQ(window->size(), QSize(457, 61));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window->Button1->text(), QStringLiteral("Stop!"));
    EXPECT_TRUE(window->Button1->isDefault());
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Prehľadané médiá:"));
    EXPECT_EQ(window->Label3->text(), QStringLiteral("Nájdených:"));
    for (const char* name : {"ProgressBar1", "Label1", "Label2", "Label3", "Label4", "Button1", "Panel1", "Label5",
                             "Label6", "Label7", "Label8", "Label9", "Label10"})
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_FALSE(progress.StopRequested());

    const Final final = EndAndReadFinal(progress);
    ASSERT_TRUE(final.seen) << "the window stays through the pause";
    EXPECT_EQ(final.searched, "0");
    EXPECT_EQ(final.found, "0");
    EXPECT_EQ(final.bar, 0);
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_FALSE(progress.EndProgress()) << "no walk in hand";
    progress.StepProgress(1, 1);  // between walks: nothing, no crash
    EXPECT_FALSE(progress.StopRequested());
}

// With false as the third argument, the found caption and count start disabled, yet StepProgress
// still adds to the found count.
TEST_F(ProgFTest, MoreStepsThanTheMaximumFillTheBarAndTheCountersKeepCounting) {
    ProgressWindow progress(query, &mainWindow);
    ASSERT_TRUE(progress.BeginProgress(3, true, false));
    TProgF* window = progress.Window();
    EXPECT_TRUE(window->Label2->isEnabled());
    EXPECT_FALSE(window->Label3->isEnabled());
    EXPECT_FALSE(window->Label4->isEnabled());
    // Many quick steps, far more than the window is painted for.
    for (int i = 0; i < 200000; ++i) {
        progress.StepProgress(1, 0);
        progress.StepProgress(0, 2);
    }
    const Final final = EndAndReadFinal(progress);
    ASSERT_TRUE(final.seen);
    EXPECT_EQ(final.searched, "200000");
    EXPECT_EQ(final.found, "400000");
    EXPECT_EQ(final.bar, final.barMaximum);
    EXPECT_EQ(final.barMaximum, 3);
}

// The walk starts at record 1 although record 5 was selected. Pressing Stop! on the third record
// sets the request, and the loop breaks after that record's step. EndProgress then returns to
// record 5, re-enables the controls and clears the request.
TEST_F(ProgFTest, StopAfterTheThirdRecordEndsTheWalkThereAndReturnsToTheSelectedRecord) {
    ProgressWindow progress(query, &mainWindow);
    query.MoveTo(5);
    ASSERT_TRUE(progress.BeginProgress(query.RecordCount(), true, true));
    EXPECT_TRUE(query.ControlsDisabled());
    query.First();
    int tested = 0;
    while (!query.Eof()) {
        ++tested;
        if (tested == 3) progress.Window()->Button1->click();
        query.Next();
        progress.StepProgress(1, 0);
        if (progress.StopRequested()) break;
    }
    EXPECT_EQ(tested, 3);
    EXPECT_TRUE(progress.Window()->isVisible()) << "the window stays until the walk ends it";
    const Final final = EndAndReadFinal(progress);
    EXPECT_EQ(final.searched, "3");
    EXPECT_EQ(query.Position(), 5);
    EXPECT_FALSE(query.ControlsDisabled());
    EXPECT_FALSE(progress.StopRequested());
}

// The click is posted, not sent, so it is handled only if StepProgress lets queued events through.
// 5000 one-millisecond steps bound the wait, and both a searched step and a found step must let it
// through.
TEST_F(ProgFTest, AClickOnStopReachesTheWalkThroughTheEventsItLetsThrough) {
    // Steps of records, and of found items within one long record.
    for (const auto& [searched, found] : {std::pair{1, 0}, std::pair{0, 1}}) {
        ProgressWindow progress(query, &mainWindow);
        ASSERT_TRUE(progress.BeginProgress(1000, true, true));
        QPushButton* stop = progress.Window()->Button1;
        const QPointF centre = QRectF(stop->rect()).center();
        const QPointF global = stop->mapToGlobal(centre);
        QApplication::postEvent(stop, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
        QApplication::postEvent(stop, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
        // A slow walk: each step takes a millisecond.
        int steps = 0;
        while (!progress.StopRequested() && steps < 5000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            progress.StepProgress(searched, found);
            ++steps;
        }
        EXPECT_TRUE(progress.StopRequested()) << "the click was never handled during the walk " << searched;
        progress.EndProgress();
    }
}

// The panel lies at or below the window's height until ShowVariationProgress gets true as its last
// argument; a call with false returns false and leaves it hidden. Once shown, the window grows to
// a frame height of at least 127, keeps width 457, and its labels keep the last count passed,
// 4999.
TEST_F(ProgFTest, VariationPanelStaysOutOfSightUnlessAskedFor) {
    ProgressWindow progress(query, &mainWindow);
    ASSERT_TRUE(progress.BeginProgress(6, true, true));
    TProgF* window = progress.Window();
    EXPECT_GE(window->Panel1->y(), window->height());
    EXPECT_EQ(window->Label5->text(), QStringLiteral("Počet variácií:"));
    EXPECT_EQ(window->Label9->text(), QStringLiteral("Aktuálna:"));
    EXPECT_TRUE(window->Label7->isHidden());
    EXPECT_TRUE(window->Label8->isHidden());

    EXPECT_FALSE(progress.ShowVariationProgress(150056, 0, 1, false));
    EXPECT_GE(window->Panel1->y(), window->height());

    for (int i = 0; i < 6; ++i) progress.StepProgress(1, 0);
    EXPECT_GE(window->Panel1->y(), window->height()) << "steps alone do not reveal the panel";

    EXPECT_TRUE(progress.ShowVariationProgress(150056, 0, 0, true));
    EXPECT_GE(window->frameGeometry().height(), 127);
    EXPECT_LT(window->Panel1->y() + 20, window->height()) << "the panel's first row is in sight";
    EXPECT_EQ(window->Label6->text(), "150056");
    EXPECT_EQ(window->width(), 457);
    for (int i = 1; i < 5000; ++i) progress.ShowVariationProgress(150056, 0, i, true);
    const Final final = EndAndReadFinal(progress);
    EXPECT_EQ(final.variations, "150056");
    EXPECT_EQ(final.current, "4999");
}

// Esc and a close request are both ignored, so the window stays shown with no stop requested. Only
// the default button, which Enter presses, sets the request, and FormActivate clears it.
TEST_F(ProgFTest, EscAndTheCloseRequestLeaveTheWindowToTheWalk) {
    ProgressWindow progress(query, &mainWindow);
    ASSERT_TRUE(progress.BeginProgress(2, true, true));
    TProgF* window = progress.Window();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &esc);
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(progress.StopRequested());
    // Enter presses the default button.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    EXPECT_TRUE(progress.StopRequested());
    // Becoming active again drops the request.
    window->FormActivate();
    EXPECT_FALSE(progress.StopRequested());
    progress.EndProgress();
}

// A second BeginProgress without an end deletes the first window, as the null QPointer shows, and
// takes record 2 as the record to return to. One EndProgress then re-enables the controls and
// returns to 2, not to where the first walk began.
TEST_F(ProgFTest, ANewWalkReplacesAnUnendedOneAndTheGridIsResumedOnce) {
    ProgressWindow progress(query, &mainWindow);
    ASSERT_TRUE(progress.BeginProgress(6, true, true));
    QPointer<TProgF> first = progress.Window();
    query.MoveTo(2);
    ASSERT_TRUE(progress.BeginProgress(6, true, true));
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(query.ControlsDisabled());
    query.MoveTo(6);
    progress.EndProgress();
    EXPECT_FALSE(query.ControlsDisabled());
    EXPECT_EQ(query.Position(), 2);

    // A walk over a closed set still opens and ends its window.
    query.Close();
    ASSERT_TRUE(progress.BeginProgress(0, true, true));
    EXPECT_TRUE(progress.EndProgress());
    EXPECT_FALSE(query.ControlsDisabled());
}

// The frame centres must match within 4 pixels of Manhattan distance, and application modality
// keeps the main window from taking input while the walk runs.
TEST_F(ProgFTest, TheWindowIsCentredOnTheMainWindowAndBlocksItsCommands) {
    mainWindow.setGeometry(100, 80, 800, 560);
    ProgressWindow progress(query, &mainWindow);
    ASSERT_TRUE(progress.BeginProgress(1, true, true));
    TProgF* window = progress.Window();
    EXPECT_LE((window->frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 4);
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    progress.EndProgress();
}

}  // namespace
