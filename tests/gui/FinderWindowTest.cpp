// The file finder's window over a small catalogue with Slovak names: what
// typing and the options find, the cap on rows, sorting, showing a row in the
// main window, saving the table, its settings, and that a search replaced by
// the next never leaves its rows behind.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "CatalogueFixture.h"
#include "MainWindowHarness.h"
#include "finder/FinderWindow.h"
#include "shared/IniFile.h"

namespace mavora::test {
namespace {

using finder::FinderWindow;
using finder::FoundFileModel;

// Disc 1 holds an empty line before its last file: the main window's file
// list leaves it out.
const std::vector<Disc> kDiscs = {
    {"Vlaky", "", {"\\Dokumenty\\Železnica.txt,A---,24.12.2005,1200",
                   "\\Dokumenty\\železnica_stará.doc,A---,1.3.2004,5242880",
                   "",
                   "\\Fotky\\Zeleznica\\most.jpg,A---,15.6.2010,204800"},
     false, {2005, 1, 1}, {}, 0},
    {"Hudba a iné", "", {"\\Hudba\\Čerešne.mp3,A---,2.2.2002,3145728",
                         "\\Hudba\\ceresne.MP3,A---,3.2.2002,100",
                         "\\Zeleznica,----,1.1.2001,0",
                         "\\Hudba\\malý.txt,A---,1.1.2003,9"},
     false, {2005, 1, 1}, {}, 0},
};

// SetUp only fills the folder with the two discs. Each test then calls Start, or first adds more
// discs as the last test does.
class FinderWindowTest : public testing::Test {
public:
    void SetUp() override
    {
        m_folder.CreateCatalogue();
        m_folder.AddDiscs(kDiscs);
    }

    void Start()
    {
        m_harness = std::make_unique<MainWindowHarness>();
        m_harness->Start();
        // Start brings up the main window and then the finder over its form. MakeWindow alone
        // rebuilds the finder over the same main window.
        MakeWindow();
    }

    void MakeWindow()
    {
        // The form is both the finder's source and its Qt parent. Members are destroyed in reverse
        // order, so m_window goes first and leaves its parent before the harness and its form are
        // destroyed.
        m_window = std::make_unique<FinderWindow>(m_harness->Form(), &m_harness->Form());
        m_window->show();
    }

    template <typename T>
    T* Control(const char* name)
    {
        // Looks the control up by object name; the result is null when no child has that name.
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }

    // Waits for the search the last change started to end.
    void Settle()
    {
        // Busy is already true while the user is still typing and becomes false once the search
        // ends. The wait lasts up to 20 s, and the status text is printed if it times out.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window->Busy(); }, 20000)) << m_window->StatusText().toStdString();
    }

    // The paths in the table, in its order.
    std::vector<QString> Paths()
    {
        std::vector<QString> paths;
        // Reads the Path column in the model's row order. After a header sort, that order is the
        // sorted one.
        const FoundFileModel& model = m_window->Model();
        for (int row = 0; row < model.rowCount(); ++row)
            paths.push_back(model.index(row, FoundFileModel::Path).data().toString());
        return paths;
    }

    std::multiset<QString> PathSet()
    {
        // A multiset ignores order but still counts duplicate paths.
        const std::vector<QString> paths = Paths();
        return {paths.begin(), paths.end()};
    }

