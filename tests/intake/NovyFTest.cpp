/*
 * Tests the new-disc dialog TNovyF by driving its widgets: the area chooser, the name field,
 * Start, Manuálne and Storno. The fixture points the program folder at a temporary folder, creates
 * main.dbf there with a chosen leading run of columns, opens the ResultSet and detects the schema
 * flags. MakeDialog wires that catalogue, a TMovFlagF, a fixed date and a list of areas into the
 * dialog. While a ScriptedPrompts object is in scope it answers the dialog's questions, messages
 * and folder choices in the expected order and records what was shown. WhenShown acts inside the
 * flags dialog while its event loop runs.
 */
#include "intake/novy_f.h"

#include <QCheckBox>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "ScanTree.h"
#include "catalogue/FileListLine.h"
#include "intake/PieGauge.h"
#include "intake/SearchAnimation.h"
#include "intake/Volumes.h"
#include "lending/MovFlag.h"
#include "shared/Cp1250.h"
#include "shared/ProgramInfo.h"
#include "shared/ScriptedPrompts.h"

using namespace mavora;
using namespace mavora::testing;
using Answer = Prompts::Answer;

namespace {

// Fixed date handed to the dialog through SetToday, so stored dates are known.
const dbase::DbfDate kToday{2026, 12, 15};

// Types text into a widget key by key, letters outside ASCII included.
void Type(QWidget* widget, const QString& text) {
    // Only key presses are sent, each with key code 0 and one character of text, so the widget
    // acts on the text; this is how "č" gets through.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Runs action once dialog is showing (its own event loop runs by then).
void WhenShown(QDialog* dialog, std::function<void()> action) {
    // The timer is a child of the dialog, so it is deleted with it. It checks every 5 ms because
    // the dialog only becomes visible inside its own event loop, which starts later.
    auto* timer = new QTimer(dialog);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, action] {
        if (!dialog->isVisible()) return;
        // Stops before running the action, so an action that closes or reopens the dialog cannot
        // run twice.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

class NovyFFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The catalogue files are created in this folder; TearDown resets it with an empty path.
        OverrideProgramFolder(m_program.Path());
        OpenCatalogue(kINE_F);
    }
    void TearDown() override { OverrideProgramFolder({}); }

    // Can be called again within a test: it closes the query and deletes the old table files
    // before creating a table that ends at lastColumn. The error_code swallows removal errors,
    // such as on the first call when no files exist yet.
    void OpenCatalogue(const std::string& lastColumn) {
        query.Close();
        std::error_code ec;
        std::filesystem::remove(m_program.Path() / "main.dbf", ec);
        std::filesystem::remove(m_program.Path() / "main.dbt", ec);
        std::vector<dbase::FieldDef> columns;
        for (const auto& c : CatalogueColumns()) {
            columns.push_back(c);
            if (c.name == lastColumn) break;
        }
        dbase::DbfTable::Create(m_program.Path() / "main.dbf", columns);
        query.SetDatabaseDir(m_program.Path());
        query.SetSql(kCatalogueSql);
        query.Open();
        flags = DetectSchemaLevel(query);
    }

    // A dialog whose chooser offers the tree root as "DATA" and a second area.
    std::unique_ptr<TNovyF> MakeDialog(const std::string& areaPath) {
        auto dialog = std::make_unique<TNovyF>();
        // The dialog and the flags dialog are given the same query and flags, so both work on one
        // catalogue.
        dialog->SetCatalogue(&query, &flags);
        movFlag.SetCatalogue(&query, &flags);
        dialog->SetMovieFlagsDialog(&movFlag);
        dialog->SetToday([] { return kToday; });
        // areaPath is captured by value because the area list is read after MakeDialog has
        // returned.
        dialog->SetAreaSource([areaPath] {
            return std::vector<Volume>{{"DATA", areaPath, "DATA (" + areaPath + ")"}, {"u", "/home/u", "u (/home/u)"}};
        });
        // A preset name; the tests read its stored form "MY_DISC@_VOL_2".
        dialog->Edit1->setText("MY DISC, VOL 2");
        return dialog;
    }

    // Presses Start in a shown dialog and waits until it is closed again.
    void Start(TNovyF& dialog) {
        // The click runs the whole walk and every prompt before it returns, so the caller checks
        // its results right after Start.
        dialog.show();
        dialog.BitBtn1->click();
    }

    TempDir m_program;
    ResultSet query;
    SchemaFlags flags;
    TMovFlagF movFlag;
};

}  // namespace

