/*
 * Checks how a catalogued disc is compared with a fresh walk of a tree, and how the result is
 * stored. Each test builds a real temporary tree with ScanTree and adds a disc to a TestCatalogue.
 * The disc's list is usually the tree's own scan lines, edited field by field (path, attributes,
 * date, size). CompareDisc then runs through a Scanner on disc 1, and the test checks the added,
 * removed and changed paths and the progress counts. StoreComparison is checked for what it
 * writes, for what it leaves alone and for refusing stopped comparisons and discs changed
 * meanwhile. Failures are checked in both the English and the shown Slovak text, with the
 * catalogue files keeping their bytes.
 */
#include "compare/DiscCompare.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "CompareFixture.h"
#include "catalogue/CatalogueCheck.h"
#include "shared/Cp1250.h"
#include "shared/WordedFailure.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

using Lines = std::map<std::string, std::string>;

// Skips index commas and takes the text up to the next comma or the end.
// Field("\\a.txt,A---,1.1.2000,5", 2) gives "1.1.2000", and index 3 gives "5", since the last
// field has no comma after it.
std::string Field(const std::string& line, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) start = line.find(',', start) + 1;
    return line.substr(start, line.find(',', start) - start);
}

// The line with field index replaced.
std::string WithField(const std::string& line, int index, const std::string& value) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) start = line.find(',', start) + 1;
    const size_t end = line.find(',', start);
    // Keeps the rest of the line from the comma after the field. The last field has no such comma,
    // so WithField("\\A.txt,A---,1.1.2000,3", 3, "4") gives "\\A.txt,A---,1.1.2000,4".
    return line.substr(0, start) + value + (end == std::string::npos ? "" : line.substr(end));
}

std::vector<std::string> PathsOf(const std::vector<std::string>& lines) { return Paths(lines); }

// Also checks that each changed entry keeps its path, so a change never pairs two different files.
// The paths come back in the comparison's order.
std::vector<std::string> ChangedPaths(const DiscComparison& c) {
    std::vector<std::string> paths;
    for (const auto& e : c.changed) {
        EXPECT_EQ(Field(e.before, 0), Field(e.after, 0));
        paths.push_back(Field(e.after, 0));
    }
    return paths;
}

// The scanner gets the tree's mount info as well as its root. Disc 1 is made current first,
// because CompareDisc is handed the query standing on the record to compare.
DiscComparison Compare(TestCatalogue& catalogue, const ScanTree& tree, Progress& progress) {
    Scanner scanner;
    scanner.SetRootPath(tree.Root().string());
    scanner.SetMountInfoPath(tree.MountInfo());
    catalogue.Select(1);
    return CompareDisc(catalogue.query, scanner, progress);
}

}  // namespace

