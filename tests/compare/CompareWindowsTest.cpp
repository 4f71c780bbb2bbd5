// The comparison's windows driven from the main window's menus: "Porovnaj s
// diskom..." walks an area, lists what changed and stores it on the user's
// word; "Duplicity..." lists the groups, sorts them and moves the grid to a
// copy's disc.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "../gui/CatalogueFixture.h"
#include "../gui/MainWindowHarness.h"
#include "../maintenance/ScriptedProgress.h"
#include "../support/TempDir.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueCheck.h"
#include "compare/CompareCommands.h"
#include "compare/duplicity_f.h"
#include "compare/porovnaj_f.h"
#include "intake/DiscIntake.h"
#include "intake/Scanner.h"
#include "shared/Cp1250.h"
#include "shared/QtText.h"

using namespace mavora;
using namespace mavora::test;

namespace {

// Writes the bytes in binary mode, creating or truncating the file. The temporary stream closes at
// the end of the statement, so the file is complete before any scan. Its size is exactly
// bytes.size(), for example 3 for "aaa".
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The lines a new scan of root gives, the same walk the window runs.
std::vector<std::string> ScanLinesOf(const std::filesystem::path& root) {
    // Uses the same Scanner and ScanCollector as the window, so these are the lines it will see. A
    // failed walk is reported through EXPECT_TRUE with the scanner's last error, but the collected
    // lines are still returned.
    Scanner scanner;
    scanner.SetRootPath(root.string());
    ScanCollector collector;
    collector.BeginScan();
    EXPECT_TRUE(scanner.Execute(collector)) << scanner.LastError();
    return collector.Lines();
}

// The path is the text before the first comma. A line without a comma is returned whole, since
// find gives npos and substr then takes everything.
std::string PathOf(const std::string& line) { return line.substr(0, line.find(',')); }

// Returns a pointer into lines, which stays valid only while that vector lives unchanged. It
// points to the first line whose path ends with name, or is nullptr when none does. Callers pass a
// leading backslash so that "\\A.txt" cannot match a path such as "\\BA.txt".
const std::string* LineEndingWith(const std::vector<std::string>& lines, const std::string& name) {
    for (const std::string& line : lines) {
        const std::string path = PathOf(line);
        if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
            return &line;
    }
    return nullptr;
}

// Gives the row texts in row order, so a comparison with a vector also checks the order.
std::vector<QString> Items(const QListWidget* list) {
    std::vector<QString> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text());
    return items;
}