// Picking an area puts its name into Edit1 ("u", then "DATA"). Typing is upper-cased until
// CheckBox1 is clicked, and the field takes at most 32 characters.
TEST_F(NovyFFixture, HasItsControlsAndOffersTheLabelAsDefaultName) {
    ScanTree tree;
    auto dialog = MakeDialog(tree.Root().string());
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Pridanie nového prvku do databázy"));
    EXPECT_EQ(dialog->size(), QSize(514, 264));
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "ShellComboBox1", "Edit1",
                             "CheckBox1", "Edit2", "Gauge1", "Panel1", "BitBtn1", "BitBtn2", "BitBtn3", "Animate1"})
        EXPECT_NE(dialog->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(dialog->BitBtn1->text(), QString::fromUtf8("Št&art !"));
    EXPECT_TRUE(dialog->BitBtn1->isDefault());
    EXPECT_EQ(dialog->Gauge1->size(), QSize(136, 136));

    ASSERT_EQ(dialog->ShellComboBox1->count(), 2);
    dialog->ShellComboBox1->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a click
    // would do.
    emit dialog->ShellComboBox1->activated(1);
    EXPECT_EQ(dialog->Edit1->text(), "u");
    dialog->ShellComboBox1->setCurrentIndex(0);
    emit dialog->ShellComboBox1->activated(0);
    EXPECT_EQ(dialog->Edit1->text(), "DATA");

    // Typing into the chooser is dropped; the name is typed in capitals until
    // the check box is clicked.
    QTest::keyClick(dialog->ShellComboBox1, Qt::Key_Down);
    EXPECT_EQ(dialog->ShellComboBox1->currentIndex(), 0);
    dialog->Edit1->clear();
    Type(dialog->Edit1, QString::fromUtf8("abč"));
    EXPECT_EQ(dialog->Edit1->text(), QString::fromUtf8("ABČ"));
    dialog->CheckBox1->click();
    Type(dialog->Edit1, "d");
    EXPECT_EQ(dialog->Edit1->text(), QString::fromUtf8("ABČd"));
    Type(dialog->Edit1, QString(40, 'x'));
    // "ABČd" is 4 characters and 40 more are typed; only up to 32 are kept.
    EXPECT_EQ(dialog->Edit1->text().size(), 32);
}