TEST(DiscCompare, FindsAddedRemovedAndChangedEntriesByStoredPath) {
    // Paths are kept in CP1250, the form of the scan lines and of the map's keys, so Slovak names
    // are converted first.
    const std::string caj = Utf8ToCp1250("\\Čaj.txt");
    const std::string cajLower = Utf8ToCp1250("\\čaj.txt");
    struct Case {
        const char* what;
        std::function<void(const ScanTree&)> makeTree;
        std::function<std::vector<std::string>(const Lines&)> stored;
        std::vector<std::string> added, removed, changed;
    };
    // A stored list equal to the current scan, in the map's path order.
    const auto sameAsTree = [](const Lines& now) {
        std::vector<std::string> lines;
        for (const auto& [path, line] : now) lines.push_back(line);
        return lines;
    };
    const Case cases[] = {
        {"a disc equal to itself",
         [](const ScanTree& t) {
             t.File("A.txt", "aaa");
             t.Folder("Dir");
             t.File("Dir/b.mp3", "bb");
         },
         sameAsTree, {}, {}, {}},
        {"a new file",
         [](const ScanTree& t) {
             t.File("A.txt");
             t.File("B.txt");
         },
         [](const Lines& now) { return std::vector<std::string>{now.at("\\A.txt")}; }, {"\\B.txt"}, {}, {}},
        {"a file gone, with its folder",
         [](const ScanTree& t) { t.File("A.txt"); },
         [](const Lines& now) {
             // The folder line has size 0 and attributes ----. Both the folder and its file are
             // reported removed, folder first.
             return std::vector<std::string>{now.at("\\A.txt"), "\\Old,----,1.1.2000,0",
                                             "\\Old\\gone.txt,A---,1.1.2000,5"};
         },
         {}, {"\\Old", "\\Old\\gone.txt"}, {}},
        {"a size changed",
         [](const ScanTree& t) { t.File("A.txt", "12345"); },
         [](const Lines& now) { return std::vector<std::string>{WithField(now.at("\\A.txt"), 3, "4")}; }, {}, {},
         {"\\A.txt"}},
        {"a date changed",
         [](const ScanTree& t) { t.File("A.txt"); },
         [](const Lines& now) { return std::vector<std::string>{WithField(now.at("\\A.txt"), 2, "1.1.1999")}; },
         {}, {}, {"\\A.txt"}},
        {"only the attributes differ: not a change",
         [](const ScanTree& t) { t.File("A.txt"); },
         [](const Lines& now) { return std::vector<std::string>{WithField(now.at("\\A.txt"), 1, "AHRS")}; }, {},
         {}, {}},
        {"the older form with blanks in the date, and leading zeros, read as the same date",
         [](const ScanTree& t) {
             t.File("A.txt");
             t.File("B.txt");
         },
         [](const Lines& now) {
             const std::string a = now.at("\\A.txt"), b = now.at("\\B.txt");
             const std::string date = Field(a, 2);
             // With a date of 5.3.2024, d1 = 1 and d2 = 3. The older form is then "5. 3. 2024" and
             // the zeros form is "05.03.2024"; neither may count as a change.
             const size_t d1 = date.find('.'), d2 = date.rfind('.');
             const std::string older = Field(a, 0) + "," + Field(a, 1) + "," + date.substr(0, d1 + 1) + " " +
                                       date.substr(d1 + 1, d2 - d1) + " " + date.substr(d2 + 1) + "," + Field(a, 3);
             const std::string zeros = WithField(b, 2, "0" + date.substr(0, d1) + ".0" + date.substr(d1 + 1));
             return std::vector<std::string>{older, zeros};
         },
         {}, {}, {}},
        {"a folder that became a file of the same name",
         [](const ScanTree& t) { t.File("X.d", "12345"); },
         [](const Lines& now) {
             const std::string file = now.at("\\X.d");
             // Stored as a folder of size 0 with a file inside, while X.d is now a 5-byte file. So
             // X.d counts as changed and the stored child as removed.
             return std::vector<std::string>{WithField(file, 3, "0"), "\\X.d\\in.txt,A---,1.1.2000,5"};
         },
         {}, {"\\X.d\\in.txt"}, {"\\X.d"}},
        {"Slovak letters: the same name matches, another letter case does not",
         [](const ScanTree& t) {
             t.File("Čaj.txt");
             t.File("Šťava.txt");
         },
         [caj, cajLower](const Lines& now) {
             const std::string stava = Utf8ToCp1250("\\Šťava.txt");
             // Replaces the path part, caj.size() bytes long, with the lower-case one and keeps
             // the rest of the line. Matching is case-sensitive, so Čaj.txt is added and čaj.txt
             // removed, while Šťava.txt matches.
             return std::vector<std::string>{cajLower + now.at(caj).substr(caj.size()), now.at(stava)};
         },
         {caj}, {cajLower}, {}},
        {"a path stored twice is matched once",
         [](const ScanTree& t) { t.File("A.txt"); },
         [](const Lines& now) { return std::vector<std::string>{now.at("\\A.txt"), now.at("\\A.txt")}; }, {},
         {"\\A.txt"}, {}},
        {"an empty stored list",
         [](const ScanTree& t) { t.File("A.txt"); }, [](const Lines&) { return std::vector<std::string>{}; },
         {"\\A.txt"}, {}, {}},
    };
    // Each case gets a fresh tree and catalogue; now is the tree's own scan, and the stored list
    // is made from it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanTree tree;
        c.makeTree(tree);
        const Lines now = LinesByPath(tree);
        TestCatalogue catalogue;
        DiscValues disc;
        disc.lines = c.stored(now);
        catalogue.Add(disc);
        CountingProgress progress;
        const DiscComparison result = Compare(catalogue, tree, progress);
        EXPECT_FALSE(result.stopped);
        EXPECT_EQ(PathsOf(result.added), c.added);
        EXPECT_EQ(PathsOf(result.removed), c.removed);
        EXPECT_EQ(ChangedPaths(result), c.changed);
        EXPECT_EQ(result.Differs(), !c.added.empty() || !c.removed.empty() || !c.changed.empty());
        // entryCount counts the walked entries, not the stored ones.
        EXPECT_EQ(result.entryCount, int64_t(now.size()));
        EXPECT_EQ(progress.begun, 1);
        EXPECT_EQ(progress.ended, 1);
        // The maximum is the number of stored lines, while the steps add up to the walked entries.
        // For "a new file" that means a maximum of 1 and 2 steps.
        EXPECT_EQ(progress.maximum, int(disc.lines.size()));
        EXPECT_EQ(progress.steps, int(now.size()));
    }
}

