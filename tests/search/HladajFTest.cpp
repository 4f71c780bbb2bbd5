// The search dialog: its controls, the three enabling rules on their exact
// events, the warning of "Variácie diakritiky", Esc, and the settings kept in
// section HLADAJ_F.
#include "search/hladaj_f.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../support/TempDir.h"
#include "WindowedQuestion.h"
#include "shared/Cp1250.h"
#include "shared/IniFile.h"
#include "shared/ProgramInfo.h"
#include "shared/ScriptedPrompts.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Each test points the program folder at its own temporary folder, so the dialog's settings file
// is read and written there.
class HladajFTest : public ::testing::Test {
protected:
    void SetUp() override { OverrideProgramFolder(m_dir.Path()); }
    // An empty path is passed so the override does not outlive the test.
    void TearDown() override { OverrideProgramFolder({}); }
    // A new IniFile on each call, so each read sees what the dialog has written to disk.
    IniFile Ini() const { return IniFile(m_dir.Path() / "mavora.ini"); }

    // Shows the dialog without blocking, active, as the caller does.
    void Open(THladajF& dialog) {
        // Start is switched off first, so any enabling seen afterwards comes from the dialog's own
        // rules on activation.
        dialog.BitBtn1->setEnabled(false);
        dialog.show();
        dialog.activateWindow();
        // Activation is what runs the rules, so the tests wait for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    TempDir m_dir;
    // Scripted answers for questions and messages; tests that expect none still check that it is
    // satisfied.
    ScriptedPrompts prompts;
    // Flags under which the date criterion is enabled, unlike a default-built SchemaFlags in the
    // date test.
    SchemaFlags withDate{true, true, true, true, false};
};

TEST_F(HladajFTest, ControlsCaptionsLimitsAndFirstState) {
    THladajF dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Hľadať"));
    ASSERT_EQ(dialog.TabbedNotebook1->count(), 3);
    EXPECT_EQ(dialog.TabbedNotebook1->tabText(0), QStringLiteral("Štandardne"));
    EXPECT_EQ(dialog.TabbedNotebook1->tabText(1), QStringLiteral("MP3/WMA"));
    EXPECT_EQ(dialog.TabbedNotebook1->tabText(2), QStringLiteral("Špeciálne"));

    struct Button {
        const char* name;
        const char* caption;
        bool checked, visible;
    };
    // CheckBox9 has an empty caption; RadioButton6 and RadioButton7 exist but are hidden.
    const Button buttons[] = {
        {"CheckBox1", "Veľké / malé písmená", false, true}, {"CheckBox2", "Len celé slová", false, true},
        {"RadioButton1", "Podľa názvu", true, true},         {"RadioButton2", "Podľa poznámky", false, true},
        {"CheckBox3", ".MP3", true, true},                   {"CheckBox4", ".WMA", true, true},
        {"CheckBox8", ".MP4", true, true},                   {"CheckBox9", "", true, true},
        {"CheckBox5", "Hľadať text:", false, true},          {"RadioButton3", "Podľa dátumu vloženia:", false, true},
        {"RadioButton4", "Podľa počtu súborov:", false, true}, {"RadioButton5", "Podľa názvu súboru:", true, true},
        {"CheckBox6", "Variácie diakritiky", false, true},   {"CheckBox7", "Fulltext", false, true},
        {"RadioButton6", "Text", true, false},               {"RadioButton7", "Mriežka", false, false},
        {"BitBtn1", "Št&art !", false, true},                {"BitBtn2", "&Storno", false, true},
    };
    for (const Button& expected : buttons) {
        auto* button = dialog.findChild<QAbstractButton*>(expected.name);
        ASSERT_NE(button, nullptr) << expected.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(expected.caption)) << expected.name;
        EXPECT_EQ(button->isChecked(), expected.checked) << expected.name;
        // isHidden is used because the dialog is not shown yet, and isVisible would be false for
        // every control.
        EXPECT_EQ(!button->isHidden(), expected.visible) << expected.name;
    }
    EXPECT_FALSE(dialog.RadioButton6->isEnabled());
    EXPECT_TRUE(dialog.BitBtn1->isDefault());