// The tree has a Music folder, a song in it and README.txt: three lines and music, so CONT_MP3 is
// true.
TEST_F(NovyFFixture, YesStoresTheDiscAndNoStoresNothing) {
    ScanTree tree;
    tree.Folder("Music");
    tree.File("Music/My Song.mp3", "12345");
    tree.File("README.txt", "12");
    auto dialog = MakeDialog(tree.Root().string());
    dialog->Edit2->setText(QString::fromUtf8("hudba, živá"));
    {
        ScriptedPrompts prompts;
        // The later blocks give only the start of a text, so part of a text is enough for
        // ScriptedPrompts to match.
        prompts.ExpectQuestion("Chcete prečítaný obsah disku pridať do databázy?", Answer::Yes)
            .ExpectMessage(QString::fromUtf8("Záznam bol úspešne pridaný do databázy."));
        Start(*dialog);
        EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
        EXPECT_EQ(prompts.ShownPrompts()[0].icon, Prompts::Icon::Question);
        EXPECT_EQ(prompts.ShownPrompts()[1].caption, "Info");
    }
    // After a store the dialog is hidden and reset for the next use: Start and the name field
    // enabled, the label empty, the gauge at 0.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->BitBtn1->isEnabled());
    EXPECT_TRUE(dialog->Edit1->isEnabled());
    EXPECT_TRUE(dialog->Label6->text().isEmpty());
    EXPECT_EQ(dialog->Gauge1->Progress(), 0);
    EXPECT_EQ(dialog->Gauge1->MaxValue(), 2);  // files of this scan, for the next one
    EXPECT_EQ(dialog->Animate1->CurrentMode(), SearchAnimation::Mode::aviFindFolder);
    EXPECT_FALSE(dialog->Animate1->Active());

    ASSERT_EQ(query.RecordCount(), 1);
    query.First();
    EXPECT_EQ(query.GetText(kNAZOV_CD), "MY_DISC@_VOL_2");
    EXPECT_EQ(Cp1250ToUtf8(query.GetText(kPOZNAMKA)), "hudba, živá");
    EXPECT_TRUE(query.GetBool(kCONT_MP3));
    EXPECT_EQ(query.GetInteger(kSUBOROV_CD), 3);
    EXPECT_EQ(query.GetDate(kIN_DATE_1), kToday);
    EXPECT_EQ(query.GetText(kMOV_FLAG), "XX_NM");
    const auto lines = query.GetMemoLines(kSUBORY);
    ASSERT_EQ(lines.size(), 3u);
    // The stored path includes the scanned root folder's own name, "\root\", before Music.
    EXPECT_NE(lines[2].find("\\root\\Music\\My_Song.mp3,"), std::string::npos) << lines[2];

    // The next scan, without music, stores CONT_MP3 false; No stores nothing.
    std::filesystem::remove(tree.Root() / "Music/My Song.mp3");
    {
        ScriptedPrompts prompts;
        // After the song is removed the tree has no music, so this record stores CONT_MP3 false.
        prompts.ExpectQuestion("Chcete", Answer::Yes).ExpectMessage("Záznam");
        Start(*dialog);
        EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    }
    ASSERT_EQ(query.RecordCount(), 2);
    EXPECT_FALSE(query.GetBool(kCONT_MP3));
    EXPECT_EQ(query.GetInteger(kPORADIE), 2);
    {
        ScriptedPrompts prompts;
        // Answering No brings no further message, and the record count stays at 2.
        prompts.ExpectQuestion("Chcete", Answer::No);
        Start(*dialog);
        EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    }
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_FALSE(dialog->isVisible());
}

// A disc with an .avi goes through the flags dialog. Ok stores the note with ", film" added and
// the flags chosen there; Storno stores nothing.
TEST_F(NovyFFixture, AMovieDiscIsConfirmedInTheFlagsDialogOrDropped) {
    ScanTree tree;
    tree.File("MOVIE.avi", "1234");
    tree.File("README.txt", "1");
    auto dialog = MakeDialog(tree.Root().string());
    dialog->Edit2->setText("Star Wars");
    {
        ScriptedPrompts prompts;
        prompts.ExpectQuestion("Chcete", Answer::Yes).ExpectMessage("Záznam bol úspešne");
        // Runs inside the flags dialog's own loop, clicks two genres, types the text for INE_F and
        // confirms with Ok.
        WhenShown(&movFlag, [this] {
            EXPECT_EQ(movFlag.Label1->text(), QString::fromUtf8("Váš skúmaný disk bol rozpoznaný ako filmový.\n"
                                                                "Stlačením \"Ok\" potvrďte správnosť údajov."));
            EXPECT_EQ(movFlag.BitBtn1->text(), "Ok");
            EXPECT_EQ(movFlag.BitBtn2->text(), "Storno");
            movFlag.CheckBox1->click();
            movFlag.CheckBox7->click();
            movFlag.ComboBox1->setEditText("Dokument");
            movFlag.BitBtn1->click();
        });
        Start(*dialog);
        EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    }
    ASSERT_EQ(query.RecordCount(), 1);
    query.First();
    EXPECT_EQ(query.GetText(kPOZNAMKA), "Star Wars, film");
    EXPECT_EQ(query.GetText(kMOV_FLAG), "MXHNPPAAKDNTIJrS");
    EXPECT_EQ(query.GetText(kINE_F), "Dokument");

    {
        ScriptedPrompts prompts;
        prompts.ExpectQuestion("Chcete", Answer::Yes);
        // Storno in the flags dialog drops the disc: no success message is expected, and nothing
        // is left modified.
        WhenShown(&movFlag, [this] { movFlag.BitBtn2->click(); });
        Start(*dialog);
        EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    }
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_FALSE(query.Modified());
    EXPECT_FALSE(dialog->isVisible());
}