// Builds a tree of four entries: A.txt, B.txt, Dir and Dir\C.txt. Disc 1 is stored with a list
// that differs from the tree once for each of the window's lists: A.txt changed, B.txt added and
// Gone.txt removed.
class PorovnajWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path root = m_tree.Path();
        WriteBytes(root / "A.txt", "aaa");
        WriteBytes(root / "B.txt", "bb");
        std::filesystem::create_directory(root / "Dir");
        WriteBytes(root / "Dir" / "C.txt", "c");
        const std::vector<std::string> now = ScanLinesOf(root);
        // Three files and one folder; the edits below depend on A.txt being among them, since
        // LineEndingWith's result is dereferenced unchecked.
        ASSERT_EQ(now.size(), 4u);
        m_newLines = now;

        // Stored: A.txt with another size, no B.txt, a Gone.txt the disc no
        // longer has.
        const std::string a = *LineEndingWith(now, "\\A.txt");
        // Keeps everything up to and including the last comma and puts 7 as the size.
        // "\\A.txt,...,3" becomes "\\A.txt,...,7", the same path with another size, so it lands in
        // the changed list.
        const std::string stored_a = a.substr(0, a.rfind(',') + 1) + "7";
        std::string gone = a;
        // Replaces the last five characters of the path, "A.txt", with "Gone.txt". A.txt's folder,
        // attributes, date and size are kept, so the line names a path the tree does not have.
        gone.replace(PathOf(a).size() - 5, 5, "Gone.txt");
        m_storedA = stored_a;
        m_gone = gone;
        std::vector<std::string> stored;
        // The stored list keeps the scan's order, with A.txt swapped for its edited line and B.txt
        // left out; Gone.txt is appended last.
        for (const std::string& line : now) {
            if (line == a) stored.push_back(stored_a);
            else if (PathOf(line).ends_with("\\B.txt")) continue;
            else stored.push_back(line);
        }
        stored.push_back(gone);
        m_folder.CreateCatalogue();
        // A second disc is stored so that the record count after storing can show that no record
        // was added.
        m_folder.AddDiscs({{"Prvý", "poznámka", stored, false, {2004, 3, 1}, {}, 1},
                           {"Druhý", "", {"\\x.txt,A---,1.1.2001,10"}, false, {2004, 3, 2}, {}, 2}});
        m_harness.Start();
        m_window = std::make_unique<TPorovnajF>(m_harness.Query(), m_progress, &m_harness.Form());
        // The window is given only the temporary tree as its area to walk.
        m_window->SetAreaSource([root] {
            return std::vector<Volume>{{"STROM", root.string(), "STROM (" + root.string() + ")"}};
        });
        // The menu command reaches the window through this hook, so RunMenuCommand("Porovnaj1")
        // opens this instance with its area source already set.
        m_harness.Form().Parts().Get<CompareWindows>().compareSelectedDisc = [this] {
            return m_window->CompareSelectedDisc();
        };
        // Makes disc 1 the current record, and that is the disc the window compares; its title
        // names disc 1 and Prvý.
        m_harness.Query().MoveTo(1);
    }
    void TearDown() override {
        // Fails the test when an expected question or message was never shown; the report names
        // what is left.
        EXPECT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    }
    // Runs the menu item; inside the modal window, clicks Začať and then
    // does what inside says.
    void RunWindow(const std::function<void()>& inside) {
        // The zero-delay timer fires inside the modal loop that the menu command starts. If inside
        // leaves the window open, BitBtn3 closes it; otherwise RunMenuCommand would not return.
        QTimer::singleShot(0, m_window.get(), [this, inside] {
            m_window->BitBtn1->click();
            inside();
            if (m_window->isVisible()) m_window->BitBtn3->click();
        });
        m_harness.Form().RunMenuCommand("Porovnaj1");
    }
    std::vector<std::string> StoredLines() {
        // A separate result set reads the catalogue files on disk, so the check sees what was
        // stored and not what the harness's query holds.
        ResultSet query;
        query.SetDatabaseDir(m_folder.Folder());
        query.SetSql(kCatalogueSql);
        query.Open();
        EXPECT_TRUE(query.Locate(kPORADIE, "1"));
        return query.GetMemoLines(kSUBORY);
    }

    mavora::testing::TempDir m_tree;
    ProgramFolderFixture m_folder;
    MainWindowHarness m_harness;
    mavora::testing::ScriptedProgress m_progress{m_harness.Query()};
    std::unique_ptr<TPorovnajF> m_window;
    std::vector<std::string> m_newLines;
    std::string m_storedA, m_gone;
};

TEST_F(PorovnajWindowTest, ShowsTheThreeListsAndAktualizovatStoresTheWalkedList) {
    // Answering Yes lets BitBtn2 go on and store the list. TearDown fails the test if the question
    // is never asked.
    m_harness.Prompts().ExpectQuestion(QStringLiteral("Nahradiť zoznam súborov disku 1 novým?"), Prompts::Answer::Yes);
    RunWindow([this] {
        EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Porovnanie s diskom 1 – Prvý"));
        EXPECT_EQ(m_window->LabelAdded->text(), QStringLiteral("Pridané: 1"));
        EXPECT_EQ(m_window->LabelRemoved->text(), QStringLiteral("Odstránené: 1"));
        EXPECT_EQ(m_window->LabelChanged->text(), QStringLiteral("Zmenené: 1"));
        // Added holds B.txt's fresh scan line and removed holds the Gone.txt line exactly as it
        // was stored. The changed item includes the stored A.txt line with size 7 somewhere in its
        // text.
        EXPECT_EQ(Items(m_window->ListAdded), std::vector<QString>{ToQString(*LineEndingWith(m_newLines, "\\B.txt"))});
        EXPECT_EQ(Items(m_window->ListRemoved), std::vector<QString>{ToQString(m_gone)});
        ASSERT_EQ(m_window->ListChanged->count(), 1);
        EXPECT_TRUE(m_window->ListChanged->item(0)->text().contains(ToQString(m_storedA)));
        EXPECT_TRUE(m_window->BitBtn2->isEnabled());
        m_window->BitBtn2->click();
        // The button turns off after storing, so the same list cannot be stored twice.
        EXPECT_FALSE(m_window->BitBtn2->isEnabled()) << "stored once";
        EXPECT_EQ(m_window->Status->text(), QStringLiteral("Nový zoznam súborov je uložený."));
    });
    // Storing started no second progress run; begun and ended both count the one walk.
    EXPECT_EQ(m_progress.begun, 1);
    EXPECT_EQ(m_progress.ended, 1);
    // What was stored equals the SetUp scan, line for line and in the same order.
    EXPECT_EQ(StoredLines(), m_newLines);
    EXPECT_TRUE(CheckCatalogue(m_folder.Folder()).empty());
    ResultSet& query = m_harness.Query();
    ASSERT_TRUE(query.Locate(kPORADIE, "1"));
    EXPECT_EQ(query.GetInteger(kSUBOROV_CD), 4);
    // Only the list changed; name and note keep their text. The name is cut to 5 bytes because
    // "Prvý" takes five bytes in UTF-8 (ý takes two), and whatever follows in the field is
    // ignored.
    EXPECT_EQ(Cp1250ToUtf8(query.GetText(kNAZOV_CD)).substr(0, 5), "Prvý");
    EXPECT_EQ(Cp1250ToUtf8(query.GetText(kPOZNAMKA)), "poznámka");
    // Still two records: storing replaced disc 1's list without adding a record.
    EXPECT_EQ(query.RecordCount(), 2);
    // The grid shows the stored disc's new count.
    auto* grid = m_harness.Find<QTableView>("DBGrid1");
    bool shown = false;
    // The count may sit in any column, so every column of the first row is searched for the text
    // 4.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        shown = shown || grid->model()->index(0, c).data().toString().trimmed() == QStringLiteral("4");
    EXPECT_TRUE(shown);
}

