// The results window: the report in a line view, the main window's left edge
// and width, Esc, and right-click -> question -> save dialog -> RTF.
#include "search/vysledkyhladania_f.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../support/TempDir.h"
#include "UnrtfReader.h"
#include "WindowedQuestion.h"
#include "search/ReportView.h"
#include "shared/Cp1250.h"
#include "shared/ProgramInfo.h"
#include "shared/ScriptedPrompts.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// The report lines are UTF-8 and are converted to CP1250 when added. Blank lines, the leading
// blanks of the path line and the trailing blank after the colon are kept, so the view and the
// saved RTF can be checked line by line.
const std::vector<std::string> kReport = {
    "Mavora",
    "------------------------------------------",
    "",
    "Hľadá sa výraz: ŽELEZNICA.",
    "Nájdené záznamy: ",
    "",
    "Poradie: 3, Názov: VLAKY, Obsahuje MPx/WMA: False, Počet súborov: 2, Poznámka: Železnice",
    "  \\Železnica\\rušeň.jpg",
    "",
    "---",
    "Počet nájdených záznamov: 1",
};

class VysledkyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pointing the program folder at the temporary directory makes the save dialog open there
        // (checked in the save test). It also keeps written files inside that directory.
        OverrideProgramFolder(m_dir.Path());
        mainWindow.setGeometry(40, 30, 800, 559);
        for (const std::string& line : kReport) window.Report().Add(Utf8ToCp1250(line));
        // The view is told that the report changed only after all lines are added.
        window.ReportChanged();
    }
    // An empty path ends the override, so later tests do not see this test's folder.
    void TearDown() override { OverrideProgramFolder({}); }

    void Release(Qt::MouseButton button) {
        QWidget* viewport = window.RichEdit1->viewport();
        const QPointF at(20, 20);
        // The press carries the button in the buttons state; the release carries none. The pair
        // matches a real click, and the tests expect the prompt to follow it.
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), button, button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QApplication::sendEvent(viewport, &release);
    }

    TempDir m_dir;
    ScriptedPrompts prompts;
    // mainWindow is declared before window, so window is destroyed first and leaves its parent. In
    // the opposite order, the parent would delete it, and then its own member destructor would run
    // on it again.
    QWidget mainWindow;
    TVysledkyHladaniaF window{&mainWindow};
};

TEST_F(VysledkyTest, ShowsTheReportAndTakesTheMainWindowsLeftEdgeAndWidth) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Výsledky hľadania"));
    // 544 by 375 is the window's own size before it is shown and follows the main window.
    EXPECT_EQ(window.size(), QSize(544, 375));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window.RichEdit1->toolTip(),
              QStringLiteral("Stlačením pravého tlačítka na myši môžete výsledky uložiť..."));
    EXPECT_EQ(window.RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(window.RichEdit1->font().bold());
    EXPECT_EQ(window.RichEdit1->font().pixelSize(), 11);
    // The view holds one line per report line, with none merged or added.
    ASSERT_EQ(window.RichEdit1->LineCount(), qsizetype(kReport.size()));
    EXPECT_EQ(window.RichEdit1->LineText(7), QStringLiteral("  \\Železnica\\rušeň.jpg"));

    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const int top = window.frameGeometry().y();
    const int height = window.height();
    EXPECT_EQ(window.frameGeometry().x(), mainWindow.frameGeometry().x());
    // On activation the window takes the main window's left edge and width from its frame
    // geometry, while keeping its own top and height.
    EXPECT_EQ(window.frameGeometry().width(), mainWindow.frameGeometry().width());
    // Later activations follow the main window again; top and height stay.
    mainWindow.setGeometry(90, 30, 900, 559);
    // FormActivate is called directly so that the new main-window geometry is applied without a
    // real activation.
    window.FormActivate();
    EXPECT_EQ(window.frameGeometry().x(), mainWindow.frameGeometry().x());
    EXPECT_EQ(window.frameGeometry().width(), mainWindow.frameGeometry().width());
    EXPECT_EQ(window.frameGeometry().y(), top);
    EXPECT_EQ(window.height(), height);
}

TEST_F(VysledkyTest, RightClickYesAndAFileNameSaveTheReportAsRtfEvenUnderTxt) {
    // The .txt name checks that the file is still written as RTF, which the header check below
    // confirms.
    const auto path = m_dir / "vysledok.txt";
    prompts.ExpectQuestion("Chcete uložiť výsledky do súboru?", Prompts::Answer::Yes)
        .ExpectSaveFile("Uloženie výsledku hľadania", QString::fromStdString(path.string()));
    Release(Qt::RightButton);
    // Satisfied means every scripted prompt was shown in order; Report explains any mismatch.
    ASSERT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    const auto& question = prompts.ShownPrompts()[0];
    EXPECT_EQ(question.caption, QString());
    EXPECT_EQ(question.icon, Prompts::Icon::Question);
    const auto& save = prompts.ShownPrompts()[1];
    EXPECT_EQ(save.directory, QString::fromStdString(m_dir.Path().string()));
    EXPECT_EQ(save.filters, (QStringList{"Rich Text (*.rtf)", "Text (*.txt)"}));
    EXPECT_EQ(save.defaultSuffix, "rtf");
    EXPECT_EQ(ReadBytes(path).rfind("{\\rtf1", 0), 0u);
    std::vector<std::string> folded;
    for (const std::string& line : kReport) folded.push_back(FoldBlanks(line));
    // unrtf folds blanks in every text, so the expected lines are folded too. The leading blanks
    // of the path line are lost only in the comparison, not in the file.
    EXPECT_EQ(UnrtfHtmlLines(path), folded);
    EXPECT_EQ(window.RichEdit1->LineCount(), qsizetype(kReport.size())) << "the report stays";
}

