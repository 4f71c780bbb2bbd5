#pragma once
// The progress window of every walk over the catalogue (search, movie search,
// statistics, the lent list), and the Progress object that drives it.
//
// The program makes one ProgressWindow at start, over Query1 and the main
// window, and hands it by reference to every window that walks. Each
// BeginProgress makes a new TProgF ("Stav procesu...") and makes it the
// current one; EndProgress returns Query1 to the record selected before the
// walk, resumes the bound controls, waits 500 ms with the final counts on
// screen and frees the window.
//
// A walk is never slowed by its window: StepProgress only adds to counters
// held here; the bar, the counters and the variation panel are painted, and
// waiting window events handled (so that a click on Stop! is taken), at most
// about 30 times a second. Counts not yet painted are painted as soon as any
// event loop runs: a dialog opened at the end of a walk (the movie list's save
// dialog, before EndProgress) finds the final counts on screen.
//
// The window is application-modal while it is shown: the walk runs inside a
// command of the main window, and a second command started from the events
// the walk lets through (a delete, another search) would move Query1 under
// the walk. Stop! stays usable.
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cstdint>

#include "catalogue/ResultSet.h"
#include "shared/Progress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QFrame;

namespace mavora {

class TProgF : public QDialog {
    Q_OBJECT
public:
    explicit TProgF(QWidget* parent = nullptr);

    QProgressBar* ProgressBar1;
    QLabel* Label1;  // "Prehľadané médiá:"
    QLabel* Label2;  // records searched
    QLabel* Label3;  // "Nájdených:"
    QLabel* Label4;  // items found
    QPushButton* Button1;  // "Stop!"
    QFrame* Panel1;  // the variation panel, below the first 61 pixels
    QLabel* Label5;  // "Počet variácií:"
    QLabel* Label6;
    QLabel* Label7;  // "Variácií za sekundu:", hidden
    QLabel* Label8;  // hidden
    QLabel* Label9;  // "Aktuálna:"
    QLabel* Label10;

    bool StopRequested = false;

    void Button1Click();
    // Each time the window becomes the active one: a Stop! request made
    // before is dropped, so that the click which activates an inactive window
    // does not count twice.
    void FormActivate();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc does not close the window: only the walk's end does.
    void reject() override {}
};

class ProgressWindow : public Progress {
public:
    // query is Query1, whose record the walk returns to; mainWindow is where
    // the window is centred (may be null). Both outlive this object.
    ProgressWindow(ResultSet& query, QWidget* mainWindow);
    ~ProgressWindow() override;
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    bool BeginProgress(int maximum, bool showSearched, bool showFound) override;
    bool ShowVariationProgress(int count, int rate, int current, bool show) override;
    void StepProgress(int searchedDelta, int foundDelta) override;
    bool StopRequested() const override;
    bool EndProgress() override;

    // The window of the walk in hand; null between walks.
    TProgF* Window() const { return m_window; }
    // How often the window is painted and events handled during a walk.
    static constexpr int kPaintIntervalMs = 33;

private:
    // Shows the counters held here in the window's controls.
    void Paint();
    // Drops the window and gives the bound controls back, without moving.
    void Discard();

    ResultSet& m_query;
    QPointer<QWidget> m_mainWindow;
    QPointer<TProgF> m_window;
    ResultSet::Bookmark m_bookmark = ResultSet::kNoBookmark;
    bool m_controlsSuspended = false;
    bool m_showSearched = true;
    bool m_showFound = true;

    int m_maximum = 0;
    int64_t m_steps = 0;
    int64_t m_searched = 0;
    int64_t m_found = 0;
    int m_variationCount = 0;
    int m_variationRate = 0;
    int m_variationCurrent = 0;
    bool m_variationsShown = false;
    int64_t m_lastPaintMs = 0;
    // Armed by a step that was not painted; fires in the next event loop.
    QTimer m_latePaint;
    int m_foundStepsUntilClock = 0;
    static constexpr int kFoundStepsPerClock = 32;
};

}  // namespace mavora