TEST_F(PorovnajWindowTest, ZavrietOrNoOrStopStoresNothing) {
    // Saves the raw bytes of both catalogue files; they are compared at the end to show that no
    // path through the window wrote to them.
    const std::string dbf = m_folder.ReadFile("main.dbf"), dbt = m_folder.ReadFile("main.dbt");
    const std::vector<std::string> before = StoredLines();
    struct Case {
        const char* what;
        std::function<void()> inside;
    };
    // Closing at once and answering No are run one after the other on the same window object.
    const Case cases[] = {
        {"Zavrieť at once", [] {}},
        {"No to the question",
         [this] {
             m_harness.Prompts().ExpectQuestion(QStringLiteral("Nahradiť"), Prompts::Answer::No);
             m_window->BitBtn2->click();
             // After No the button stays on, so the list can still be stored later in the same
             // window.
             EXPECT_TRUE(m_window->BitBtn2->isEnabled());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunWindow(c.inside);
        EXPECT_EQ(StoredLines(), before);
    }
    // Stop! during the walk: nothing compared, nothing to store, and it says so.
    m_progress.StopAfter(1);
    RunWindow([this] {
        EXPECT_EQ(m_window->Status->text(), QStringLiteral("Porovnanie bolo zastavené, nič sa neporovnalo."));
        EXPECT_EQ(m_window->LabelAdded->text(), QStringLiteral("Pridané: –"));
        EXPECT_EQ(m_window->ListAdded->count(), 0);
        EXPECT_FALSE(m_window->BitBtn2->isEnabled());
    });
    // Byte-for-byte equality here also covers the two earlier cases run in this test.
    EXPECT_EQ(m_folder.ReadFile("main.dbf"), dbf);
    EXPECT_EQ(m_folder.ReadFile("main.dbt"), dbt);
}

TEST_F(PorovnajWindowTest, ADiscDeletedBeforeAktualizovatIsRefusedInSlovakAndNothingIsStored) {
    std::string dbf, dbt;
    m_harness.Prompts().ExpectQuestion(QStringLiteral("Nahradiť"), Prompts::Answer::Yes);
    m_harness.Prompts().ExpectMessage(QStringLiteral("Zoznam súborov sa nepodarilo uložiť:\n"
                                                     "disk č. 1 „Prvý“ medzitým niekto vymazal; nič sa neuložilo"));
    // Inside the window, after the comparison, another result set deletes disc 1 from the files.
    // Only then is Aktualizovať clicked.
    RunWindow([&] {
        ResultSet other;
        other.SetDatabaseDir(m_folder.Folder());
        other.SetSql(kCatalogueSql);
        other.Open();
        ASSERT_TRUE(other.Locate(kPORADIE, "1"));
        other.Delete();
        // The bytes are read after the delete, so the final check shows that the refused store
        // wrote nothing on top of it.
        dbf = m_folder.ReadFile("main.dbf");
        dbt = m_folder.ReadFile("main.dbt");
        m_window->BitBtn2->click();
        EXPECT_EQ(m_window->Status->text(), QStringLiteral("Zoznam sa neuložil, záznam ostal, ako bol."));
    });
    EXPECT_EQ(m_folder.ReadFile("main.dbf"), dbf);
    EXPECT_EQ(m_folder.ReadFile("main.dbt"), dbt);
}

TEST_F(PorovnajWindowTest, AnAreaThatCannotBeWalkedIsReportedInSlovakAndNothingIsShown) {
    // A subfolder of the temporary tree that was never created, so the window cannot open the
    // area.
    const std::filesystem::path missing = m_tree.Path() / "nie je";
    m_window->SetAreaSource([missing] { return std::vector<Volume>{{"X", missing.string(), "X"}}; });
    // The expected text is written out only up to the opening parenthesis of the reason.
    m_harness.Prompts().ExpectMessage(QStringLiteral("Disk sa nepodarilo porovnať:\noblasť „") +
                                      QString::fromStdString(missing.string()) +
                                      QStringLiteral("“ sa nedá otvoriť ani prečítať ("));
    RunWindow([this] {
        EXPECT_EQ(m_window->Status->text(), QStringLiteral("Porovnanie zlyhalo."));
        // A failed walk leaves nothing to store, so the button stays off.
        EXPECT_FALSE(m_window->BitBtn2->isEnabled());
    });
}

class DuplicityWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.CreateCatalogue();
        m_folder.AddDiscs({{"Prvý", "", {"\\Filmy,----,1.1.2001,0", "\\Filmy\\Čaj.avi,A---,1.1.2001,1000",
                                         "\\x.txt,A---,1.1.2001,10"},
                            false, {2004, 3, 1}, {}, 1},
                           {"Druhý", "", {"\\ČAJ.AVI,A---,2.2.2002,1000", "\\x.txt,A---,1.1.2001,10"}, false,
                            {2004, 3, 2}, {}, 2},
                           {"Tretí", "", {"\\x.txt,A---,1.1.2001,10", "\\iba.txt,A---,1.1.2001,5"}, false,
                            {2004, 3, 3}, {}, 3}});
        m_harness.Start();
        // The callback moves the harness's query to the bookmark and lets the grid follow through
        // DBGrid1ColEnter. A failing ASSERT inside it only leaves the lambda.
        m_window = std::make_unique<TDuplicityF>(
            m_harness.Query(), m_progress,
            [this](ResultSet::Bookmark bookmark) {
                ASSERT_TRUE(m_harness.Query().GotoBookmark(bookmark));
                m_harness.Form().DBGrid1ColEnter();
            },
            &m_harness.Form());
        // The Duplicity1 menu command opens this window modally through this hook.
        m_harness.Form().Parts().Get<CompareWindows>().showDuplicates = [this] { m_window->exec(); };
    }
    void TearDown() override {
        EXPECT_TRUE(m_harness.Prompts().Satisfied()) << m_harness.Prompts().Report().toStdString();
    }
    void RunWindow(const std::function<void()>& inside) {
        // Queued before the modal loop starts; BitBtn2 then closes the window so RunMenuCommand
        // returns. Each test starts the search itself with BitBtn1.
        QTimer::singleShot(0, m_window.get(), [this, inside] {
            inside();
            m_window->BitBtn2->click();
        });
        m_harness.Form().RunMenuCommand("Duplicity1");
    }
    // The top rows' texts of column, in the view's order.
    std::vector<QString> Column(int column) {
        // Reads only top-level rows, the groups; their copies are child rows and are skipped.
        std::vector<QString> texts;
        QStandardItemModel* model = m_window->Model();
        for (int row = 0; row < model->rowCount(); ++row) texts.push_back(model->index(row, column).data().toString());
        return texts;
    }

    ProgramFolderFixture m_folder;
    MainWindowHarness m_harness;
    mavora::testing::ScriptedProgress m_progress{m_harness.Query()};
    std::unique_ptr<TDuplicityF> m_window;
};

