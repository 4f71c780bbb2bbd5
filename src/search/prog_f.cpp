/*
 * Runs the modal "Stav procesu..." dialog for a walk over the catalogue and the ProgressWindow
 * object that feeds it. A walk calls BeginProgress, then StepProgress for each record or batch of
 * found items, polls StopRequested, and ends with EndProgress. The counters live in ProgressWindow
 * and reach the TProgF labels and bar only through Paint, which is paced by a coarse clock or run
 * by a zero-interval single-shot timer. Discard is the one teardown: the destructor, a failed
 * begin, a failed end and each new begin use it, so the query's controls are re-enabled once and
 * the dialog is freed.
 */
#include "search/prog_f.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <ctime>

#include "shared/Libr.h"
#include "shared/QtText.h"

namespace mavora {
namespace {

// The dialog's client size. Panel1 starts at y = kClientHeight, so at this fixed height it lies
// just outside the visible area.
constexpr int kClientWidth = 457;
constexpr int kClientHeight = 61;
// The outer height that brings the variation panel into sight.
constexpr int kVariationOuterHeight = 127;
// How long EndProgress leaves the final counts on screen before the dialog is freed.
constexpr int kEndPauseMs = 500;

// The coarse clock is read in a few nanoseconds without a system call; its
// resolution (a few milliseconds) is ample for pacing the paints.
int64_t CoarseMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // Only differences between readings are used, so the clock's origin does not matter. Example:
    // tv_sec 12 and tv_nsec 345678901 give 12000 + 345 = 12345 ms.
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// adjustSize fits the label to its text, so a caller that places the next control from
// geometry().right() gets a position that follows the text's width.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(SansSerifFont(11, bold));
    label->move(x, y);
    label->adjustSize();
    return label;
}

// A value label: bold, right-aligned in a fixed box.
QLabel* MakeValue(QWidget* parent, const char* name, int x, int y, int width) {
    QLabel* label = MakeLabel(parent, name, QStringLiteral("0"), x, y, true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The height comes from adjustSize and the width is forced, so right alignment has a fixed box
    // to align within.
    label->resize(width, label->height());
    return label;
}

void SetNumber(QLabel* label, int64_t value) {
    const QString text = QString::number(value);
    // Paint calls this about 30 times a second, mostly with unchanged counts; comparing first
    // avoids setting the text, and the update that follows, when nothing changed.
    if (label->text() != text) label->setText(text);
}

}  // namespace

TProgF::TProgF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ProgF"));
    setWindowTitle(QStringLiteral("Stav procesu..."));
    // A fixed dialog border without buttons in the title bar, kept on top.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowStaysOnTopHint);
    setFont(SansSerifFont(11));
    // The fixed 457 x 61 client hides Panel1 until ShowVariationProgress enlarges the window.
    setFixedSize(kClientWidth, kClientHeight);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 8, 441, 16);
    ProgressBar1->setTextVisible(false);
    // BeginProgress replaces this range with the walk's own maximum.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Prehľadané médiá:"), 8, 34);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("0"), Label1->geometry().right() + 6, 34);
    Label2->resize(70, Label2->height());
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Nájdených:"), 200, 34);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("0"), Label3->geometry().right() + 6, 34);
    Label4->resize(90, Label4->height());

    Button1 = new QPushButton(QStringLiteral("Stop!"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(374, 30, 75, 25);
    // Being the default button, Enter presses Stop!. Esc does nothing because reject is
    // overridden.
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TProgF::Button1Click);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    // The panel height is 127 - 61 = 66 pixels, placed below the first 61 pixels of the client.
    Panel1->setGeometry(0, kClientHeight, kClientWidth, kVariationOuterHeight - kClientHeight);
    Label5 = MakeLabel(Panel1, "Label5", QStringLiteral("Počet variácií:"), 8, 8);
    // The width is measured from Label5's right edge, so the value box always ends at x = 204
    // whatever the caption's width: (right + 4) + (200 - right).
    Label6 = MakeValue(Panel1, "Label6", Label5->geometry().right() + 4, 8, 200 - Label5->geometry().right());
    Label9 = MakeLabel(Panel1, "Label9", QStringLiteral("Aktuálna:"), 232, 8);
    // The same arithmetic ends this box at x = 445, 4 pixels inside the 449-pixel right edge of
    // the bar.
    Label10 = MakeValue(Panel1, "Label10", Label9->geometry().right() + 4, 8, 441 - Label9->geometry().right());
    Label7 = MakeLabel(Panel1, "Label7", QStringLiteral("Variácií za sekundu:"), 8, 26);
    Label8 = MakeValue(Panel1, "Label8", Label7->geometry().right() + 4, 26, 60);
    // The rate pair stays hidden, but Paint still writes Label8.
    Label7->hide();
    Label8->hide();
}