TEST(DiscCompare, AStoredNegativeSizeIsTheTrueSizeOfAFileOverTwoGiB) {
    ScanTree tree;
    tree.File("big.iso", "");
    // truncate makes a sparse file of 3,000,000,000 bytes without writing them, and the scan
    // reports that size.
    ASSERT_EQ(truncate((tree.Root() / "big.iso").c_str(), 3000000000LL), 0);  // sparse
    const std::string line = LinesByPath(tree).at("\\big.iso");
    ASSERT_EQ(Field(line, 3), "3000000000");
    // A stored size of the true size less 2^32 counts as the same: 3000000000 - 4294967296 =
    // -1294967296. One more, -1294967295, is a change, and the plain size also matches.
    for (const auto& [storedSize, changed] :
         std::vector<std::pair<std::string, bool>>{{"-1294967296", false}, {"-1294967295", true}, {"3000000000", false}}) {
        TestCatalogue catalogue;
        DiscValues disc;
        disc.lines = {WithField(line, 3, storedSize)};
        catalogue.Add(disc);
        CountingProgress progress;
        EXPECT_EQ(Compare(catalogue, tree, progress).changed.size(), changed ? 1u : 0u) << storedSize;
    }
}

TEST(DiscCompare, UpdateReplacesTheListCountAndMusicFlagOnly) {
    // Disc 1 has A.txt with size 1 against 3 on the tree, and an Old.txt the tree lacks. Every
    // other field holds its own value, so the test can show that storing leaves those fields
    // alone.
    ScanTree tree;
    tree.File("A.txt", "aaa");
    tree.Folder("Music");
    tree.File("Music/song.MP3", "mmmm");
    TestCatalogue catalogue;
    DiscValues other;
    other.number = 2;
    other.name = "OTHER";
    other.lines = {"\\keep.txt,A---,1.1.2000,1"};
    DiscValues disc;
    disc.number = 1;
    disc.name = Utf8ToCp1250("Môj_disk");
    disc.note = Utf8ToCp1250("poznámka, film");
    disc.lines = {"\\A.txt,A---,1.1.2000,1", "\\Old.txt,A---,1.1.2000,2"};
    disc.music = false;
    disc.inserted = {2019, 5, 6};
    disc.lentTo = "Jano";
    disc.lentOn = {2024, 2, 3};
    disc.movFlag = "TFTFFFFT00000000";
    disc.other = "dokument";
    // Disc 2 is added first, so disc 1 is not the first record, and disc 2's list must come
    // through untouched.
    catalogue.Add(other);
    catalogue.Add(disc);

    CountingProgress progress;
    const DiscComparison comparison = Compare(catalogue, tree, progress);
    EXPECT_EQ(PathsOf(comparison.added), (std::vector<std::string>{"\\Music", "\\Music\\song.MP3"}));
    EXPECT_EQ(PathsOf(comparison.removed), std::vector<std::string>{"\\Old.txt"});
    EXPECT_EQ(ChangedPaths(comparison), std::vector<std::string>{"\\A.txt"});
    ASSERT_EQ(StoreComparison(catalogue.query, comparison), StoreResult::Stored);
    // After storing, the query still stands on disc 1.
    EXPECT_EQ(catalogue.query.GetInteger(kPORADIE), 1);  // the result set shows the stored record

    // Reopening and searching again makes the values below come from the files on disk.
    catalogue.Reopen();
    catalogue.Select(1);
    const ResultSet& q = catalogue.query;
    EXPECT_EQ(q.GetMemoLines(kSUBORY), ScanLines(tree));
    // Three entries: A.txt, Music and song.MP3.
    EXPECT_EQ(q.GetInteger(kSUBOROV_CD), 3);
    // The music flag was false when the disc was added and is true after storing from a tree that
    // holds song.MP3.
    EXPECT_TRUE(q.GetBool(kCONT_MP3));
    EXPECT_EQ(q.GetText(kNAZOV_CD), disc.name);
    EXPECT_EQ(q.GetText(kPOZNAMKA), disc.note);
    EXPECT_EQ(q.GetDate(kIN_DATE_1), disc.inserted);
    EXPECT_EQ(q.GetText(kPOZIC), disc.lentTo);
    EXPECT_EQ(q.GetDate(kD_POZIC), disc.lentOn);
    EXPECT_EQ(q.GetText(kMOV_FLAG), disc.movFlag);
    EXPECT_EQ(q.GetText(kINE_F), disc.other);
    EXPECT_EQ(q.RecordCount(), 2);
    catalogue.Select(2);
    EXPECT_EQ(q.GetMemoLines(kSUBORY), other.lines);
    EXPECT_TRUE(CheckCatalogue(catalogue.Dir()).empty());

    // Compared again, the disc is equal and nothing needs storing.
    CountingProgress again;
    // Comparing again against the stored list finds no difference. StoreComparison then reports
    // UpToDate instead of writing.
    const DiscComparison second = Compare(catalogue, tree, again);
    EXPECT_FALSE(second.Differs());
    EXPECT_TRUE(second.RecordUpToDate());
    EXPECT_EQ(StoreComparison(catalogue.query, second), StoreResult::UpToDate);
}

