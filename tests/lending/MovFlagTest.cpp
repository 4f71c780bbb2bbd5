/*
 * Tests the movie-flag dialog against a catalogue of one record that the fixture builds in a
 * temporary program folder. The record has a stored flag string and the other text "Dokument". The
 * tests cover how the built flag string and the confirm button follow the check boxes, and how the
 * combo follows CheckBox7. They also cover the other-text history, which lives in mavora.ini and
 * is written when the dialog is destroyed, the error box shown when that write fails, the layout
 * of the first row, loading the current record, and the result codes of Execute.
 */
#include "lending/MovFlag.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "../support/TempDir.h"
#include "shared/Cp1250.h"
#include "shared/IniFile.h"
#include "shared/ProgramInfo.h"
#include "shared/QtText.h"
#include "shared/ScriptedPrompts.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// A program folder with mavora.ini and a catalogue of one record.
class MovFlagFixture : public ::testing::Test {
protected:
    // The program folder is redirected before anything else runs, so that mavora.ini and the
    // catalogue both resolve inside the temporary directory.
    void SetUp() override {
        OverrideProgramFolder(m_dir.Path());
        CreateCatalogue(m_dir.Path());
        query.SetDatabaseDir(m_dir.Path());
        query.SetSql(kCatalogueSql);
        query.Open();
        query.Insert();
        query.SetInteger(kPORADIE, 1);
        // The stored string has Iné set, which is why CheckBox7 reads as checked after it is
        // loaded in LoadAndFlagTextReadIneFOfTheCurrentRecord.
        query.SetText(kMOV_FLAG, "MXHNPPAAKDNTIJrs");
        query.SetText(kINE_F, "Dokument");
        query.Post();
        // The schema flags are read from the opened query after the insert, so HasOtherFlag
        // reflects the INE_F column that CreateCatalogue made.
        flags = DetectSchemaLevel(query);
    }
    // Resetting to an empty path stops later tests from resolving mavora.ini into a directory that
    // TempDir has already removed.
    void TearDown() override { OverrideProgramFolder({}); }
    IniFile Ini() const { return IniFile(m_dir.Path() / "mavora.ini"); }

    TempDir m_dir;
    ResultSet query;
    SchemaFlags flags;
};

// click() toggles the box and emits clicked as well as toggled, as a user's click does.
void Click(QCheckBox* box) { box->click(); }

}  // namespace

TEST_F(MovFlagFixture, ConfirmFollowsTheBoxesAndTheComboFollowsIne) {
    TMovFlagF dialog;
    dialog.SetCatalogue(&query, &flags);
    for (const char* name : {"Panel1", "CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6",
                             "CheckBox7", "CheckBox8", "ComboBox1", "BitBtn1", "BitBtn2", "Label1"})
        EXPECT_NE(dialog.findChild<QWidget*>(name), nullptr) << name;
    // SetCatalogue does not load the record's flag, so with no box checked the built string is the
    // all-clear one.
    EXPECT_EQ(dialog.BuildFlagString(), "MXHNPPAAKDNTIDrs");
    // Confirm is enabled only while some box is checked; CheckBox1 is the one that turns the final
    // s into S.
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    Click(dialog.CheckBox1);
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());
    EXPECT_EQ(dialog.BuildFlagString(), "MXHNPPAAKDNTIDrS");
    Click(dialog.CheckBox1);
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());

    EXPECT_TRUE(dialog.ComboBox1->isHidden());
    Click(dialog.CheckBox7);
    EXPECT_FALSE(dialog.ComboBox1->isHidden());
    // Text typed while the combo is visible must survive hiding and showing it again, as the last
    // check shows.
    dialog.ComboBox1->setEditText("Western");
    Click(dialog.CheckBox7);
    EXPECT_TRUE(dialog.ComboBox1->isHidden());
    Click(dialog.CheckBox7);
    EXPECT_EQ(dialog.ComboBox1->currentText(), "Western");
}

TEST_F(MovFlagFixture, OtherTextHistoryIsReadOnCreateGrowsIgnoringCaseAndIsWrittenOnDestroy) {
    // The history is seeded as a counted list under Mov_Flag_INE with 0 as the second argument,
    // the same as the read-back at the end.
    Ini().WriteCountedList("Mov_Flag_INE", 0, {"DOKUMENT", Utf8ToCp1250("Čierna")});
    {
        TMovFlagF dialog;
        dialog.SetCatalogue(&query, &flags);
        ASSERT_EQ(dialog.ComboBox1->count(), 2);
        EXPECT_EQ(dialog.ComboBox1->itemText(1), QString::fromUtf8("Čierna"));
        Click(dialog.CheckBox7);
        dialog.ComboBox1->setEditText("Dokument");
        // The result is 25 bytes: 16 flag characters, one length byte and the 8 bytes of
        // "Dokument".
        const std::string result = dialog.BuildFlagString();
        EXPECT_EQ(result.size(), 25u);
        EXPECT_EQ(SplitFlagString(result).ineF, "Dokument");
        // "Dokument" matches the stored "DOKUMENT" ignoring case, so building the string adds
        // nothing to the history.
        EXPECT_EQ(dialog.History().size(), 2u);
        dialog.ComboBox1->setEditText("Western");
        dialog.BuildFlagString();
        // "Western" is new, so building the string both adds it to the history and adds a third
        // combo item.
        EXPECT_EQ(dialog.ComboBox1->count(), 3);

        // Without INE_F in the table the text is neither returned nor kept.
        SchemaFlags noOther = flags;
        noOther.HasOtherFlag = false;
        // With HasOtherFlag cleared, only the 16 flag characters come back, Iné still checked, and
        // the history stays at three entries.
        dialog.SetCatalogue(&query, &noOther);
        dialog.ComboBox1->setEditText("Horor 2");
        EXPECT_EQ(dialog.BuildFlagString(), "MXHNPPAAKDNTIJrs");
        EXPECT_EQ(dialog.History().size(), 3u);
    }
    // This read happens after the dialog's scope ends, so it sees what was written on destruction,
    // with the seeded entries in their original case.
    EXPECT_EQ(Ini().ReadCountedList("Mov_Flag_INE", 0, "?"),
              (std::vector<std::string>{"DOKUMENT", Utf8ToCp1250("Čierna"), "Western"}));
}