// The area points at a path that does not exist, so the walk fails. A warning with an empty
// caption comes first, and the question still offers the empty result, which is stored with 0
// files.
TEST_F(NovyFFixture, AWalkThatStopsEarlyStillOffersWhatWasCollected) {
    TempDir nowhere;
    auto dialog = MakeDialog((nowhere.Path() / "no medium").string());
    ScriptedPrompts prompts;
    prompts.ExpectMessage(QString::fromUtf8("Chyba pri zisťovaní obsahu média!"))
        .ExpectQuestion("Chcete", Answer::Yes)
        .ExpectMessage("Záznam bol úspešne");
    Start(*dialog);
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    EXPECT_EQ(prompts.ShownPrompts()[0].caption, "");
    EXPECT_EQ(prompts.ShownPrompts()[0].icon, Prompts::Icon::Warning);
    ASSERT_EQ(query.RecordCount(), 1);
    query.First();
    EXPECT_EQ(query.GetInteger(kSUBOROV_CD), 0);
    EXPECT_TRUE(query.GetMemoLines(kSUBORY).empty());
}

// Manuálne asks for a folder; its full path becomes the name, stored with separators masked. The
// count of 2 is the subfolder plus x.txt.
TEST_F(NovyFFixture, ManualScanTakesTheChosenFolderAsName) {
    ScanTree tree;
    tree.Folder("A Folder, long enough to pass thirty-two characters");
    tree.File("x.txt");
    const QString folder = QString::fromStdString(tree.Root().string());
    auto dialog = MakeDialog("/nonexistent");
    {
        ScriptedPrompts prompts;
        prompts.ExpectChooseFolder(QString::fromUtf8("Zvoľte adresár"), folder)
            .ExpectQuestion("Chcete", Answer::Yes)
            .ExpectMessage("Záznam");
        dialog->BitBtn3->click();
        EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    }
    EXPECT_EQ(dialog->Edit1->text(), folder);
    ASSERT_EQ(query.RecordCount(), 1);
    query.First();
    EXPECT_EQ(query.GetText(kNAZOV_CD), MaskSeparators(folder.toStdString()));
    EXPECT_EQ(query.GetInteger(kSUBOROV_CD), 2);
    {
        ScriptedPrompts prompts;
        // Cancelling the folder choice asks nothing further and stores nothing.
        prompts.ExpectChooseFolder("", QString());
        dialog->BitBtn3->click();
        EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    }
    EXPECT_EQ(query.RecordCount(), 1);
}

TEST_F(NovyFFixture, ACatalogueWithoutMovieFlagsStoresTheWholeRecord) {
    // A table that ends at D_POZIC; the flags dialog is not needed to store the record.
    OpenCatalogue(kD_POZIC);  // no MOV_FLAG yet
    ScanTree tree;
    tree.File("a.txt");
    auto dialog = MakeDialog(tree.Root().string());
    ScriptedPrompts prompts;
    prompts.ExpectQuestion("Chcete", Answer::Yes).ExpectMessage(QString::fromUtf8("Záznam bol úspešne"));
    Start(*dialog);
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(query.Modified());
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.GetMemoLines(kSUBORY).size(), 1u);
}

