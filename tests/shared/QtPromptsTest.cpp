/*
 * Drives the real Qt message and input dialogs without a user. WhenShown queues a timer before the
 * blocking prompt call. The timer fires inside the dialog's modal event loop, finds the dialog,
 * checks it and closes it by clicking or accepting, which lets the prompt call return. The last
 * test checks the CP1250 text conversion and the font helper.
 */
#include "shared/QtPrompts.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "QtPrint.h"
#include "shared/QtText.h"

using namespace mavora;

namespace {

// Runs check on the modal dialog once it is up; check closes it. Looks again
// a few times in case the dialog is not up yet.
template <typename Dialog>
void WhenShown(std::function<void(Dialog*)> check, int attempts = 200) {
    // The first look runs as soon as the event loop turns. Each retry waits 10 ms, so the default
    // 200 attempts give the dialog about two seconds to appear.
    QTimer::singleShot(attempts == 200 ? 0 : 10, [check, attempts] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            check(dialog);
        } else if (attempts > 0) {
            // Each retry schedules a fresh single shot with one fewer attempt, carrying its own
            // copy of the check.
            WhenShown<Dialog>(check, attempts - 1);
        } else {
            ADD_FAILURE() << "the dialog did not come up";
        }
    });
}

TEST(QtPrompts, CarriageReturnsBecomeLineBreaksInTheRealBoxes) {
    QtPrompts prompts;
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        shownText = box->text();
        shownIcon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    prompts.Message(nullptr, QStringLiteral("Chyba č. 12"), QStringLiteral("a\r\rb\r\nc"), Prompts::Icon::Warning);
    // Both "\r" and "\r\n" become a single "\n", so three breaks go in and three come out.
    EXPECT_EQ(shownText, QStringLiteral("a\n\nb\nc"));
    EXPECT_EQ(shownIcon, QMessageBox::Warning);

    WhenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_EQ(prompts.Question(nullptr, QString(), QStringLiteral("?"), Prompts::Icon::Question), Prompts::Answer::No);
    WhenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(prompts.Question(nullptr, QString(), QStringLiteral("?"), Prompts::Icon::Question),
              Prompts::Answer::Yes);
}

TEST(QtPrompts, InputBoxGivesTheTextOrNothingWhenCancelled) {
    QtPrompts prompts;
    WhenShown<QInputDialog>([](QInputDialog* box) {
        EXPECT_EQ(box->textValue(), QStringLiteral("1"));
        box->setTextValue(QStringLiteral("42"));
        box->accept();
    });
    EXPECT_EQ(prompts.Input(nullptr, QStringLiteral("poradové číslo: "), QString(), QStringLiteral("1")),
              QStringLiteral("42"));
    WhenShown<QInputDialog>([](QInputDialog* box) { box->reject(); });
    // Rejecting gives nullopt, which callers can tell apart from an accepted empty string.
    EXPECT_EQ(prompts.Input(nullptr, QString(), QString(), QStringLiteral("1")), std::nullopt);
}

TEST(QtText, Cp1250CrossesToQtAndBack) {
    EXPECT_EQ(ToQString("\x8Eltu\xE8k\xFD k\xF4\xF2"), QStringLiteral("Žltučký kôň"));
    EXPECT_EQ(FromQString(QStringLiteral("Žltučký kôň")), "\x8Eltu\xE8k\xFD k\xF4\xF2");
    // Each character outside the code page becomes one '?', while the space is kept.
    EXPECT_EQ(FromQString(QStringLiteral("日本 ñ")), "?? ?");  // outside the code page
    // A string view with an embedded zero keeps all three characters, so the conversion uses the
    // given length rather than stopping at the first zero.
    EXPECT_EQ(ToQString(std::string_view("a\0b", 3)).size(), 3);
    EXPECT_EQ(SansSerifFont(13, true).pixelSize(), 13);
    EXPECT_TRUE(SansSerifFont(13, true).bold());
}

}  // namespace
