/*
 * Tests the statistics window, which counts catalogued files whose names hold user-chosen strings,
 * shows totals and saves them to a text file and to mavora.ini. Each test builds a catalogue in a
 * temporary program folder, then optionally seeds settings before first touching Window(), because
 * the window reads them when it is built. Dialogs are answered in queued order by ScriptedPrompts,
 * and ScriptedProgress drives or stops the walk over records. Closing the window writes the
 * settings that the tests then read back.
 */
#include "maintenance/statistics_f.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <memory>

#include "../catalogue/CatalogueFixture.h"
#include "ScriptedProgress.h"
#include "shared/Cp1250.h"
#include "shared/IniFile.h"
#include "shared/ProgramInfo.h"
#include "shared/ScriptedPrompts.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

using Strings = std::vector<std::string>;

// Builds one file-list line of four comma-separated fields (path, attributes, date, size); a line
// with fewer fields is what triggers error 18 below.
std::string Line(const std::string& path, int64_t size) { return path + ",A---,5.3.2003," + std::to_string(size); }

// A fixed clock handed to the window, so LastDate and Label4 compare against a known day.
ReportStamp Today() { return {"15.12.2026", "10:00:00"}; }

class StatisticsFTest : public ::testing::Test {
protected:
    void SetUp() override { OverrideProgramFolder(m_dir.Path()); }
    // The window is destroyed before the folder override is cleared, so its settings land in the
    // temp folder and any prompt it shows on closing is consumed before unmet expectations are
    // reported.
    void TearDown() override {
        m_window.reset();
        OverrideProgramFolder({});
        EXPECT_TRUE(m_prompts.Satisfied()) << m_prompts.Report().toStdString();
    }

    void Make(const std::vector<Disc>& discs) {
        MakeCatalogue(m_dir.Path(), discs);
        OpenCatalogue(m_query, m_dir.Path());
    }
    TStatisticsF& Window() {
        // Built lazily, so a test can write mavora.ini first; Make must already have opened
        // m_query.
        if (!m_window) m_window = std::make_unique<TStatisticsF>(m_query, m_progress, nullptr, Today);
        return *m_window;
    }
    // Destroys the window, which writes its settings.
    void Close() { m_window.reset(); }

    Strings Column(int column) {
        Strings texts;
        QTableWidget* grid = Window().StringGrid1;
        // Dereferences every cell's item without a check, so the grid must hold an item in each
        // cell.
        for (int row = 0; row < grid->rowCount(); ++row) texts.push_back(grid->item(row, column)->text().toStdString());
        return texts;
    }
    void AddType(const QString& type) {
        // Queues the answer before the click, because the scripted prompt is consumed when BitBtn2
        // asks.
        m_prompts.ExpectInput(QStringLiteral("Zadajte nový typ"), type);
        Window().BitBtn2->click();
    }
    IniFile Settings() { return IniFile(m_dir / "mavora.ini"); }

    TempDir m_dir;
    ResultSet m_query;
    ScriptedProgress m_progress{m_query};
    ScriptedPrompts m_prompts;
    std::unique_ptr<TStatisticsF> m_window;
};