    struct Edit {
        const char* name;
        int maxLength;
        const char* text;
    };
    // 32767 marks the two edits whose limit is not tested here; Edit5 starts with its default
    // extension.
    const Edit edits[] = {{"LabeledEdit1", 32767, ""}, {"LabeledEdit2", 32767, ""}, {"Edit5", 80, ".WAV"},
                          {"Edit1", 80, ""},           {"Edit2", 10, ""},           {"Edit3", 5, ""},
                          {"Edit4", 80, ""}};
    for (const Edit& expected : edits) {
        auto* edit = dialog.findChild<QLineEdit*>(expected.name);
        ASSERT_NE(edit, nullptr) << expected.name;
        EXPECT_EQ(edit->text(), QString::fromUtf8(expected.text)) << expected.name;
    }
    // Typing stops at each limit; the remembered texts are set whole.
    for (const Edit& expected : edits) {
        if (expected.maxLength == 32767) continue;
        auto* edit = dialog.findChild<QLineEdit*>(expected.name);
        edit->clear();
        // One character more than the limit is typed, and the extra is refused.
        QTest::keyClicks(edit, QString(expected.maxLength + 1, QLatin1Char('1')));
        EXPECT_EQ(edit->text().size(), expected.maxLength) << expected.name;
        // Text set from code is not cut, so a remembered value longer than the limit comes back
        // whole.
        edit->setText(QString(expected.maxLength + 5, QLatin1Char('2')));
        EXPECT_EQ(edit->text().size(), expected.maxLength + 5) << expected.name;
        // Restores the first text so later checks see the starting state.
        edit->setText(QString::fromUtf8(expected.text));
    }
    EXPECT_EQ(dialog.findChild<QLabel*>("LabeledEdit1Label")->text(), QStringLiteral("Názov:"));
    EXPECT_EQ(dialog.findChild<QLabel*>("LabeledEdit2Label")->text(), QStringLiteral("Poznámka:"));
    EXPECT_EQ(dialog.Label2->text(), QStringLiteral("(používajte aj nak +)"));
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Výsledok:"));
    EXPECT_TRUE(dialog.Label1->isHidden());
    // No settings file: the third page opens.
    EXPECT_EQ(dialog.TabbedNotebook1->currentIndex(), 2);

    Open(dialog);
    EXPECT_TRUE(dialog.TabbedNotebook1->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == dialog.TabbedNotebook1)
        << "first focus on the notebook";
}

TEST_F(HladajFTest, OpeningAppliesThePageTwoRuleLastWhicheverPageIsShown) {
    THladajF dialog;
    // Without a schema whose date criterion is enabled, the page 2 text in Edit3 could not count.
    dialog.SetSchema(&withDate);
    dialog.TabbedNotebook1->setCurrentIndex(0);
    // Page 2 text is set while page 0 is shown.
    dialog.Edit3->setText("12");
    Open(dialog);
    EXPECT_TRUE(dialog.BitBtn1->isEnabled()) << "page 2 text enables Start on page 0";

    // Touching page 0 applies its rule.
    QTest::keyClicks(dialog.LabeledEdit1, "a");
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());
    // Emptying the name edit leaves page 0 with no text, so its rule turns Start off although
    // Edit3 still holds text.
    QTest::keyClick(dialog.LabeledEdit1, Qt::Key_Backspace);
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    // A click on a page 2 radio button brings the page 2 rule back.
    dialog.RadioButton4->click();
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());
    // The page 0 rule runs on a click of its check boxes even with nothing
    // typed: Start goes off.
    dialog.CheckBox2->click();
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    // Entering a page 2 edit runs its rule.
    dialog.TabbedNotebook1->setCurrentIndex(2);
    // Focus entering Edit4 runs page 2's rule, which sees the 12 in Edit3.
    dialog.Edit4->setFocus();
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());
    // With nothing typed anywhere, each page's rule disables Start, except
    // the extension rule, which never asks for text.
    dialog.Edit3->clear();
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    // Clicking unchecks .MP3 while the other extensions stay checked, so the extension rule turns
    // Start on.
    dialog.CheckBox3->click();
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());
}

