/*
 * Exercises the error-report, prompt-scripting, delay and status-board helpers against a real Qt
 * widget tree. ReportError builds a numbered warning and sends it through the current Prompts
 * object. Each ScriptedPrompts object takes that place for its lifetime, so expectations are
 * checked instead of dialogs being shown. SetApplicationMainWindow sets the owner that prompts and
 * the board attach to, and each test clears it again so later tests do not point at a destroyed
 * widget. Delay is checked for keeping the event loop running, and the board for its size,
 * placement, flags and text handling.
 */
#include "shared/Libr.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "QtPrint.h"

#include <chrono>

#include "shared/ScriptedPrompts.h"
#include "shared/board_f.h"

using namespace mavora;

namespace {

// Expected closing text of every error message. The assertions below join it to the per-number
// text with two carriage returns.
const QString kTrailer = QStringLiteral(
    "Poznačte si prosím číslo chyby a text chyby a pošlite ho autorovi\r"
    "na e-mailovú adresu, ktorú nájdete na webe autora.");

TEST(ReportError, ShowsTheNumberedWarningOwnedByTheMainWindow) {
    QWidget mainWindow;
    SetApplicationMainWindow(&mainWindow);
    ScriptedPrompts prompts;
    // Expectations are matched in order, by words found in the caption or the text: the second one
    // names only a word from error 19's text.
    prompts.ExpectMessage(QStringLiteral("Chyba č. 12")).ExpectMessage(QStringLiteral("ABOUTF"));

    ReportError(12);
    // Numbers 0, 28 and 1000 show no prompt at all, which is why exactly two prompts are recorded;
    // a third prompt would count as an unexpected one.
    ReportError(0);
    ReportError(28);
    ReportError(1000);
    ReportError(19);
    // Cleared before the widget goes out of scope, so no later report is owned by a destroyed
    // window.
    SetApplicationMainWindow(nullptr);

    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    ASSERT_EQ(prompts.ShownPrompts().size(), 2u);
    const auto& first = prompts.ShownPrompts()[0];
    EXPECT_EQ(first.caption, QStringLiteral("Chyba č. 12"));
    EXPECT_EQ(first.text, QStringLiteral("Chyba pri exporte databázy!\r\r") + kTrailer);
    EXPECT_EQ(first.icon, Prompts::Icon::Warning);
    EXPECT_EQ(first.owner, &mainWindow);
    EXPECT_EQ(prompts.ShownPrompts()[1].caption, QStringLiteral("Chyba č. 19"));
    EXPECT_EQ(prompts.ShownPrompts()[1].text, QStringLiteral("Chyba pri inicializácii ABOUTF\r\r") + kTrailer);
}

TEST(ScriptedPrompts, RecordsWhatItDidNotExpectAndAnswersSafely) {
    ScriptedPrompts prompts;
    prompts.ExpectQuestion(QStringLiteral("Vymazať"), Prompts::Answer::Yes)
        .ExpectInput(QStringLiteral("poradové"), QStringLiteral("7"))
        .ExpectSaveFile(QStringLiteral("Export"), QStringLiteral("/tmp/x.txt"));
    // The ScriptedPrompts instance installed itself as the current prompts when it was
    // constructed, so any code calling Prompts::Current reaches it.
    auto& current = Prompts::Current();
    EXPECT_EQ(&current, &prompts);
    EXPECT_EQ(current.Question(nullptr, QStringLiteral("Potvrdenie"), QStringLiteral("Vymazať disk?"),
                               Prompts::Icon::Question),
              Prompts::Answer::Yes);
    EXPECT_EQ(current.Input(nullptr, QStringLiteral("poradové číslo: "), QString(), QStringLiteral("1")),
              QStringLiteral("7"));
    EXPECT_EQ(prompts.ShownPrompts().back().defaultText, QStringLiteral("1"));
    // Another kind than the next expected one: a failure, answered with nothing.
    EXPECT_EQ(current.ChooseFolder(nullptr, QStringLiteral("Export")), QString());
    // The mismatch does not consume the expectation: the save-file one stays pending, and the
    // later SaveFile call still matches it.
    EXPECT_FALSE(prompts.Satisfied());
    EXPECT_EQ(prompts.Failures().size(), 1);
    EXPECT_EQ(prompts.Pending(), 1);
    EXPECT_EQ(current.SaveFile(nullptr, QStringLiteral("Export"), QString(), {QStringLiteral("Text (*.txt)")},
                               QStringLiteral("txt")),
              QStringLiteral("/tmp/x.txt"));
    // Nothing left: a question gets No, an input box is cancelled.
    EXPECT_EQ(current.Question(nullptr, QString(), QStringLiteral("?"), Prompts::Icon::Question),
              Prompts::Answer::No);
    EXPECT_EQ(current.Input(nullptr, QString(), QString(), QString()), std::nullopt);
    // One failure for the folder chooser, plus one each for the question and the input that came
    // after the script was used up.
    EXPECT_EQ(prompts.Failures().size(), 3);
    EXPECT_TRUE(prompts.Report().contains(QStringLiteral("unexpected question")));
}

TEST(ScriptedPrompts, AWrongTextFailsAndTheRealDialogsComeBackAfterwards) {
    {
        ScriptedPrompts prompts;
        prompts.ExpectMessage(QStringLiteral("Chyba č. 7"));
        ReportError(8);
        EXPECT_FALSE(prompts.Satisfied());
        EXPECT_TRUE(prompts.Report().contains(QStringLiteral("Chyba č. 8")));
    }
    // Once the scripted prompts are destroyed, the current prompts are no longer a
    // ScriptedPrompts, so the real dialogs are back.
    EXPECT_EQ(dynamic_cast<ScriptedPrompts*>(&Prompts::Current()), nullptr);
}

TEST(Delay, WaitsAtLeastTheTimeWhileTimersKeepFiring) {
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&fired] { ++fired; });
    timer.start(10);
    QElapsedTimer clock;
    clock.start();
    // With a 10 ms timer, 200 ms leaves room for about twenty firings. The test asks for only two,
    // so a loaded machine still passes.
    Delay(200);
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_GE(fired, 2);  // the user interface kept running meanwhile
}