// Every control with its text, the grid's title row and one empty row, the
// defaults of a first start; at the end the settings of that state.
TEST_F(StatisticsFTest, FirstStartShowsEveryControlAndSavesOneEmptyRow) {
    Make({{"A", "", {}}});
    TStatisticsF& window = Window();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Štatistika"));
    const std::vector<std::pair<const char*, QString>> texts = {
        {"Label1", "Celkovo súborov:"},         {"Label3", "0"},
        {"Label2", "Naposledy skúmané:"},       {"Label4", "15.12.2026"},
        {"Label5", "Celkom MB v súboroch:"},    {"Label6", "0"},
        {"BitBtn5", "&Uložiť štatistiku ..."}, {"BitBtn1", "&Začať !"},
        {"BitBtn2", "&Pridať typ ..."},         {"BitBtn3", "Up&raviť typ ..."},
        {"BitBtn4", "&Vymazať posl."},          {"BitBtn6", "&Storno"}};
    for (const auto& [name, text] : texts) {
        QObject* control = window.findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->property("text").toString(), text) << name;
    }
    EXPECT_EQ(window.findChild<QGroupBox*>("GroupBox1")->title(), QStringLiteral("Všeobecné"));
    EXPECT_EQ(window.findChild<QGroupBox*>("GroupBox2")->title(), QStringLiteral("Špeciálne"));
    EXPECT_TRUE(window.BitBtn1->isDefault());
    QTableWidget* grid = window.findChild<QTableWidget*>("StringGrid1");
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("REŤAZEC"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("VÝSKYTOV"));
    EXPECT_EQ(Column(0), Strings{""});
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    Close();
    const IniFile ini = Settings();
    EXPECT_EQ(ini.ReadString("Statistics", "LastDate", "?"), "15.12.2026");
    EXPECT_EQ(ini.ReadInteger("Statistics", "Items", -1), 1);
    EXPECT_EQ(ini.ReadString("Statistics", "Item1", "?"), "");
    EXPECT_EQ(ini.ReadInteger("Statistics", "Files", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Statistics", "LastMB", -1), 0);
}

// Types added, counted and saved: the counts in the grid, the figures in
// the labels, the statistics file exactly, and what is kept at the end.
TEST_F(StatisticsFTest, CountShowsTheFiguresAndTheSavedFileHoldsThem) {
    Make({{"A", "", {Line("\\SETUP.EXE", 700000), Line("\\hry\\doom.exe", 700000), Line("\\readme.txt", 5)}},
          {"B", "", {Line("\\obraz.iso", 4400000000), Line(Utf8ToCp1250("\\Žltý.mp3"), 1)}},
          {"C", "", {}}});
    // Starts away from the first record so the position after counting can be checked.
    m_query.MoveTo(2);
    {
        IniFile ini = Settings();
        ini.WriteString("Statistics", "LastDate", "1.1.2020");
        ini.WriteInteger("Statistics", "LastMB", 512);
    }
    TStatisticsF& window = Window();
    AddType(QStringLiteral(".exe"));
    AddType(QString());  // an empty answer adds nothing
    AddType(QStringLiteral("ŽLTÝ"));
    AddType(QStringLiteral("nič"));
    // The empty answer left no row; rows keep the order they were added in.
    EXPECT_EQ(Column(0), (Strings{".exe", "ŽLTÝ", "nič"}));

    window.BitBtn1->click();
    // Matching ignores case: ".exe" counts SETUP.EXE and doom.exe, and "ŽLTÝ" counts the CP1250
    // name Žltý.mp3; a type with no hits shows an empty cell, not 0.
    EXPECT_EQ(Column(1), (Strings{"2", "1", ""}));
    EXPECT_EQ(window.Label3->text(), QStringLiteral("5"));
    // The expected figure is 1 + 4196 = 4197 (4,400,000,001 / 1,048,576 truncates to 4196), the
    // same value later saved as LastMB and written in the file.
    EXPECT_EQ(window.Label6->text(), QString::number(1 + 4400000001 / 1048576));
    EXPECT_EQ(window.Label4->text(), QStringLiteral("1.1.2020"));  // a count leaves the date alone
    EXPECT_EQ(window.StatFiles(), 5);
    // Three discs, including the empty disc C, give a progress maximum of 3.
    EXPECT_EQ(m_progress.maximum, 3);
    EXPECT_EQ(m_progress.searched, 3);
    // Counting leaves the query on record 1, not on record 2 where it started.
    EXPECT_EQ(m_query.Position(), 1);

    const std::filesystem::path file = m_dir / "stat.txt";
    // Pre-filled so the exact comparison below proves the save replaces the old contents.
    WriteFileBytes(file, "older statistics");
    m_prompts.ExpectSaveFile(QStringLiteral("Uložiť štatistiku..."), QString::fromStdString(file.string()));
    window.BitBtn5->click();
    const ScriptedPrompts::Shown& dialog = m_prompts.ShownPrompts().back();
    EXPECT_EQ(dialog.directory.toStdString(), m_dir.Path().string());
    EXPECT_EQ(dialog.filters, (QStringList{"Text (*.txt)", "Všetky (*.*)"}));
    // The type column is padded to a fixed width and the count column too, so "nič" with no count
    // still carries its trailing padding; the text is CP1250 with CRLF line ends.
    const std::string expected = Utf8ToCp1250(
        "Štatistika, Mavora\r\n"
        "Celkovo počet MB zaznamenaných v databáze: 4197\r\n"
        "------------------------------------\r\n"
        "\r\n"
        "Typ:                   Súborov:\r\n"
        "-------------------------------\r\n"
        ".exe                   2              \r\n"
        "ŽLTÝ                   1              \r\n"
        "nič                                   \r\n"
        "\r\n"
        "Súborov celkom: 5\r\n");
    EXPECT_EQ(ReadFileBytes(file), expected);

    Close();
    const IniFile ini = Settings();
    // LastDate becomes today only when the window closes, though the label kept the stored date.
    EXPECT_EQ(ini.ReadString("Statistics", "LastDate", "?"), "15.12.2026");
    EXPECT_EQ(ini.ReadInteger("Statistics", "LastMB", -1), 4197);
    EXPECT_EQ(ini.ReadInteger("Statistics", "Files", -1), 5);
    EXPECT_EQ(ini.ReadInteger("Statistics", "Items", -1), 3);
    EXPECT_EQ(ini.ReadString("Statistics", "Item2", "?"), Utf8ToCp1250("ŽLTÝ"));
}

// Before any count the file says 0 MB, whatever the stored figure shown.
TEST_F(StatisticsFTest, SavingWithoutACountWritesZeroMegabytes) {
    // The 9,000,000-byte file is never counted here, so the saved file's MB line cannot come from
    // it.
    Make({{"A", "", {Line("\\a.exe", 9000000)}}});
    {
        IniFile ini = Settings();
        ini.WriteInteger("Statistics", "LastMB", 512);
        ini.WriteInteger("Statistics", "Files", 9);
        ini.WriteInteger("Statistics", "Items", 1);
        ini.WriteString("Statistics", "Item1", ".exe");
    }
    TStatisticsF& window = Window();
    EXPECT_EQ(window.Label6->text(), QStringLiteral("512"));
    EXPECT_EQ(window.Label3->text(), QStringLiteral("9"));
    const std::filesystem::path file = m_dir / "stat.txt";
    m_prompts.ExpectSaveFile(QString(), QString::fromStdString(file.string()));
    window.BitBtn5->click();
    const std::string text = ReadFileBytes(file);
    // The MB line uses the figure from a count in this session, not the stored 512, while the file
    // total takes the stored 9.
    EXPECT_NE(text.find(Utf8ToCp1250("databáze: 0\r\n")), std::string::npos) << text;
    EXPECT_NE(text.find(Utf8ToCp1250("Súborov celkom: 9\r\n")), std::string::npos) << text;

    // Cancelling the dialog writes nothing; a file that cannot be written
    // reports error 17 and leaves no part of itself.
    m_prompts.ExpectSaveFile(QString(), QString());
    window.BitBtn5->click();
    const std::filesystem::path nowhere = m_dir / "no-such-folder" / "stat.txt";
    m_prompts.ExpectSaveFile(QString(), QString::fromStdString(nowhere.string()));
    m_prompts.ExpectMessage(QStringLiteral("Chyba č. 17"));
    window.BitBtn5->click();
    // A failed save creates no missing folder.
    EXPECT_FALSE(std::filesystem::exists(nowhere.parent_path()));
    m_prompts.ExpectSaveFile(QString(), QString::fromStdString((m_dir / "main.dbt").string()));
    m_prompts.ExpectMessage(QStringLiteral("Chyba č. 17"));
    // Read before the attempt so the unchanged bytes after error 17 can be compared.
    const std::string memo = ReadFileBytes(m_dir / "main.dbt");
    window.BitBtn5->click();
    EXPECT_EQ(ReadFileBytes(m_dir / "main.dbt"), memo);
}

TEST_F(StatisticsFTest, StopAfterTheThirdRecordKeepsTheFilesOfThree) {
    std::vector<Disc> discs;
    // Five records of two matching files each; stopping after the third leaves 3 × 2 = 6.
    for (int n = 1; n <= 5; ++n) discs.push_back({"D", "", {Line("\\a.exe", 1), Line("\\b.exe", 1)}});
    Make(discs);
    m_progress.StopAfter(3);
    TStatisticsF& window = Window();
    AddType(QStringLiteral(".exe"));
    window.BitBtn1->click();
    EXPECT_EQ(window.Label3->text(), QStringLiteral("6"));
    EXPECT_EQ(Column(1), Strings{"6"});
    EXPECT_EQ(window.StatFiles(), 6);
    Close();
    // The partial total, not the full 10, is what gets saved.
    EXPECT_EQ(Settings().ReadInteger("Statistics", "Files", -1), 6);
}

// A short file-list line: error 18, the finished discs stay on screen and
// StatFiles holds the lines counted before it. No progress window: error 1.
TEST_F(StatisticsFTest, FailedCountsReportTheirErrors) {
    // Disc OK holds 2,097,152 bytes, exactly 2 MB; disc BAD has one full line and then one short
    // line.
    Make({{"OK", "", {Line("\\a.exe", 2097152)}}, {"BAD", "", {Line("\\b.exe", 1), "\\c.exe,A---"}}});
    TStatisticsF& window = Window();
    AddType(QStringLiteral(".exe"));
    m_prompts.ExpectMessage(QStringLiteral("Chyba č. 18"));
    window.BitBtn1->click();
    // Label3 and Label6 reflect disc OK alone, while StatFiles and the .exe count also include
    // b.exe, read before the short line failed.
    EXPECT_EQ(window.Label3->text(), QStringLiteral("1"));
    EXPECT_EQ(window.Label6->text(), QStringLiteral("2"));
    EXPECT_EQ(window.StatFiles(), 2);
    EXPECT_EQ(Column(1), Strings{"2"});
    EXPECT_EQ(m_query.Position(), 1);
    // After the error the query is back on record 1 and its controls are enabled again.
    EXPECT_FALSE(m_query.ControlsDisabled());

    m_progress.RefuseToOpen();
    m_prompts.ExpectMessage(QStringLiteral("Chyba č. 1"));
    window.BitBtn1->click();
    // Counts from the previous run are cleared even though this run never started.
    EXPECT_EQ(Column(1), Strings{""});
    EXPECT_EQ(window.StatFiles(), 0);
}

// Edit, remove-last (with the first row selected) and the questions around
// them; an empty type is never edited.
TEST_F(StatisticsFTest, TypesAreEditedAndTheLastOneRemoved) {
    Make({{"A", "", {}}});
    TStatisticsF& window = Window();
    AddType(QStringLiteral(".exe"));
    AddType(QStringLiteral(".mp3"));
    AddType(QStringLiteral(".avi"));
    // Edit acts on the selected row, but remove-last ignores the selection, as .avi goes below.
    window.StringGrid1->selectRow(0);

    m_prompts.ExpectInput(QStringLiteral("Upravte typ"), std::nullopt);  // cancelled: no change
    window.BitBtn3->click();
    // The edit prompt is pre-filled with the selected row's text.
    EXPECT_EQ(m_prompts.ShownPrompts().back().defaultText, QStringLiteral(".exe"));
    m_prompts.ExpectInput(QStringLiteral("Upravte typ"), QStringLiteral(".com"));
    window.BitBtn3->click();
    EXPECT_EQ(Column(0), (Strings{".com", ".mp3", ".avi"}));

    m_prompts.ExpectQuestion(QStringLiteral("Ste si istý?"), Prompts::Answer::No);
    window.BitBtn4->click();
    EXPECT_EQ(Column(0).size(), 3u);
    m_prompts.ExpectQuestion(QStringLiteral("Ste si istý?"), Prompts::Answer::Yes);
    window.BitBtn4->click();
    EXPECT_EQ(Column(0), (Strings{".com", ".mp3"}));
    // The confirmation has an empty caption and a question icon.
    EXPECT_EQ(m_prompts.ShownPrompts().back().caption, QString());
    EXPECT_EQ(m_prompts.ShownPrompts().back().icon, Prompts::Icon::Question);

    window.StringGrid1->selectRow(1);
    for (int i = 0; i < 2; ++i) {
        m_prompts.ExpectQuestion(QString(), Prompts::Answer::Yes);
        window.BitBtn4->click();
    }
    // Removing every type still leaves one empty row in the grid.
    EXPECT_EQ(Column(0), Strings{""});
    EXPECT_EQ(window.StringGrid1->rowCount(), 1);
    // No expectation is queued, so any prompt here would be unscripted.
    window.BitBtn3->click();  // the empty row asks nothing
    AddType(QStringLiteral("setup"));
    // A new type fills the empty row instead of appending below it.
    EXPECT_EQ(Column(0), Strings{"setup"});
}

// A stored list with an empty entry comes back row for row; a settings file
// that cannot be written reports error 16 when the window goes.
TEST_F(StatisticsFTest, SettingsRoundTripAndWriteFailure) {
    Make({{"A", "", {}}});
    {
        IniFile ini = Settings();
        ini.WriteInteger("Statistics", "Items", 3);
        ini.WriteString("Statistics", "Item1", ".exe");
        ini.WriteString("Statistics", "Item2", "");
        ini.WriteString("Statistics", "Item3", ".mp3");
    }
    // Items sets the row count, and the empty Item2 keeps its row.
    EXPECT_EQ(Column(0), (Strings{".exe", "", ".mp3"}));
    Close();
    EXPECT_EQ(Settings().ReadCountedList("Statistics", 1, "?"), (Strings{".exe", "", ".mp3"}));

    std::filesystem::remove(m_dir / "mavora.ini");
    // A directory in the settings file's place makes the write on closing fail.
    std::filesystem::create_directory(m_dir / "mavora.ini");
    Window();
    // Queued after the window exists, because error 16 is shown only when it closes.
    m_prompts.ExpectMessage(QStringLiteral("Chyba č. 16"));
    Close();
}

TEST_F(StatisticsFTest, EscAndStornoClose) {
    Make({{"A", "", {}}});
    TStatisticsF& window = Window();
    window.show();
    // Esc is sent straight to the window as a key press; both it and Storno only hide it, so
    // show() can be called again.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &esc);
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.BitBtn6->click();
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
