// The real message and input boxes as a Slovak user meets them: Qt's own
// buttons in Slovak, empty captions kept empty, and a title that fits.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include "shared/QtPrompts.h"

namespace mavora::test {
namespace {

// Question and Input each run a modal loop, so each check is queued on a zero-delay timer that
// fires inside that loop. The timer reads the active modal widget, records what it saw and closes
// the box, and only then does the call under test return its answer.
TEST(SlovakPromptsTest, AQuestionAnswersWithSlovakButtonsAndKeepsAnEmptyCaptionEmpty)
{
    QtPrompts prompts;
    QString title = QStringLiteral("unset");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda returns only from the lambda, so seen stays false and the
        // check after Question reports a box that never appeared.
        ASSERT_NE(box, nullptr);
        seen = true;
        title = box->windowTitle();
        QStringList texts;
        for (QAbstractButton* button : box->buttons()) {
            // Qt marks shortcut letters with '&', and button order differs between platforms.
            // Stripping the marks and sorting makes the list compare equal whatever the layout is,
            // for example {"Nie", "Áno"}.
            texts.push_back(button->text().remove(QLatin1Char('&')));
        }
        texts.sort();
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Nie"), QStringLiteral("Áno")})) << texts.join('|').toStdString();
        // Clicking No ends the modal loop, so Question must return Answer::No.
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(prompts.Question(nullptr, QString(), QStringLiteral("Chcete prečítaný obsah disku pridať do databázy?"),
                               Prompts::Icon::Question),
              Prompts::Answer::No);
    EXPECT_TRUE(seen);
    // Qt shows the program's name for an empty title; a blank stays blank.
    EXPECT_EQ(title, QStringLiteral(" "));

    // The second box has a non-empty title, which must reach the window unchanged; clicking Yes
    // must give Answer::Yes.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(prompts.Question(nullptr, QStringLiteral("Otázka"), QStringLiteral("Áno?"), Prompts::Icon::Question),
              Prompts::Answer::Yes);
    EXPECT_EQ(title, QStringLiteral("Otázka"));
}

TEST(SlovakPromptsTest, AnInputBoxIsWideEnoughForItsTitleAndCancelsInSlovak)
{
    QtPrompts prompts;
    const QString caption = QStringLiteral("poradové číslo: ");
    int width = 0;
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The width is read while the dialog is shown, after Qt has laid it out.
        width = dialog->width();
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            texts.push_back(button->text().remove(QLatin1Char('&')));
        }
        EXPECT_EQ(dialog->findChild<QLineEdit*>()->text(), QStringLiteral("1"));
        // Rejecting the dialog is a cancel, which Input must report as std::nullopt.
        dialog->reject();
    });
    EXPECT_EQ(prompts.Input(nullptr, caption, QString(), QStringLiteral("1")), std::nullopt);
    // The expected minimum uses the font Qt uses for an MDI sub-window's title bar, in bold.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    // The title, the window icon and the title bar's three buttons.
    EXPECT_GE(width, QFontMetrics(titleFont).horizontalAdvance(caption) + 3 * 24 + 24);
    EXPECT_TRUE(texts.contains(QStringLiteral("Zrušiť"))) << texts.join('|').toStdString();
}

}  // namespace
}  // namespace mavora::test