TEST(Delay, ZeroOrLessHandlesWaitingMessagesOnce) {
    for (int ms : {0, -5}) {
        bool handled = false;
        // The zero-delay single shot is queued before Delay runs. It fires only if Delay handles
        // waiting events even when asked to wait no time.
        QTimer::singleShot(0, [&handled] { handled = true; });
        Delay(ms);
        EXPECT_TRUE(handled) << ms;
    }
}

TEST(Board, ShowsEmptyTakesTextAndHides) {
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 800, 559);
    mainWindow.show();
    SetApplicationMainWindow(&mainWindow);
    auto* board = new TBoardForm(&mainWindow);
    EXPECT_EQ(TBoardForm::Instance(), board);
    // A fresh board shows a placeholder, and ShowBoard clears it.
    EXPECT_EQ(board->Label1->text(), QStringLiteral("..."));

    ShowBoard();
    EXPECT_TRUE(board->isVisible());
    EXPECT_TRUE(board->isWindow());
    EXPECT_TRUE(board->Label1->text().isEmpty());
    // The board keeps a fixed 376 by 48 size, whatever the size of the main window.
    EXPECT_EQ(board->size(), QSize(376, 48));
    // Measured against the frame geometry, so the board is centred on the whole outer window,
    // title bar included.
    const QPoint offCentre = board->geometry().center() - mainWindow.frameGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2);  // centres of even-sized rectangles round
    EXPECT_FALSE(board->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(board->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(board->palette().color(QPalette::Window), QColor(Qt::red));

    const QString longText = QStringLiteral(
        "Aktualizujem databázu na režim 3, pridávam stĺpec MOV_FLAG a kopírujem všetky záznamy, čakajte prosím");
    SetBoardText(longText);
    EXPECT_EQ(board->Label1->text(), longText);
    EXPECT_TRUE(board->Label1->wordWrap());
    EXPECT_EQ(board->Label1->alignment(), Qt::AlignCenter);
    EXPECT_EQ(board->Label1->geometry(), board->rect());  // fills the board at its fixed size
    EXPECT_EQ(board->size(), QSize(376, 48));
    // The text is wider than the board, so it fits only by wrapping. The next check asks the label
    // for at least two lines at that width.
    EXPECT_GT(board->Label1->fontMetrics().horizontalAdvance(longText), 376);  // so it needs its lines
    EXPECT_GE(board->Label1->heightForWidth(376), 2 * board->Label1->fontMetrics().height());

    ShowBoard();  // every showing starts empty
    EXPECT_TRUE(board->Label1->text().isEmpty());
    HideBoard();
    EXPECT_FALSE(board->isVisible());
    SetApplicationMainWindow(nullptr);
    delete board;
}

}  // namespace