void TProgF::Button1Click() {
    // Only a flag is set. The walk sees it through ProgressWindow::StopRequested, and the click
    // itself is delivered only while an event loop runs, such as the processEvents in
    // StepProgress.
    StopRequested = true;
}

void TProgF::FormActivate() {
    StopRequested = false;
}

void TProgF::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // ActivationChange arrives both when the window gains focus and when it loses it;
    // isActiveWindow keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TProgF::closeEvent(QCloseEvent* event) {
    // The title bar and the window manager cannot close the dialog. Discard removes it with hide
    // and delete, which do not pass through this handler.
    event->ignore();
}

ProgressWindow::ProgressWindow(ResultSet& query, QWidget* mainWindow) : m_query(query), m_mainWindow(mainWindow) {
    m_latePaint.setSingleShot(true);
    m_latePaint.setInterval(0);
    // Single-shot with interval 0, the timer fires on the next pass of any event loop, including a
    // dialog's nested loop.
    m_latePaint.callOnTimeout([this] { Paint(); });
}

ProgressWindow::~ProgressWindow() {
    // If a walk never reached EndProgress, its controls are re-enabled and its window freed here.
    Discard();
}

bool ProgressWindow::BeginProgress(int maximum, bool showSearched, bool showFound) {
    // A walk that did not end its own window leaves it to the new one.
    Discard();
    try {
        auto* window = new TProgF(m_mainWindow);
        // Discard deletes the dialog itself, so Qt must not delete it on close as well.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setWindowModality(Qt::ApplicationModal);
        m_window = window;
        // A negative maximum is treated as 0.
        m_maximum = std::max(maximum, 0);
        m_showSearched = showSearched;
        m_showFound = showFound;
        m_steps = m_searched = m_found = 0;
        m_variationCount = m_variationRate = m_variationCurrent = 0;
        m_variationsShown = false;

        // What the window shows when it first becomes active.
        window->StopRequested = false;
        // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator. Using at
        // least 1 shows an empty bar instead when the maximum is 0.
        window->ProgressBar1->setRange(0, std::max(m_maximum, 1));
        window->ProgressBar1->setValue(0);
        window->Label2->setText(QStringLiteral("0"));
        window->Label4->setText(QStringLiteral("0"));
        // A counter the walk does not use is greyed out; Paint still writes its number.
        window->Label1->setEnabled(showSearched);
        window->Label2->setEnabled(showSearched);
        window->Label3->setEnabled(showFound);
        window->Label4->setEnabled(showFound);

        if (m_mainWindow) {
            const QRect owner = m_mainWindow->frameGeometry();
            // move positions the frame, so the frame's top-left goes to the owner's centre minus
            // half the client size.
            window->move(owner.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        window->show();
        window->raise();
        window->activateWindow();

        // The bookmark is taken before the controls are disabled; EndProgress returns to it, while
        // Discard drops it without moving.
        m_bookmark = m_query.GetBookmark();
        m_query.DisableControls();
        // This flag makes sure EnableControls runs only once, whichever of EndProgress and Discard
        // gets there first.
        m_controlsSuspended = true;
        // Lets the dialog paint before the walk holds the thread.
        QCoreApplication::processEvents();
        // The first paint waits a full kPaintIntervalMs from here, and the found-step countdown
        // starts over.
        m_lastPaintMs = CoarseMilliseconds();
        m_foundStepsUntilClock = kFoundStepsPerClock;
        // m_window is a QPointer, so this is false if the dialog was destroyed during
        // processEvents.
        return m_window != nullptr;
    } catch (...) {
        Discard();
        return false;
    }
}

bool ProgressWindow::ShowVariationProgress(int count, int rate, int current, bool show) {
    // When show is false or no walk is running, nothing is stored and the panel stays hidden.
    if (!show || !m_window) return false;
    m_variationCount = count;
    m_variationRate = rate;
    m_variationCurrent = current;
    if (!m_variationsShown) {
        m_variationsShown = true;
        TProgF* window = m_window;
        // frame is the title bar plus borders. Example: frame 30 gives a client height of max(61,
        // 127 - 30) = 97, so the outer height becomes 127. The max never shrinks the window.
        const int frame = window->frameGeometry().height() - window->height();
        const int height = std::max(window->height(), kVariationOuterHeight - frame);
        window->setFixedSize(window->width(), height);
        // Painted at once, so the panel does not appear with zeros until the next paced paint.
        Paint();
    }
    return true;
}

void ProgressWindow::StepProgress(int searchedDelta, int foundDelta) {
    if (!m_window) return;
    ++m_steps;
    m_searched += searchedDelta;
    m_found += foundDelta;
    // A record costs far more than reading the clock; found items may come
    // in bursts of millions within one record, so for them the clock is read
    // every few steps only.
    if (!m_latePaint.isActive()) m_latePaint.start();
    // A step that searched something always reads the clock. Found-only steps reach the clock on
    // every 32nd call: the countdown goes 31, 30, ... 1, 0, and only the step that brings it to 0
    // falls through.
    if (searchedDelta == 0 && --m_foundStepsUntilClock > 0) return;
    m_foundStepsUntilClock = kFoundStepsPerClock;
    const int64_t now = CoarseMilliseconds();
    // When less than 33 ms have passed since the last paint, the armed timer will paint these
    // counts later.
    if (now - m_lastPaintMs < kPaintIntervalMs) return;
    m_lastPaintMs = now;
    // The timer is stopped because the counts are painted now, so it does not paint them again.
    m_latePaint.stop();
    Paint();
    // Lets queued input through, including a Stop! click that sets the flag this walk polls.
    QCoreApplication::processEvents();
}

bool ProgressWindow::StopRequested() const {
    // Between walks the answer is always false.
    return m_window && m_window->StopRequested;
}

bool ProgressWindow::EndProgress() {
    if (!m_window) return false;
    try {
        // Counts held back by the pacing are shown before the pause.
        Paint();
        // The query moves back only if it is still open; the bookmark is cleared either way, so
        // Discard does not keep a stale one.
        if (m_bookmark != ResultSet::kNoBookmark && m_query.IsOpen()) m_query.GotoBookmark(m_bookmark);
        m_bookmark = ResultSet::kNoBookmark;
        if (m_controlsSuspended) {
            m_controlsSuspended = false;
            m_query.EnableControls();
        }
        // The controls are enabled again before this pause, and the final counts stay visible
        // during it.
        Delay(kEndPauseMs);
        Discard();
        return true;
    } catch (...) {
        Discard();
        return false;
    }
}

void ProgressWindow::Paint() {
    TProgF* window = m_window;
    if (!window) return;
    // The clamp is done in 64 bits before the cast to int, so a step count beyond the maximum
    // keeps the bar full and cannot overflow the int.
    window->ProgressBar1->setValue(int(std::min<int64_t>(m_steps, m_maximum)));
    SetNumber(window->Label2, m_searched);
    SetNumber(window->Label4, m_found);
    // The variation labels are written only once their panel has been made visible.
    if (m_variationsShown) {
        SetNumber(window->Label6, m_variationCount);
        SetNumber(window->Label8, m_variationRate);
        SetNumber(window->Label10, m_variationCurrent);
    }
}

void ProgressWindow::Discard() {
    // The timer stops first, so a late paint cannot reach a dialog that is being deleted.
    m_latePaint.stop();
    m_bookmark = ResultSet::kNoBookmark;
    if (m_controlsSuspended) {
        m_controlsSuspended = false;
        m_query.EnableControls();
    }
    if (TProgF* window = m_window) {
        // m_window is cleared before hide and delete, so a Paint triggered meanwhile finds no
        // window and returns.
        m_window = nullptr;
        window->hide();
        delete window;
    }
}

}  // namespace mavora