TEST_F(MovFlagFixture, AHistoryThatCannotBeWrittenIsShownInTheGeneralErrorBox) {
    // A folder in place of the settings file cannot be written, even by root.
    std::filesystem::create_directory(m_dir.Path() / "mavora.ini");
    ScriptedPrompts prompts;
    prompts.ExpectMessage("Do súboru " + QString::fromStdString((m_dir.Path() / "mavora.ini").string()) +
                          " sa nedá zapisovať");
    { TMovFlagF dialog; }
    ASSERT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    EXPECT_EQ(prompts.ShownPrompts()[0].caption, "Mavora");
    EXPECT_EQ(prompts.ShownPrompts()[0].icon, Prompts::Icon::Critical);
}

// Every caption of the first row is whole and clear of its neighbour, in
// the order of the row, inside the panel.
TEST_F(MovFlagFixture, TheFirstRowGivesEachCaptionItsRoom) {
    TMovFlagF dialog;
    const std::vector<QCheckBox*> row = {dialog.CheckBox2, dialog.CheckBox3, dialog.CheckBox4,
                                         dialog.CheckBox5, dialog.CheckBox6, dialog.CheckBox1};
    // Each box must start to the right of the previous box's right edge and be at least as wide as
    // its size hint; the last one must end inside the panel.
    int right = 0;
    for (const QCheckBox* box : row) {
        SCOPED_TRACE(box->text().toStdString());
        EXPECT_GE(box->width(), box->sizeHint().width());
        EXPECT_GT(box->x(), right);
        right = box->geometry().right();
    }
    EXPECT_LE(right, dialog.Panel1->width() - 1);
}

TEST_F(MovFlagFixture, LoadAndFlagTextReadIneFOfTheCurrentRecord) {
    TMovFlagF dialog;
    dialog.SetCatalogue(&query, &flags);
    query.First();
    dialog.LoadFlagString(query.GetText(kMOV_FLAG));
    EXPECT_TRUE(dialog.CheckBox7->isChecked());
    EXPECT_FALSE(dialog.CheckBox1->isChecked());
    EXPECT_EQ(dialog.ComboBox1->currentText(), "Dokument");
    // Each genre name in the text is preceded by a space, so the result starts with one.
    EXPECT_EQ(Cp1250ToUtf8(dialog.FlagText("MXHNPPAAKDNTIJrs")), " Iné: Dokument");
    EXPECT_EQ(Cp1250ToUtf8(dialog.FlagText("MXHAPPAKKDNTIDRs")), " Horror Akčný Rozprávka");

    ScriptedPrompts prompts;
    // A malformed string is expected to raise exactly one message containing this text.
    prompts.ExpectMessage("26");
    dialog.LoadFlagString("XX_NM");
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    // After a rejected load all genres are clear and confirm is disabled, not left in the state
    // from the record.
    EXPECT_FALSE(dialog.Genres().Any());
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
}

TEST_F(MovFlagFixture, ExecuteReturnsOneForConfirmAndTwoForCancelOrEscape) {
    TMovFlagF dialog;
    dialog.SetCatalogue(&query, &flags);
    dialog.CheckBox2->setChecked(true);
    // A zero single-shot fires only once Execute's modal loop is running, so the click lands
    // inside it.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.Label1->text(), "Pozor");
        EXPECT_EQ(dialog.BitBtn1->text(), "Ok");
        EXPECT_EQ(dialog.BitBtn2->text(), "Storno");
        EXPECT_TRUE(dialog.BitBtn1->isEnabled());  // follows the boxes, not the argument
        dialog.BitBtn1->click();
    });
    // The fourth argument is false, yet confirm is enabled, because CheckBox2 was checked
    // beforehand.
    EXPECT_EQ(dialog.Execute("Pozor", "Ok", "Storno", false, true), 1);

    QTimer::singleShot(0, &dialog, [&] { dialog.BitBtn2->click(); });
    EXPECT_EQ(dialog.Execute("Pozor", "Ok", "Storno", true, true), 2);

    QTimer::singleShot(0, &dialog, [&] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Escape sent to the dialog ends it like Storno, with result 2.
        QApplication::sendEvent(&dialog, &esc);
    });
    EXPECT_EQ(dialog.Execute("Pozor", "Ok", "Storno", true, true), 2);
    // The states stay for the next use.
    EXPECT_TRUE(dialog.CheckBox2->isChecked());
}