// Both walks, by Start and by Manuálne: the collector is the dialog's only
// one, so nothing may start a second walk or hide the dialog meanwhile;
// Storno is the way out, and what was found until then is offered.
TEST_F(NovyFFixture, DuringAWalkOnlyStornoEndsItAndTheDialogStaysUntilItHasEnded) {
    // Twenty files make the walk long enough to be inside it when the single-shot runs. The same
    // checks are made for Start and for Manuálne.
    ScanTree tree;
    for (int i = 0; i < 20; ++i) tree.File("file" + std::to_string(i) + ".txt");
    const QString folder = QString::fromStdString(tree.Root().string());
    for (const bool manual : {false, true}) {
        auto dialog = MakeDialog(tree.Root().string());
        dialog->show();
        bool checked = false;
        // Runs at the walk's first pass through the event loop.
        QTimer::singleShot(0, dialog.get(), [&] {
            checked = true;
            EXPECT_TRUE(dialog->WalkRunning());
            EXPECT_FALSE(dialog->BitBtn1->isEnabled()) << manual;
            EXPECT_FALSE(dialog->BitBtn3->isEnabled()) << manual;
            EXPECT_TRUE(dialog->BitBtn2->isEnabled()) << manual;
            // Escape, the close box and a further exec() are all refused while the walk runs;
            // exec() returns Rejected at once, and the dialog stays visible.
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            EXPECT_TRUE(dialog->isVisible()) << "Esc, manual " << manual;
            EXPECT_FALSE(dialog->close());
            EXPECT_TRUE(dialog->isVisible()) << "close box, manual " << manual;
            // Ctrl+N in the main window shows the dialog with exec().
            EXPECT_EQ(dialog->exec(), QDialog::Rejected);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(dialog->StopRequested());
            // Storno only asks the walk to stop; the dialog stays visible with Start disabled
            // until the walk has actually ended.
            dialog->BitBtn2->click();
            EXPECT_TRUE(dialog->StopRequested());
            EXPECT_TRUE(dialog->isVisible()) << "Storno, manual " << manual;
            EXPECT_FALSE(dialog->BitBtn1->isEnabled()) << "Storno, manual " << manual;
        });
        // No error message for a stop the user asked for: the question comes
        // at once.
        ScriptedPrompts prompts;
        if (manual) prompts.ExpectChooseFolder(QString::fromUtf8("Zvoľte adresár"), folder);
        prompts.ExpectQuestion("Chcete", Answer::Yes).ExpectMessage("Záznam");
        if (manual)
            dialog->BitBtn3->click();
        else
            dialog->BitBtn1->click();
        EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
        EXPECT_TRUE(checked);
        EXPECT_FALSE(dialog->WalkRunning());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(dialog->BitBtn1->isEnabled());
        EXPECT_TRUE(dialog->BitBtn2->isEnabled());
        EXPECT_TRUE(dialog->BitBtn3->isEnabled());
    }
    // Each walk stored the entries found before Storno, and the count agrees.
    ASSERT_EQ(query.RecordCount(), 2);
    query.First();
    // Each stored record holds between 1 and 19 lines, fewer than the 20 files, and its count
    // field equals the number of lines.
    for (int record = 0; record < 2; ++record, query.Next()) {
        const auto lines = query.GetMemoLines(kSUBORY);
        EXPECT_GE(lines.size(), 1u);
        EXPECT_LT(lines.size(), 20u);
        EXPECT_EQ(query.GetInteger(kSUBOROV_CD), static_cast<int64_t>(lines.size()));
    }

    // The next walk runs whole again.
    auto dialog = MakeDialog(tree.Root().string());
    ScriptedPrompts prompts;
    prompts.ExpectQuestion("Chcete", Answer::Yes).ExpectMessage("Záznam");
    Start(*dialog);
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    // Positions start at 1, so RecordCount is the newest record: a walk after the stops finds all
    // 20 files.
    query.MoveTo(query.RecordCount());
    EXPECT_EQ(query.GetMemoLines(kSUBORY).size(), 20u);
}