TEST_F(HladajFTest, ExtensionRuleAndTheCheckBoxWithoutAClickHandler) {
    THladajF dialog;
    // Opening on page 1 still runs the page 2 rule last, and it finds no text.
    dialog.TabbedNotebook1->setCurrentIndex(1);
    Open(dialog);
    EXPECT_FALSE(dialog.BitBtn1->isEnabled()) << "opened with no page 2 text";

    // Unchecking all four extensions disables "Hľadať text:", its edit and
    // Start.
    for (QCheckBox* box : {dialog.CheckBox3, dialog.CheckBox4, dialog.CheckBox8, dialog.CheckBox9}) box->click();
    EXPECT_FALSE(dialog.CheckBox5->isEnabled());
    EXPECT_FALSE(dialog.Edit1->isEnabled());
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    // Checking any one extension again brings back all three.
    dialog.CheckBox9->click();
    EXPECT_TRUE(dialog.CheckBox5->isEnabled());
    EXPECT_TRUE(dialog.Edit1->isEnabled());
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());

    // Checking CheckBox5 runs no rule; the focus leaving it does.
    dialog.LabeledEdit1->clear();
    // Called directly to run the page 0 rule with an empty name, turning Start off as a baseline.
    dialog.LabeledEdit1Change();
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    dialog.CheckBox5->click();
    EXPECT_FALSE(dialog.BitBtn1->isEnabled()) << "no click handler";
    // Focus reaching and leaving CheckBox5 runs its rule, here with CheckBox5 checked.
    dialog.CheckBox5->setFocus();
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());

    // Checked but disabled, it still keeps Start enabled.
    dialog.CheckBox9->click();
    EXPECT_FALSE(dialog.CheckBox5->isEnabled());
    EXPECT_TRUE(dialog.CheckBox5->isChecked());
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());
}

TEST_F(HladajFTest, DateCriterionFollowsTheCatalogueOnEachActivation) {
    THladajF dialog;
    SchemaFlags noDate;
    dialog.SetSchema(&noDate);
    // Text set before opening must survive the criterion being disabled.
    dialog.Edit2->setText("1.3.2004");
    Open(dialog);
    EXPECT_FALSE(dialog.RadioButton3->isEnabled());
    EXPECT_FALSE(dialog.Edit2->isEnabled());
    // Hidden and shown again, so the next Open is a new activation under the new schema.
    dialog.hide();
    dialog.SetSchema(&withDate);
    Open(dialog);
    EXPECT_TRUE(dialog.RadioButton3->isEnabled());
    EXPECT_TRUE(dialog.Edit2->isEnabled());
    EXPECT_EQ(dialog.Edit2->text(), "1.3.2004") << "the text stays from one use to the next";
}

TEST_F(HladajFTest, ComingBackFromTheWarningIsNoNewActivation) {
    // Shows the warning as a real window, so the dialog loses activation and then gets it back.
    WindowedQuestion windowed;
    THladajF dialog;
    Open(dialog);
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    QTest::keyClicks(dialog.LabeledEdit1, "vlak");
    ASSERT_TRUE(dialog.BitBtn1->isEnabled()) << "page 0 rule";
    windowed.ExpectQuestion("Toto nastavenie", Prompts::Answer::Yes);
    dialog.CheckBox6->setFocus();
    dialog.CheckBox6->click();
    // Waits until the dialog is active again and lets pending events run before checking.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QApplication::processEvents();
    EXPECT_TRUE(dialog.CheckBox6->isChecked());
    EXPECT_TRUE(dialog.BitBtn1->isEnabled()) << "the page 2 rule did not run again";
    EXPECT_TRUE(windowed.Satisfied()) << windowed.Report().toStdString();

    // Another window in between: the activation runs the rules.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // A real activation runs the page 2 rule, which finds no page 2 text on the default page and
    // turns Start off.
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
}