TEST_F(VysledkyTest, ComingBackFromTheQuestionKeepsWhereTheUserPutTheWindow) {
    // The question is shown behind a real dialog, so the window loses the activation and gets it
    // back, as it would with a real message box.
    WindowedQuestion windowed;
    window.show();
    QApplication::setActiveWindow(&window);
    window.setGeometry(300, 200, 500, 300);
    windowed.ExpectQuestion("Chcete uložiť", Prompts::Answer::No);
    Release(Qt::RightButton);
    EXPECT_TRUE(windowed.Satisfied()) << windowed.Report().toStdString();
    // Getting the activation back from the question must not move the window to the main window's
    // edge.
    EXPECT_EQ(window.geometry(), QRect(300, 200, 500, 300));
    // A real activation takes the main window's edge again.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    // Activating another window and then this one again makes a real activation, which does
    // reposition it.
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(window.frameGeometry().x(), mainWindow.frameGeometry().x());
}

TEST_F(VysledkyTest, NoCancelAndOtherButtonsWriteNothing) {
    // No: no dialog. Yes then Cancel: nothing written. Left and middle
    // buttons: nothing asked.
    prompts.ExpectQuestion("Chcete uložiť", Prompts::Answer::No)
        .ExpectQuestion("Chcete uložiť", Prompts::Answer::Yes)
        .ExpectSaveFile("Uloženie", QString());
    // The first right click answers No, so no dialog follows. The second answers Yes, and the save
    // dialog then returns an empty name, which counts as Cancel.
    Release(Qt::RightButton);
    Release(Qt::RightButton);
    Release(Qt::LeftButton);
    Release(Qt::MiddleButton);
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    // An empty directory shows that nothing was written in any of the four cases.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 0);
}

TEST_F(VysledkyTest, AFailedSaveReportsError20AndKeepsTheReport) {
    // A directory with the chosen file name makes opening the file for writing fail.
    std::filesystem::create_directory(m_dir / "priecinok.rtf");
    prompts.ExpectQuestion("Chcete uložiť", Prompts::Answer::Yes)
        .ExpectSaveFile("Uloženie", QString::fromStdString((m_dir / "priecinok.rtf").string()))
        .ExpectMessage("Chyba pri ukladaní výsledkov vyhľadávania");
    Release(Qt::RightButton);
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    // The error message carries its number in the caption.
    EXPECT_EQ(prompts.ShownPrompts().back().caption, QStringLiteral("Chyba č. 20"));
    EXPECT_EQ(window.RichEdit1->LineCount(), qsizetype(kReport.size()));
}

TEST_F(VysledkyTest, EscInTheReportClosesTheWindow) {
    // The keys are sent from inside the dialog's event loop, because exec blocks until the window
    // closes.
    QTimer::singleShot(0, &window, [&] {
        window.RichEdit1->setFocus();
        QTest::keyClick(window.RichEdit1, Qt::Key_Down);
        QTest::keyClick(window.RichEdit1, Qt::Key_Escape);
    });
    window.exec();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.RichEdit1->Caret().line, 1);
}

// The view over a million lines: no per-line document, the caret, keys,
// selection and copying behave as in a read-only text box.
TEST(ReportViewTest, AMillionLinesScrollAndSelectLikeATextBox) {
    SearchReport report;
    // A million lines check that the view does not build a document per line.
    for (int i = 0; i < 1000000; ++i) report.Add("  \\Hudba\\Album_" + std::to_string(i) + "\\Skladba.mp3");
    report.Add(Utf8ToCp1250("Počet nájdených záznamov: 1000000"));
    ReportView view;
    view.resize(500, 300);
    view.SetReport(&report);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.LineCount(), 1000001);
    // The scroll maximum is the line count minus the number of whole lines that fit in the
    // viewport.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1000001 - view.viewport()->height() / view.LineHeight());

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    // Lines are numbered from zero, so the last of 1000001 lines is 1000000.
    EXPECT_EQ(view.Caret().line, 1000000);
    EXPECT_EQ(view.FirstVisibleLine(), view.verticalScrollBar()->maximum());
    QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view.SelectedText(), QStringLiteral("Počet nájdených záznamov: 1000000"));
    // Shift+Up extends the selection to the same column of the line above. The selected text joins
    // the lines with a newline.
    QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(view.SelectedText(),
              QStringLiteral("  \\Hudba\\Album_999999\\Skladba.mp3\nPočet nájdených záznamov: 1000000"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), view.SelectedText());

    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.FirstVisibleLine(), 0);
    QTest::keyClick(&view, Qt::Key_PageDown);
    // PageDown moves the caret down by the number of whole lines that fit in the viewport.
    EXPECT_EQ(view.Caret().line, view.viewport()->height() / view.LineHeight());
    // A click places the caret where it falls; Shift+click selects up to it.
    const QPoint start(3, view.LineHeight() * 2 + 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    EXPECT_EQ(view.Caret(), (ReportView::Position{view.FirstVisibleLine() + 2, 0}));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(view.viewport()->width() - 2, view.LineHeight() * 3 + 2));
    EXPECT_EQ(view.SelectedText(), view.LineText(view.FirstVisibleLine() + 2) + "\n" +
                                       view.LineText(view.FirstVisibleLine() + 3));

    // A new report starts at its top with no selection.
    report.Clear();
    report.Add("Mavora");
    // After Clear and new lines, ReportChanged resets the caret, the selection and the scroll
    // range.
    view.ReportChanged();
    EXPECT_EQ(view.LineCount(), 1);
    EXPECT_EQ(view.SelectedText(), QString());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
}

}  // namespace
