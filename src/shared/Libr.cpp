#include "shared/Libr.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <thread>

#include "shared/ErrorTable.h"
#include "shared/Prompts.h"
#include "shared/board_f.h"

namespace mavora {
namespace {

QPointer<QWidget> g_mainWindow;

void HandleWaitingMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

void SetApplicationMainWindow(QWidget* window) {
    g_mainWindow = window;
}

QWidget* ApplicationMainWindow() {
    return g_mainWindow;
}

void ReportError(uint32_t number) {
    auto report = ComposeErrorReport(number);
    if (!report) return;
    Prompts::Current().Message(ApplicationMainWindow(), QString::fromStdString(report->caption),
                               QString::fromStdString(report->text), Prompts::Icon::Warning);
}

void ShowGeneralFailure(const QString& text) {
    Prompts::Current().Message(ApplicationMainWindow(), QStringLiteral("Mavora"), text, Prompts::Icon::Critical);
}

void ShowBoard() {
    TBoardForm* board = TBoardForm::Instance();
    board->Label1->clear();
    board->show();
}

void SetBoardText(const QString& text) {
    HandleWaitingMessages();
    TBoardForm::Instance()->Label1->setText(text);
    HandleWaitingMessages();
}

void HideBoard() {
    TBoardForm::Instance()->hide();
}

// A monotonic clock, so neither a wrapping tick counter nor a change of the
// system time shortens or stretches the wait. Between passes the thread sleeps
// in a local event loop until the deadline or the next window message, instead
// of polling a core at full load.
void Delay(int ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    HandleWaitingMessages();
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (!QCoreApplication::instance()) {
            std::this_thread::sleep_for(left);
            continue;
        }
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(left);
        // A loop entered after the application was told to quit returns at
        // once; the wait then sleeps in small steps instead of spinning.
        if (loop.exec() != 0) std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
}

}  // namespace mavora