// A walk shorter than one update of the window still leaves the folder of
// its last entry in view.
TEST_F(NovyFFixture, TheFolderPanelShowsTheLastFolderWhenTheWalkEnds) {
    ScanTree tree;
    tree.File("prvy.txt");
    tree.Folder("Zložka");
    tree.File("Zložka/posledný.txt");
    auto dialog = MakeDialog(tree.Root().string());
    ScriptedPrompts prompts;
    prompts.ExpectQuestion("Chcete", Answer::No);
    Start(*dialog);
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    EXPECT_TRUE(dialog->Panel1->text().endsWith(QString::fromUtf8("\\root\\Zložka\\"))) << dialog->Panel1->text().toStdString();
}

// However many areas there are, the chooser's list shows eight rows.
TEST_F(NovyFFixture, TheChooserDropsDownEightRows) {
    // Twenty areas, more than fit, so the list has to scroll; viewport height divided by row
    // height must give 8.
    auto dialog = std::make_unique<TNovyF>();
    dialog->SetAreaSource([] {
        std::vector<Volume> areas;
        for (int i = 0; i < 20; ++i) {
            const std::string name = "DISK" + std::to_string(i);
            areas.push_back({name, "/media/" + name, name + " (/media/" + name + ")"});
        }
        return areas;
    });
    dialog->show();
    dialog->ShellComboBox1->showPopup();
    QAbstractItemView* list = dialog->ShellComboBox1->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const int row = list->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    EXPECT_EQ(list->viewport()->height() / row, 8) << list->viewport()->height() << " / " << row;
    dialog->ShellComboBox1->hidePopup();
}

// The areas get three kinds of icon (home folder, the root's hard disk, other
// mounts) and the theme does not have all of them in the same sizes; whatever
// the order, every row of the dropped list is as tall as the others and lies
// whole inside the list.
TEST_F(NovyFFixture, TheChooserShowsEveryAreaInARowOfTheSameHeight) {
    // DefaultHomeFolder is used so that one area is the home folder, next to "/" and another
    // mount. Both orders are tried, so no icon size depends on which row comes first.
    const std::string home = DefaultHomeFolder();
    const Volume homeArea{"home", home, "home (" + home + ")"};
    const Volume disc{"engine_x", "/mnt/engine_x", "engine_x (/mnt/engine_x)"};
    const Volume root{"/", "/", "/ (/)"};
    const std::vector<std::vector<Volume>> orders{{disc, homeArea, root}, {root, disc, homeArea}};
    for (const auto& areas : orders) {
        SCOPED_TRACE(areas.front().shownText);
        auto dialog = std::make_unique<TNovyF>();
        dialog->SetAreaSource([areas] { return areas; });
        dialog->show();
        dialog->ShellComboBox1->showPopup();
        QAbstractItemView* list = dialog->ShellComboBox1->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        ASSERT_EQ(dialog->ShellComboBox1->count(), 3);
        // The first row's height is the reference that every other row must match.
        const int height = list->visualRect(list->model()->index(0, 0)).height();
        for (int row = 0; row < 3; ++row) {
            const QRect place = list->visualRect(list->model()->index(row, 0));
            EXPECT_EQ(place.height(), height) << "row " << row;
            // Whole from top to bottom; a long path may be wider than the list.
            EXPECT_TRUE(place.top() >= 0 && place.bottom() <= list->viewport()->rect().bottom())
                << "row " << row << " at " << place.y() << "+" << place.height() << " in "
                << list->viewport()->height();
        }
        dialog->ShellComboBox1->hidePopup();
    }
}