TEST_F(DuplicityWindowTest, ListsTheGroupsSortsThemAndGoesToACopysDisc) {
    RunWindow([this] {
        m_window->BitBtn1->click();
        // By wasted bytes, largest first: Čaj.avi (1000) before x.txt (2 x 10).
        EXPECT_EQ(Column(TDuplicityF::kName), (std::vector<QString>{QStringLiteral("Čaj.avi"), QStringLiteral("x.txt")}));
        // Copies counts every copy. Wasted is size times copies less one: 1000 x (2 - 1) = 1000
        // and 10 x (3 - 1) = 20, which gives the 1020 in all.
        EXPECT_EQ(Column(TDuplicityF::kCopies), (std::vector<QString>{QStringLiteral("2"), QStringLiteral("3")}));
        EXPECT_EQ(Column(TDuplicityF::kWasted), (std::vector<QString>{QStringLiteral("1000"), QStringLiteral("20")}));
        EXPECT_EQ(m_window->Label2->text(), QStringLiteral("Zbytočne zabraté spolu: 1020 bajtov"));

        struct Sort {
            int column;
            Qt::SortOrder order;
            std::vector<QString> names;
        };
        // Ascending by name puts x.txt first, since 'x' (0x78) precedes 'Č' (U+010C) in code
        // order. Size puts 10 before 1000, copies descending puts 3 before 2, and wasted ascending
        // puts 20 before 1000. The last sort brings Čaj.avi back to row 0, which the checks below
        // rely on.
        const Sort sorts[] = {
            {TDuplicityF::kName, Qt::AscendingOrder, {QStringLiteral("x.txt"), QStringLiteral("Čaj.avi")}},
            {TDuplicityF::kSize, Qt::AscendingOrder, {QStringLiteral("x.txt"), QStringLiteral("Čaj.avi")}},
            {TDuplicityF::kCopies, Qt::DescendingOrder, {QStringLiteral("x.txt"), QStringLiteral("Čaj.avi")}},
            {TDuplicityF::kWasted, Qt::AscendingOrder, {QStringLiteral("x.txt"), QStringLiteral("Čaj.avi")}},
            {TDuplicityF::kWasted, Qt::DescendingOrder, {QStringLiteral("Čaj.avi"), QStringLiteral("x.txt")}},
        };
        for (const Sort& sort : sorts) {
            m_window->TreeView1->sortByColumn(sort.column, sort.order);
            EXPECT_EQ(Column(TDuplicityF::kName), sort.names) << "column " << sort.column;
        }

        // The copies of Čaj.avi, with the disc's number and name; the second
        // copy lies on disc 2.
        QStandardItemModel* model = m_window->Model();
        const QModelIndex group = model->index(0, TDuplicityF::kName);
        // The group's children are its copies, shown by full path. The two names differ in letter
        // case and folder, yet they form one group.
        ASSERT_EQ(model->rowCount(group), 2);
        EXPECT_EQ(model->index(0, TDuplicityF::kName, group).data().toString(), QStringLiteral("\\Filmy\\Čaj.avi"));
        EXPECT_EQ(model->index(1, TDuplicityF::kName, group).data().toString(), QStringLiteral("\\ČAJ.AVI"));
        EXPECT_EQ(model->index(1, TDuplicityF::kDisc, group).data().toString(), QStringLiteral("2"));
        EXPECT_EQ(model->index(1, TDuplicityF::kDiscName, group).data().toString().trimmed(), QStringLiteral("Druhý"));

        // Positions count from 1 while grid rows count from 0, so disc 2 is position 2 and grid
        // row 1.
        ASSERT_EQ(m_harness.Query().Position(), 1);
        m_window->GotoDiscOf(model->index(1, TDuplicityF::kDiscName, group));
        EXPECT_EQ(m_harness.Query().Position(), 2);
        EXPECT_EQ(m_harness.Find<QTableView>("DBGrid1")->currentIndex().row(), 1);
        // A group's row goes to its first copy's disc.
        m_window->GotoDiscOf(group);
        EXPECT_EQ(m_harness.Query().Position(), 1);
    });
    // Closing the window leaves the query where the last GotoDiscOf put it.
    EXPECT_EQ(m_harness.Query().Position(), 1);
}

TEST_F(DuplicityWindowTest, OptionsAndAStoppedSearchAreShown) {
    RunWindow([this] {
        // Above 10 bytes only Čaj.avi is left.
        m_window->Edit1->setText(QStringLiteral("11"));
        m_window->BitBtn1->click();
        EXPECT_EQ(Column(TDuplicityF::kName), std::vector<QString>{QStringLiteral("Čaj.avi")});
        EXPECT_EQ(m_window->Status->text(), QStringLiteral("Skupín: 1"));

        // Stopped after the first disc: no group can span two discs yet.
        m_window->Edit1->setText(QStringLiteral("0"));
        m_progress.StopAfter(1);
        m_window->BitBtn1->click();
        // The group from the earlier search is cleared, not kept, when the new search stops.
        EXPECT_EQ(m_window->Model()->rowCount(), 0);
        EXPECT_TRUE(m_window->Status->text().startsWith(QStringLiteral("Hľadanie bolo zastavené")))
            << m_window->Status->text().toStdString();
    });
}

}  // namespace