TEST_F(HladajFTest, VariationsWarnWhenSwitchedOnAndNoLeavesThemOff) {
    THladajF dialog;
    prompts.ExpectQuestion("Toto nastavenie môže výrazne spomaliť vyhľadávanie!", Prompts::Answer::No);
    dialog.CheckBox6->click();
    EXPECT_FALSE(dialog.CheckBox6->isChecked());
    // Matched by part of the question's text; Yes keeps the box checked.
    prompts.ExpectQuestion("ste si istý ?", Prompts::Answer::Yes);
    dialog.CheckBox6->click();
    EXPECT_TRUE(dialog.CheckBox6->isChecked());
    dialog.CheckBox6->click();  // unchecking asks nothing
    EXPECT_FALSE(dialog.CheckBox6->isChecked());
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    // The first prompt shown must carry the caption, the warning icon and the dialog as its owner.
    const auto& question = prompts.ShownPrompts().front();
    EXPECT_EQ(question.caption, QStringLiteral("Upozornenie"));
    EXPECT_EQ(question.icon, Prompts::Icon::Warning);
    EXPECT_EQ(question.owner, &dialog);
}

TEST_F(HladajFTest, StartStornoAndEscCloseWithTheirResults) {
    THladajF dialog;
    // With text in Edit4, page 2's rule enables Start when exec activates the dialog, so the Start
    // click takes effect.
    dialog.Edit4->setText("x");
    struct Case {
        const char* name;
        std::function<void()> act;
        int result;
    };
    // Start and Storno close with their own results, 1 and 2; Esc closes with Rejected, from an
    // edit or from a check box.
    const Case cases[] = {
        {"Start", [&] { dialog.BitBtn1->click(); }, 1},
        {"Storno", [&] { dialog.BitBtn2->click(); }, 2},
        {"Esc in an edit", [&] { QTest::keyClick(dialog.Edit4, Qt::Key_Escape); }, QDialog::Rejected},
        {"Esc on a check box", [&] { QTest::keyClick(dialog.CheckBox7, Qt::Key_Escape); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        // Queued to run once exec's event loop has started; the visibility check keeps the action
        // off a dialog that is already closed.
        QTimer::singleShot(0, &dialog, [&] {
            if (dialog.isVisible()) c.act();
        });
        EXPECT_EQ(dialog.exec(), c.result) << c.name;
    }
}

TEST_F(HladajFTest, RequestCarriesEveryControlAsCp1250) {
    THladajF dialog;
    dialog.TabbedNotebook1->setCurrentIndex(0);
    dialog.LabeledEdit1->setText(QStringLiteral("Žltá ruža"));
    dialog.LabeledEdit2->setText(QStringLiteral("leto"));
    dialog.CheckBox1->setChecked(true);
    dialog.RadioButton2->setChecked(true);
    dialog.CheckBox4->setChecked(false);
    dialog.Edit5->setText(QStringLiteral(".flac"));
    dialog.CheckBox5->setChecked(true);
    dialog.Edit1->setText(QStringLiteral("Ďaleko"));
    dialog.RadioButton4->setChecked(true);
    dialog.Edit2->setText("1.3.2004");
    dialog.Edit3->setText("12");
    dialog.Edit4->setText("song");
    dialog.CheckBox7->setChecked(true);
    // Request copies every control, converts the texts to CP1250 and keeps the page index.
    const SearchRequest request = dialog.Request();
    EXPECT_EQ(request.TabbedNotebook1, 0);
    EXPECT_EQ(request.LabeledEdit1, Utf8ToCp1250("Žltá ruža"));
    EXPECT_EQ(request.LabeledEdit2, "leto");
    EXPECT_TRUE(request.CheckBox1);
    EXPECT_FALSE(request.CheckBox2);
    EXPECT_FALSE(request.RadioButton1);
    EXPECT_TRUE(request.RadioButton2);
    EXPECT_TRUE(request.CheckBox3);
    EXPECT_FALSE(request.CheckBox4);
    EXPECT_TRUE(request.CheckBox8);
    EXPECT_TRUE(request.CheckBox9);
    EXPECT_EQ(request.Edit5, ".flac");
    EXPECT_TRUE(request.CheckBox5);
    EXPECT_EQ(request.Edit1, Utf8ToCp1250("Ďaleko"));
    EXPECT_FALSE(request.RadioButton3);
    EXPECT_TRUE(request.RadioButton4);
    EXPECT_FALSE(request.RadioButton5);
    EXPECT_EQ(request.Edit2, "1.3.2004");
    EXPECT_EQ(request.Edit3, "12");
    EXPECT_EQ(request.Edit4, "song");
    EXPECT_FALSE(request.CheckBox6);
    EXPECT_TRUE(request.CheckBox7);
}

TEST_F(HladajFTest, SettingsAreReadAtCreationAndWrittenAtDestruction) {
    struct Case {
        const char* e5;
        const char* p1;
        const char* c9;
        QString edit5;
        int page;
        bool checkBox9;
    };
    // Each case writes E5, P1 and C9, or no file at all; P1 gives the page and C9 the state of
    // CheckBox9.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, ".WAV", 2, true},  // no file
        {".ogg", "0", "0", ".ogg", 0, false},
        {"\xc8o\x9e", "1", "7", QStringLiteral("Čož"), 1, true},  // CP1250 text; any non-zero is true
        {"", "abc", "x", "", 2, true},                            // wrong forms give the defaults
        {".mid", "5", "1", ".mid", 2, true},                      // no such page
    };
    for (const Case& c : cases) {
        // Removed each time so one case's keys do not reach the next.
        std::filesystem::remove(m_dir / "mavora.ini");
        if (c.e5) {
            Ini().WriteString("HLADAJ_F", "E5", c.e5);
            Ini().WriteString("HLADAJ_F", "P1", c.p1);
            Ini().WriteString("HLADAJ_F", "C9", c.c9);
        }
        THladajF dialog;
        EXPECT_EQ(dialog.Edit5->text(), c.edit5) << c.p1;
        EXPECT_EQ(dialog.TabbedNotebook1->currentIndex(), c.page) << c.p1;
        EXPECT_EQ(dialog.CheckBox9->isChecked(), c.checkBox9) << c.p1;
    }

    // A key of another section that the dialog's write must leave alone.
    Ini().WriteString("Main", "PosX", "7");
    {
        // The dialog is destroyed at the closing brace, and that is when it writes its settings.
        THladajF dialog;
        dialog.Edit5->setText(QStringLiteral(".ľš"));
        dialog.TabbedNotebook1->setCurrentIndex(1);
        dialog.CheckBox9->setChecked(false);
    }
    EXPECT_EQ(Ini().ReadString("HLADAJ_F", "E5", "?"), Utf8ToCp1250(".ľš"));
    EXPECT_EQ(Ini().ReadInteger("HLADAJ_F", "P1", -1), 1);
    // An unchecked CheckBox9 is stored as 0.
    EXPECT_EQ(Ini().ReadString("HLADAJ_F", "C9", "?"), "0");
    EXPECT_EQ(Ini().ReadString("Main", "PosX", "?"), "7") << "other keys stay";
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
}

TEST_F(HladajFTest, AFailedWriteOfTheSettingsReportsError24) {
    // A folder where the settings file should be makes the write fail.
    std::filesystem::create_directory(m_dir / "mavora.ini");
    prompts.ExpectMessage(QStringLiteral("Chyba č. 24"));
    { THladajF dialog; }
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
}

}  // namespace