    ProgramFolderFixture m_folder;
    std::unique_ptr<MainWindowHarness> m_harness;
    std::unique_ptr<FinderWindow> m_window;
};

TEST_F(FinderWindowTest, TypingFindsTheNameWithoutItsAccentsAfterThePause)
{
    Start();
    QLineEdit* text = Control<QLineEdit>("Text");
    ASSERT_NE(text, nullptr);
    // "zeleznica.t" matches only the name Železnica.txt. The other names containing "zeleznica"
    // have no ".t" after it, and most.jpg is matched by name only, not by its folder.
    QTest::keyClicks(text, QStringLiteral("zeleznica.t"));
    // Nothing is looked for while the user types.
    EXPECT_EQ(m_window->Generation(), 0);
    EXPECT_TRUE(m_window->Busy());
    Settle();
    // The whole typed text started one search, not one search per key.
    EXPECT_EQ(m_window->Generation(), 1);
    EXPECT_EQ(Paths(), (std::vector<QString>{QStringLiteral("\\Dokumenty\\Železnica.txt")}));
    const FoundFileModel& model = m_window->Model();
    EXPECT_EQ(model.index(0, FoundFileModel::Number).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model.index(0, FoundFileModel::Disc).data().toString(), QStringLiteral("Vlaky"));
    EXPECT_EQ(model.index(0, FoundFileModel::Size).data().toString(), QStringLiteral("1200"));
    EXPECT_EQ(model.index(0, FoundFileModel::Date).data().toString(), QStringLiteral("24.12.2005"));
    // The status gives the count, then the time in seconds in parentheses.
    EXPECT_TRUE(m_window->StatusText().startsWith(QStringLiteral("Nájdených: 1 (")))
        << m_window->StatusText().toStdString();
    EXPECT_TRUE(m_window->StatusText().endsWith(QStringLiteral(" s)")));
    EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
}

// A case with no set keeps the defaults; expected is a multiset because only what is found
// matters.
struct OptionCase {
    const char* what;
    const char* text;
    std::function<void(FinderWindowTest&)> set;
    std::multiset<QString> expected;
};

TEST_F(FinderWindowTest, EachOptionChangesWhatIsFound)
{
    Start();
    const QString txt = QStringLiteral("\\Dokumenty\\Železnica.txt");
    const QString doc = QStringLiteral("\\Dokumenty\\železnica_stará.doc");
    const QString jpg = QStringLiteral("\\Fotky\\Zeleznica\\most.jpg");
    const QString mp3a = QStringLiteral("\\Hudba\\Čerešne.mp3");
    const QString mp3b = QStringLiteral("\\Hudba\\ceresne.MP3");
    const QString folder = QStringLiteral("\\Zeleznica");
    const QString small = QStringLiteral("\\Hudba\\malý.txt");
    // These helpers build the setters for the cases: ticking a box, choosing a mode (1 is a mask,
    // 2 a regular expression), or choosing a size unit (0 B, 1 kB, 2 MB) and filling fields.
    const auto check = [](const char* name) {
        return [name](FinderWindowTest& t) { t.Control<QCheckBox>(name)->setChecked(true); };
    };
    const auto mode = [](int index) {
        return [index](FinderWindowTest& t) { t.Control<QComboBox>("Mode")->setCurrentIndex(index); };
    };
    const auto fields = [](std::vector<std::pair<const char*, QString>> values, int unit = 0) {
        return [values, unit](FinderWindowTest& t) {
            t.Control<QComboBox>("SizeUnit")->setCurrentIndex(unit);
            for (const auto& [name, value] : values) t.Control<QLineEdit>(name)->setText(value);
        };
    };
    // Sizes are inclusive and counted in 1024s: 3 MB is 3145728, so Čerešne.mp3 is found at
    // exactly that size. 200 kB is 204800, which only most.jpg has. In the regular expression, ^ž
    // also matches Ž because letter case is ignored.
    const std::vector<OptionCase> cases = {
        {"accents and case ignored", "zeleznica", {}, {txt, doc, folder}},
        {"accents told apart", "zeleznica", check("Accents"), {folder}},
        {"letter case told apart", "Zeleznica", check("Case"), {txt, folder}},
        {"the whole name", "zeleznica", check("Whole"), {folder}},
        {"the whole path", "zeleznica", check("InPath"), {txt, doc, jpg, folder}},
        {"a mask", "*.mp3", mode(1), {mp3a, mp3b}},
        {"a mask with ?", "?eresne.mp3", mode(1), {mp3a, mp3b}},
        {"a regular expression", "^ž.*\\.(txt|doc)$", mode(2), {txt, doc}},
        {"a size from, in MB", "", fields({{"SizeFrom", QStringLiteral("3")}}, 2), {doc, mp3a}},
        {"a size range at its edges, in kB", "", fields({{"SizeFrom", "200"}, {"SizeTo", "200"}}, 1), {jpg}},
        {"a size up to, in B, with a text", "e", fields({{"SizeTo", "100"}}, 0), {mp3b, folder}},
        {"a date range at its edges", "", fields({{"DateFrom", "1.3.2004"}, {"DateTo", "24.12.2005"}}), {txt, doc}},
        {"an extension", "", fields({{"Extension", "mp3"}}), {mp3a, mp3b}},
        {"two extensions with a text", "e", fields({{"Extension", ".doc, txt"}}), {txt, doc}},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the defaults, then the case's options.
        m_window.reset();
        IniFile settings = ProgramSettings();
        std::filesystem::remove(settings.Path());
        MakeWindow();
        if (c.set) c.set(*this);
        Control<QLineEdit>("Text")->setText(QString::fromUtf8(c.text));
        Settle();
        EXPECT_EQ(PathSet(), c.expected) << m_window->StatusText().toStdString();
    }
}

TEST_F(FinderWindowTest, AWrongExpressionIsToldInTheStatusLine)
{
    Start();
    Control<QComboBox>("Mode")->setCurrentIndex(2);
    Control<QLineEdit>("Text")->setText(QStringLiteral("(most"));
    Settle();
    EXPECT_EQ(m_window->Model().rowCount(), 0);
    EXPECT_TRUE(m_window->StatusText().startsWith(QStringLiteral("Chybný regulárny výraz pri znaku ")))
        << m_window->StatusText().toStdString();
    // No box: only the start-up notice was shown.
    EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
    // A bound that cannot be read is told the same way, and nothing is looked for.
    Control<QComboBox>("Mode")->setCurrentIndex(0);
    // February has no 31st, so the bound cannot be read.
    Control<QLineEdit>("DateFrom")->setText(QStringLiteral("31.2.2005"));
    Settle();
    EXPECT_EQ(m_window->Model().rowCount(), 0);
    EXPECT_TRUE(m_window->StatusText().startsWith(QStringLiteral("Dátum treba zadať"))) << m_window->StatusText().toStdString();
}

TEST_F(FinderWindowTest, RowsBeyondTheCapAreCountedNotShown)
{
    Start();
    // The mask "*" finds all seven files of the two discs: the empty line is not a file.
    m_window->SetRowCap(3);
    Control<QComboBox>("Mode")->setCurrentIndex(1);
    Control<QLineEdit>("Text")->setText(QStringLiteral("*"));
    Settle();
    // The first three in catalogue order.
    EXPECT_EQ(Paths(), (std::vector<QString>{QStringLiteral("\\Dokumenty\\Železnica.txt"),
                                             QStringLiteral("\\Dokumenty\\železnica_stará.doc"),
                                             QStringLiteral("\\Fotky\\Zeleznica\\most.jpg")}));
    const QString status = m_window->StatusText();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Nájdených: 7 ("))) << status.toStdString();
    // Seven found: three shown plus four more.
    EXPECT_TRUE(status.endsWith(QStringLiteral("; zobrazených 3 a ďalších 4"))) << status.toStdString();
}

TEST_F(FinderWindowTest, ColumnsSortByTheirMeaning)
{
    Start();
    Control<QComboBox>("Mode")->setCurrentIndex(1);
    Control<QLineEdit>("Text")->setText(QStringLiteral("*"));
    Settle();
    ASSERT_EQ(m_window->Model().rowCount(), 7);
    struct SortCase {
        int column;
        Qt::SortOrder order;
        std::vector<QString> expected;
    };
    // Sizes sort as numbers (9 before 100), and dates sort by day, not by their text. Equal disc
    // numbers give ties.
    const std::vector<SortCase> cases = {
        {FoundFileModel::Size, Qt::AscendingOrder, {"0", "9", "100", "1200", "204800", "3145728", "5242880"}},
        {FoundFileModel::Date, Qt::DescendingOrder,
         {"15.6.2010", "24.12.2005", "1.3.2004", "1.1.2003", "3.2.2002", "2.2.2002", "1.1.2001"}},
        {FoundFileModel::Number, Qt::DescendingOrder, {"2", "2", "2", "2", "1", "1", "1"}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.column);
        // Setting the header's indicator is enough to sort the model: the values are read right
        // after.
        m_window->Table()->horizontalHeader()->setSortIndicator(c.column, c.order);
        std::vector<QString> values;
        for (int row = 0; row < m_window->Model().rowCount(); ++row)
            values.push_back(m_window->Model().index(row, c.column).data().toString());
        EXPECT_EQ(values, c.expected);
    }
    // Ties keep the catalogue's order; the disc names by Slovak order.
    m_window->Table()->horizontalHeader()->setSortIndicator(FoundFileModel::Disc, Qt::AscendingOrder);
    // "Hudba a iné" sorts before "Vlaky", so disc 2's rows come first. Within each disc the
    // catalogue order stays: Čerešne.mp3 first, most.jpg last.
    EXPECT_EQ(Paths().front(), QStringLiteral("\\Hudba\\Čerešne.mp3"));
    EXPECT_EQ(Paths().back(), QStringLiteral("\\Fotky\\Zeleznica\\most.jpg"));
}

TEST_F(FinderWindowTest, ActivatingARowShowsItsDiscAndFileInTheMainWindow)
{
    Start();
    // The main window starts on disc 2, so a move to disc 1 can be seen.
    m_harness->Query().MoveTo(2);
    Control<QLineEdit>("Text")->setText(QStringLiteral("most"));
    Settle();
    ASSERT_EQ(m_window->Model().rowCount(), 1);
    QTableView* table = m_window->Table();
    const QRect cell = table->visualRect(m_window->Model().index(0, FoundFileModel::Path));
    // A press, then the double-click as the window system sends it.
    const QPoint at = cell.center();
    // A click, then a press, a double-click event and a release: the order in which the window
    // system reports a double-click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::LeftButton, {});
    QApplication::sendEvent(table->viewport(), &doubleClick);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at);

    EXPECT_EQ(m_harness->Query().Position(), 1) << m_window->StatusText().toStdString();
    QTreeWidget* list = m_harness->Find<QTreeWidget>("ListView1");
    // Disc 1 shows three files; its empty line is left out.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("\\Fotky\\Zeleznica\\most.jpg"));
    EXPECT_TRUE(list->currentItem()->isSelected());
    auto* grid = m_harness->Find<QTableView>("DBGrid1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // Enter on a row of the other disc does the same.
    Control<QLineEdit>("Text")->setText(QStringLiteral("malý"));
    Settle();
    ASSERT_EQ(m_window->Model().rowCount(), 1);
    table->setCurrentIndex(m_window->Model().index(0, 0));
    // With a row current, Return activates it as a double-click does.
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(m_harness->Query().Position(), 2);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("\\Hudba\\malý.txt"));
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

TEST_F(FinderWindowTest, ARowOfADiscChangedSinceTheSearchIsNotShownAsIfItWereThere)
{
    Start();
    Control<QLineEdit>("Text")->setText(QStringLiteral("malý"));
    Settle();
    ASSERT_EQ(m_window->Model().rowCount(), 1);
    ResultSet& query = m_harness->Query();
    // Replaces disc 2's file lines after the search has found malý.txt on that disc; the main
    // window then moves back to disc 1.
    query.MoveTo(2);
    query.Edit();
    query.SetMemoLines(kSUBORY, {"\\Ine\\nieco.txt,A---,1.1.2003,9"});
    query.Post();
    query.MoveTo(1);
    // Reveal still finds the disc by its number, but not the line, and says so in the status line.
    m_window->Reveal(0);
    EXPECT_EQ(query.Position(), 2);  // the disc is there; its line is not
    EXPECT_TRUE(m_window->StatusText().contains(QStringLiteral("sa v katalógu zmenil")))
        << m_window->StatusText().toStdString();
}

TEST_F(FinderWindowTest, SavingWritesTheTableAsShownInTheChosenForm)
{
    Start();
    // "eleznica" matches the names Železnica.txt, železnica_stará.doc and the folder Zeleznica;
    // most.jpg matches only by its path.
    Control<QLineEdit>("Text")->setText(QStringLiteral("eleznica"));
    Settle();
    ASSERT_EQ(m_window->Model().rowCount(), 3);
    // Sorted by size: the folder (0), then 1200, then 5242880. The files follow this shown order,
    // not the catalogue's.
    m_window->Table()->horizontalHeader()->setSortIndicator(FoundFileModel::Size, Qt::AscendingOrder);
    struct SaveCase {
        const char* name;
        std::string expected;
    };
    // The name's extension chooses the form: .csv is comma-separated with CR LF line ends, .txt is
    // tab-separated with LF.
    const std::vector<SaveCase> cases = {
        {"vysledky.csv",
         "Číslo,Disk,Cesta,Veľkosť,Dátum\r\n"
         "2,Hudba a iné,\\Zeleznica,0,1.1.2001\r\n"
         "1,Vlaky,\\Dokumenty\\Železnica.txt,1200,24.12.2005\r\n"
         "1,Vlaky,\\Dokumenty\\železnica_stará.doc,5242880,1.3.2004\r\n"},
        {"vysledky.txt",
         "Číslo\tDisk\tCesta\tVeľkosť\tDátum\n"
         "2\tHudba a iné\t\\Zeleznica\t0\t1.1.2001\n"
         "1\tVlaky\t\\Dokumenty\\Železnica.txt\t1200\t24.12.2005\n"
         "1\tVlaky\t\\Dokumenty\\železnica_stará.doc\t5242880\t1.3.2004\n"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = m_folder.Folder() / c.name;
        ASSERT_TRUE(m_window->SaveTo(QString::fromStdString(path.string())));
        EXPECT_EQ(m_folder.ReadFile(c.name), c.expected);
    }
    // The catalogue's own memo file is never written over.
    const std::string memo = m_folder.ReadFile("main.dbt");
    m_harness->Prompts().ExpectMessage(QStringLiteral("nepodarilo uložiť"));
    // Saving onto the catalogue's memo file fails with a message box and leaves its bytes
    // unchanged.
    EXPECT_FALSE(m_window->SaveTo(QString::fromStdString((m_folder.Folder() / "main.dbt").string())));
    EXPECT_EQ(m_folder.ReadFile("main.dbt"), memo);
    EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
}

TEST_F(FinderWindowTest, PlacementAndOptionsComeBackFromMavoraIni)
{
    Start();
    Control<QCheckBox>("Accents")->setChecked(true);
    Control<QCheckBox>("Whole")->setChecked(true);
    Control<QComboBox>("Mode")->setCurrentIndex(2);
    Control<QComboBox>("SizeUnit")->setCurrentIndex(1);
    Control<QLineEdit>("SizeFrom")->setText(QStringLiteral("1,5"));
    Control<QLineEdit>("DateTo")->setText(QStringLiteral("31.12.2009"));
    Control<QLineEdit>("Extension")->setText(QStringLiteral("mp3 ogg"));
    // Only the size of this geometry is compared after the window is rebuilt.
    m_window->setGeometry(120, 90, 640, 420);
    const QRect placed = m_window->geometry();
    // Destroying the window writes the options and its placement to mavora.ini in the program
    // folder, under [NAJDI_F].
    m_window.reset();

    const std::string ini = m_folder.ReadFile("mavora.ini");
    EXPECT_NE(ini.find("[NAJDI_F]"), std::string::npos);
    MakeWindow();
    EXPECT_TRUE(Control<QCheckBox>("Accents")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("Case")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("Whole")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("InPath")->isChecked());
    EXPECT_EQ(Control<QComboBox>("Mode")->currentIndex(), 2);
    EXPECT_EQ(Control<QComboBox>("SizeUnit")->currentIndex(), 1);
    // The size bound comes back exactly as typed, with its decimal comma.
    EXPECT_EQ(Control<QLineEdit>("SizeFrom")->text(), QStringLiteral("1,5"));
    EXPECT_EQ(Control<QLineEdit>("SizeTo")->text(), QString());
    EXPECT_EQ(Control<QLineEdit>("DateTo")->text(), QStringLiteral("31.12.2009"));
    EXPECT_EQ(Control<QLineEdit>("Extension")->text(), QStringLiteral("mp3 ogg"));
    EXPECT_EQ(m_window->size(), placed.size());
    // Reading the options is not a change: nothing is looked for.
    EXPECT_FALSE(m_window->Busy());
}

// A search that the next one replaces never puts its rows in the table,
// although it had found many when it was stopped.
TEST_F(FinderWindowTest, ANewSearchStopsTheOneRunningAndNoneOfItsRowsRemain)
{
    std::vector<Disc> many;
    // Thirty discs of 2000 lines each give the first search tens of thousands of matches, since
    // "subor" matches "súbor" with accents ignored.
    for (int disc = 0; disc < 30; ++disc) {
        Disc d{"Zbierka " + std::to_string(disc + 1), "", {}, false, {2005, 1, 1}, {}, 0};
        for (int line = 0; line < 2000; ++line)
            d.lines.push_back("\\Zbierka\\súbor_" + std::to_string(line) + ".txt,A---,1.1.2005," + std::to_string(line));
        many.push_back(std::move(d));
    }
    // The one file the second search must find sits on the last disc.
    many.back().lines.push_back("\\Zbierka\\cieľ.mp3,A---,2.2.2006,77");
    m_folder.AddDiscs(many);
    Start();
    QLineEdit* text = Control<QLineEdit>("Text");
    text->setText(QStringLiteral("subor"));
    // Waits until the first search has started before replacing it with the second.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->Generation() == 1; }, 20000));
    text->setText(QStringLiteral("ciel"));
    Settle();
    // Each search started adds one to the generation, so two means the replaced one did not start
    // again.
    EXPECT_EQ(m_window->Generation(), 2);
    EXPECT_EQ(Paths(), (std::vector<QString>{QStringLiteral("\\Zbierka\\cieľ.mp3")}));
    EXPECT_TRUE(m_window->StatusText().startsWith(QStringLiteral("Nájdených: 1 ("))) << m_window->StatusText().toStdString();
    // Rows the first search still had on their way would come now.
    QTest::qWait(50);
    EXPECT_EQ(m_window->Model().rowCount(), 1);
}

}  // namespace
}  // namespace mavora::test