TEST(DiscCompare, UpdateRefusesADiscDeletedOrChangedMeanwhileAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(ResultSet& other)> meanwhile;
        const char* message;
        const char* slovak;
    };
    // In each case a second result set, opened on the same files and standing on the only record,
    // changes disc 1 after the comparison and before the store.
    const Case cases[] = {
        {"deleted", [](ResultSet& o) { o.Delete(); }, "deleted", "medzitým niekto vymazal; nič sa neuložilo"},
        {"its list updated by another program",
         [](ResultSet& o) {
             o.SetMemoText(kSUBORY, "\\other.txt,A---,1.1.2000,1\r\n");
             o.Post();
         },
         "changed", "od porovnania zmenil iný program; nič sa neuložilo"},
        {"its count changed by another program",
         [](ResultSet& o) {
             // Only the count changes here while the list stays the same, and that too is refused.
             o.SetInteger(kSUBOROV_CD, 7);
             o.Post();
         },
         "changed", "od porovnania zmenil iný program; nič sa neuložilo"},
        {"renumbered", [](ResultSet& o) {
             o.SetInteger(kPORADIE, 9);
             o.Post();
         },
         "renumbered", "medzitým niekto prečísloval; nič sa neuložilo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanTree tree;
        tree.File("new.txt");
        TestCatalogue catalogue;
        DiscValues disc;
        disc.lines = {"\\old.txt,A---,1.1.2000,1"};
        catalogue.Add(disc);
        CountingProgress progress;
        const DiscComparison comparison = Compare(catalogue, tree, progress);
        ASSERT_TRUE(comparison.Differs());

        ResultSet other;
        other.SetDatabaseDir(catalogue.Dir());
        other.SetSql(kCatalogueSql);
        other.Open();
        c.meanwhile(other);
        // Read after the other result set's change, so the check compares against the state the
        // refused store found.
        const std::string before = ReadBytes(catalogue.Dir() / "main.dbf");
        try {
            StoreComparison(catalogue.query, comparison);
            ADD_FAILURE() << "stored";
        } catch (const Failure& e) {
            // The English text names the case and says that nothing was updated. ShownText gives
            // the Slovak text the window shows.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("nothing was updated"), std::string::npos) << e.what();
            EXPECT_NE(ShownText(e).find(c.slovak), std::string::npos) << ShownText(e);
        }
        EXPECT_EQ(ReadBytes(catalogue.Dir() / "main.dbf"), before);
    }
}

TEST(DiscCompare, StopLeavesNothingChangedAndCannotBeStored) {
    ScanTree tree;
    // Ten files against a stored list of one, so a full comparison would differ.
    for (int i = 0; i < 10; ++i) tree.File("f" + std::to_string(i) + ".txt");
    TestCatalogue catalogue;
    DiscValues disc;
    disc.lines = {"\\f0.txt,A---,1.1.2000,1"};
    catalogue.Add(disc);
    const std::string dbf = ReadBytes(catalogue.Dir() / "main.dbf");
    const std::string dbt = ReadBytes(catalogue.Dir() / "main.dbt");
    CountingProgress progress;
    progress.stopAfter = 3;
    const DiscComparison comparison = Compare(catalogue, tree, progress);
    EXPECT_TRUE(comparison.stopped);
    // Exactly 3 steps: the walk takes no further step once the stop is asked for.
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(progress.ended, 1);
    // A stopped comparison reports no difference, and storing it throws instead of writing.
    EXPECT_FALSE(comparison.Differs());
    EXPECT_THROW(StoreComparison(catalogue.query, comparison), Failure);
    EXPECT_EQ(ReadBytes(catalogue.Dir() / "main.dbf"), dbf);
    EXPECT_EQ(ReadBytes(catalogue.Dir() / "main.dbt"), dbt);
}

TEST(DiscCompare, AWalkThatCannotReachEveryEntryComparesNothing) {
    struct Case {
        const char* what;
        std::function<void(const ScanTree&)> before;
        std::function<void(const ScanTree&, int step)> during;
        const char* slovak;  // what the window shows starts so, after the root
    };
    // Covers both ways the walk can fail to reach every entry: the root is removed before the
    // walk, or Sub is removed when the first step is counted.
    const Case cases[] = {
        {"the path is missing", [](const ScanTree& t) { std::filesystem::remove_all(t.Root()); }, nullptr,
         "“ sa nedá otvoriť ani prečítať ("},
        {"a folder vanishes during the walk", nullptr,
         [](const ScanTree& t, int step) {
             if (step == 1) std::filesystem::remove_all(t.Root() / "Sub");
         },
         "“ nedošiel ku všetkým položkám: niektorý jej priečinok sa nedal prečítať"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanTree tree;
        tree.File("a.txt");
        tree.Folder("Sub");
        tree.File("Sub/b.txt");
        TestCatalogue catalogue;
        DiscValues disc;
        disc.lines = {"\\a.txt,A---,1.1.2000,1"};
        catalogue.Add(disc);
        if (c.before) c.before(tree);
        CountingProgress progress;
        // onStep runs inside StepProgress, so the folder vanishes while the walk is still under
        // way.
        if (c.during) progress.onStep = [&](int step) { c.during(tree, step); };
        try {
            Compare(catalogue, tree, progress);
            ADD_FAILURE() << "the walk was compared";
        } catch (const WordedFailure& failure) {
            const std::string shown = ShownText(failure);
            // In both cases the shown text has the root path followed directly by the Slovak
            // reason.
            EXPECT_NE(shown.find(tree.Root().string() + c.slovak), std::string::npos) << shown;
            // The ending is 21 bytes because č takes two bytes in UTF-8; it says that nothing was
            // compared.
            EXPECT_EQ(shown.substr(shown.size() - 21), "; nič sa neporovnalo") << shown;
        }
        // Every begun progress is also ended, even when the walk fails.
        EXPECT_EQ(progress.ended, progress.begun);
    }
}

TEST(DiscCompare, AStoredLineThatCannotBeReadFailsNamingIt) {
    ScanTree tree;
    tree.File("a.txt");
    TestCatalogue catalogue;
    DiscValues disc;
    // The second line has only a path and attributes, with no date or size.
    disc.lines = {"\\a.txt,A---,1.1.2000,1", "\\broken,A---"};
    catalogue.Add(disc);
    CountingProgress progress;
    try {
        Compare(catalogue, tree, progress);
        ADD_FAILURE() << "compared";
    } catch (const Failure& e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
    // No progress was begun, so the stored list is read and fails before the walk starts.
    EXPECT_EQ(progress.begun, 0);
}
