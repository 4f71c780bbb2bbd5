/*
 * Tests ResultSet, the cursor over the catalogue table main.dbf and its memo file main.dbt. Each
 * test of the fixture works on a fresh three-disc catalogue. m_query is the cursor under test, and
 * ColumnOnDisk opens a second set to show only what was written to the files. The tests follow the
 * states Browse, Edit and Insert: a Set call starts an edit, and every move posts a pending edit
 * first. They also cover how Delete, Insert and Cancel set the 1-based position, how bookmarks
 * follow records, how Locate matches, how grid text is read without moving or touching memos, and
 * the order of observer calls.
 */
#include "catalogue/ResultSet.h"

#include <gtest/gtest.h>

#include "CatalogueFixture.h"
#include "catalogue/Catalogue.h"
#include "shared/Failure.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

class ResultSetTest : public ::testing::Test {
protected:
    // The three discs are ONE, TWO and THREE, with 1, 2 and 0 file list lines. THREE's file list
    // memo is empty, which several tests rely on.
    void SetUp() override {
        MakeCatalogue(m_dir.Path(), {{"ONE", "first", {"\\a,A---,1.1.2001,1"}},
                                     {"TWO", "second", {"\\b,A---,2.2.2002,2", "\\c,----,3.3.2003,0"}},
                                     {"THREE", "third", {}}});
        OpenCatalogue(m_query, m_dir.Path());
    }

    // Walks with First and Next, so it posts any pending edit of m_query and leaves the cursor at
    // Eof.
    std::vector<std::string> Column(const char* column) {
        std::vector<std::string> values;
        for (m_query.First(); !m_query.Eof(); m_query.Next()) values.push_back(m_query.GetText(column));
        return values;
    }

    // What a fresh open of the files shows: the data reached the file.
    std::vector<std::string> ColumnOnDisk(const char* column) {
        // A separate set opened on the files sees only posted data, never m_query's pending
        // values.
        ResultSet fresh;
        OpenCatalogue(fresh, m_dir.Path());
        std::vector<std::string> values;
        for (fresh.First(); !fresh.Eof(); fresh.Next()) values.push_back(fresh.GetText(column));
        return values;
    }

    // Members are destroyed in reverse order, so m_query closes before the temporary folder
    // holding its files is removed.
    TempDir m_dir;
    ResultSet m_query;
};

using Strings = std::vector<std::string>;

// Delete does not renumber: the remaining PORADIE values are 1 and 3, and the cursor stays at
// position 2, now THREE. NextRunningNumber then gives 3 although 3 is in use, so the new disc
// repeats a running number.
TEST_F(ResultSetTest, DeletingRecordTwoOfThreeLeavesAGapAndTheNextDiscGetsThree) {
    m_query.MoveTo(2);
    m_query.Delete();
    EXPECT_EQ(m_query.RecordCount(), 2);
    EXPECT_EQ(m_query.Position(), 2);  // the record after the deleted one
    EXPECT_EQ(m_query.GetText(kNAZOV_CD), "THREE");
    EXPECT_EQ(ColumnOnDisk(kPORADIE), (Strings{"1", "3"}));

    EXPECT_EQ(NextRunningNumber(m_query), 3);
    AddDisc(m_query, {"FOUR", "", {}});
    EXPECT_EQ(ColumnOnDisk(kPORADIE), (Strings{"1", "3", "3"}));
    EXPECT_EQ(ColumnOnDisk(kNAZOV_CD), (Strings{"ONE", "THREE", "FOUR"}));
}

// Deleting the last row selects the new last row. Deleting down to nothing gives position 0 and
// Eof. A Delete on the empty set throws Failure, and NextRunningNumber on it gives 1.
TEST_F(ResultSetTest, DeletingTheLastRowSelectsTheNewLastAndEmptySetHasPositionZero) {
    m_query.MoveTo(3);
    m_query.Delete();
    EXPECT_EQ(m_query.Position(), 2);
    m_query.Delete();
    m_query.Delete();
    EXPECT_EQ(m_query.RecordCount(), 0);
    EXPECT_EQ(m_query.Position(), 0);
    EXPECT_TRUE(m_query.Eof());
    EXPECT_THROW(m_query.Delete(), Failure);
    EXPECT_EQ(NextRunningNumber(m_query), 1);
}

// SetText alone moves Browse into Edit without an Edit call. Nothing reaches the file until the
// cursor moves.
TEST_F(ResultSetTest, MovingPostsAPendingEdit) {
    m_query.MoveTo(2);
    m_query.SetText(kPOZNAMKA, "changed");
    EXPECT_EQ(m_query.State(), ResultSetState::Edit);
    EXPECT_TRUE(m_query.Modified());
    EXPECT_EQ(ColumnOnDisk(kPOZNAMKA), (Strings{"first", "second", "third"}));  // not yet posted

    m_query.Next();
    EXPECT_EQ(m_query.State(), ResultSetState::Browse);
    EXPECT_FALSE(m_query.Modified());
    EXPECT_EQ(ColumnOnDisk(kPOZNAMKA), (Strings{"first", "changed", "third"}));
}

// Each case edits record 3's note, runs one operation and checks the file, so every listed
// operation, Insert and GotoBookmark to the current record among them, must post before it acts.
// Cancel ends the insert that the Insert case opens, so the next round starts from browsing.
TEST_F(ResultSetTest, EveryMoveOperationPostsFirst) {
    struct Case {
        const char* name;
        void (*move)(ResultSet&);
    };
    const std::vector<Case> cases = {
        {"First", [](ResultSet& q) { q.First(); }},
        {"Next", [](ResultSet& q) { q.Next(); }},
        {"MoveTo", [](ResultSet& q) { q.MoveTo(1); }},
        {"Locate", [](ResultSet& q) { q.Locate(kNAZOV_CD, "ONE"); }},
        {"GotoBookmark", [](ResultSet& q) { q.GotoBookmark(q.GetBookmark()); }},
        {"Insert", [](ResultSet& q) { q.Insert(); }},
    };
    for (const auto& c : cases) {
        m_query.MoveTo(3);
        m_query.SetText(kPOZNAMKA, c.name);
        c.move(m_query);
        EXPECT_EQ(ColumnOnDisk(kPOZNAMKA).at(2), c.name) << c.name;
        m_query.Cancel();
    }
}

// Another program (here a second result set) changes the disc between this
// edit's start and its post: a post keeps what the other changed in other
// columns, and refuses, keeping the edit, when both changed one column.
TEST_F(ResultSetTest, APostKeepsAnotherProgramsChangeOfTheSameDisc) {
    // The edit starts before the second set posts. The post merges the other set's note change
    // with this set's name change, and the set then shows the record as written.
    m_query.MoveTo(2);
    m_query.Edit();
    m_query.SetText(kNAZOV_CD, "MINE");
    {
        // The block closes the second set before m_query posts, so both never write at once.
        ResultSet other;
        OpenCatalogue(other, m_dir.Path());
        other.MoveTo(2);
        other.SetText(kPOZNAMKA, "changed elsewhere");
        other.Post();
    }
    m_query.Post();
    EXPECT_EQ(ColumnOnDisk(kNAZOV_CD), (Strings{"ONE", "MINE", "THREE"}));
    EXPECT_EQ(ColumnOnDisk(kPOZNAMKA), (Strings{"first", "changed elsewhere", "third"}));
    EXPECT_EQ(m_query.GetText(kPOZNAMKA), "changed elsewhere") << "the set shows the record as written";

    // Both sets now change NAZOV_CD. The post must fail with a message naming the column, keep the
    // Edit state and pending value, and leave the other set's value on disk.
    m_query.SetText(kNAZOV_CD, "MINE AGAIN");
    {
        ResultSet other;
        OpenCatalogue(other, m_dir.Path());
        other.MoveTo(2);
        other.SetText(kNAZOV_CD, "THEIRS");
        other.Post();
    }
    // try/catch rather than EXPECT_THROW, so the failure text can be checked.
    try {
        m_query.Post();
        ADD_FAILURE() << "the post went through";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("another program changed column NAZOV_CD"), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(m_query.State(), ResultSetState::Edit) << "the edit is kept to be tried again or cancelled";
    EXPECT_EQ(m_query.GetText(kNAZOV_CD), "MINE AGAIN");
    EXPECT_EQ(ColumnOnDisk(kNAZOV_CD), (Strings{"ONE", "THEIRS", "THREE"}));
}

// The pending text and memo read back before Cancel. After it, the stored values return, and
// main.dbf is byte for byte what it was, so Cancel wrote nothing.
TEST_F(ResultSetTest, CancelThrowsAwayTheChangesAndWritesNothing) {
    const std::string before = ReadFileBytes(m_dir.Path() / "main.dbf");
    m_query.MoveTo(1);
    m_query.SetText(kNAZOV_CD, "OTHER");
    m_query.SetMemoLines(kSUBORY, {"\\z,----,1.1.2000,0"});
    EXPECT_EQ(m_query.GetText(kNAZOV_CD), "OTHER");  // the pending value reads back
    EXPECT_EQ(m_query.GetMemoLines(kSUBORY), (Strings{"\\z,----,1.1.2000,0"}));
    m_query.Cancel();
    EXPECT_FALSE(m_query.Modified());
    EXPECT_EQ(m_query.GetText(kNAZOV_CD), "ONE");
    EXPECT_EQ(m_query.GetMemoLines(kSUBORY), (Strings{"\\a,A---,1.1.2001,1"}));
    EXPECT_EQ(ReadFileBytes(m_dir.Path() / "main.dbf"), before);
}

// A pending insert is not counted: RecordCount stays 3 while Position is 4, one past the last.
// Moving away from an untouched new record drops it without writing.
TEST_F(ResultSetTest, AnUnchangedNewRecordIsDroppedOnMove) {
    m_query.MoveTo(2);
    m_query.Insert();
    EXPECT_EQ(m_query.State(), ResultSetState::Insert);
    EXPECT_EQ(m_query.RecordCount(), 3);  // the pending insert is not counted
    EXPECT_EQ(m_query.Position(), 4);
    EXPECT_FALSE(m_query.Modified());
    m_query.First();
    EXPECT_EQ(m_query.RecordCount(), 3);
    EXPECT_EQ(m_query.Table()->RecordCount(), 3u);

    // Cancel returns to the record selected before the insert.
    m_query.MoveTo(2);
    m_query.Insert();
    m_query.SetText(kNAZOV_CD, "X");
    m_query.Cancel();
    EXPECT_EQ(m_query.Position(), 2);
    EXPECT_EQ(m_query.Table()->RecordCount(), 3u);
}

// A changed new record is posted by First and a fresh set finds it at position 4. Dates and memos
// that were never set read back empty.
TEST_F(ResultSetTest, AChangedNewRecordIsPostedOnMoveAndReachesTheFile) {
    m_query.Insert();
    m_query.SetInteger(kPORADIE, 4);
    m_query.SetText(kNAZOV_CD, "NEW");
    m_query.SetBool(kCONT_MP3, true);
    m_query.SetDate(kIN_DATE_1, {2024, 2, 29});
    m_query.First();
    EXPECT_EQ(m_query.RecordCount(), 4);

    ResultSet fresh;
    OpenCatalogue(fresh, m_dir.Path());
    ASSERT_TRUE(fresh.Locate(kNAZOV_CD, "NEW"));
    EXPECT_EQ(fresh.Position(), 4);
    EXPECT_EQ(fresh.GetInteger(kPORADIE), 4);
    EXPECT_TRUE(fresh.GetBool(kCONT_MP3));
    EXPECT_EQ(fresh.GetDate(kIN_DATE_1), (dbase::DbfDate{2024, 2, 29}));
    EXPECT_TRUE(fresh.GetDate(kD_POZIC).IsEmpty());
    EXPECT_TRUE(fresh.GetMemoLines(kSUBORY).empty());
}

// An empty memo gives "" and no lines. A stored memo ends every line with CR LF, so {"x","","y"}
// is written as "x\r\n\r\ny\r\n" and reads back as three lines.
TEST_F(ResultSetTest, MemoLinesRoundTripAsStored) {
    m_query.MoveTo(3);
    EXPECT_TRUE(m_query.GetMemoLines(kSUBORY).empty());  // empty memo: no entries
    EXPECT_EQ(m_query.GetMemoText(kSUBORY), "");

    m_query.MoveTo(2);
    EXPECT_EQ(m_query.GetMemoText(kSUBORY), "\\b,A---,2.2.2002,2\r\n\\c,----,3.3.2003,0\r\n");
    EXPECT_EQ(m_query.GetMemoLines(kSUBORY).size(), 2u);  // the final line break adds no entry

    m_query.SetMemoLines(kSUBORY, {"x", "", "y"});
    m_query.Post();
    ResultSet fresh;
    OpenCatalogue(fresh, m_dir.Path());
    fresh.MoveTo(2);
    EXPECT_EQ(fresh.GetMemoText(kSUBORY), "x\r\n\r\ny\r\n");
    EXPECT_EQ(fresh.GetMemoLines(kSUBORY), (Strings{"x", "", "y"}));
}

// A bookmark follows its record, not its position. After record 2 is deleted, the third bookmark
// finds THREE, now at position 2, while the deleted record's bookmark returns false and leaves the
// cursor where it was. A pending insert has kNoBookmark, which GotoBookmark rejects.
TEST_F(ResultSetTest, BookmarksSurviveOtherDeletionsButNotTheirOwn) {
    m_query.MoveTo(2);
    const ResultSet::Bookmark second = m_query.GetBookmark();
    m_query.MoveTo(3);
    const ResultSet::Bookmark third = m_query.GetBookmark();

    m_query.MoveTo(2);
    m_query.Delete();
    m_query.MoveTo(1);
    EXPECT_FALSE(m_query.GotoBookmark(second));
    EXPECT_EQ(m_query.Position(), 1);  // no move
    EXPECT_TRUE(m_query.GotoBookmark(third));
    EXPECT_EQ(m_query.GetText(kNAZOV_CD), "THREE");
    EXPECT_EQ(m_query.Position(), 2);

    m_query.Insert();
    EXPECT_EQ(m_query.GetBookmark(), ResultSet::kNoBookmark);
    m_query.Cancel();
    EXPECT_FALSE(m_query.GotoBookmark(ResultSet::kNoBookmark));
}

// A fourth disc named TWO is added, so the first match wins ("TWO" at 2, not 4). Column names
// match in any case, but values must match whole and in case ("two" and "TW" fail). Integers and
// dates compare by their text, such as "4" and "5.3.2003". A miss leaves the cursor where First
// put it, at 1.
TEST_F(ResultSetTest, LocateFindsTheFirstEqualValueOrStays) {
    AddDisc(m_query, {"TWO", "again", {}});
    struct Case {
        const char* column;
        const char* value;
        bool found;
        int position;
    };
    const std::vector<Case> cases = {
        {kNAZOV_CD, "TWO", true, 2},   {kPORADIE, "4", true, 4},      {"nazov_cd", "THREE", true, 3},
        {kNAZOV_CD, "two", false, 1},  {kNAZOV_CD, "TW", false, 1},   {kIN_DATE_1, "5.3.2003", true, 1},
        {kPOZNAMKA, "again", true, 4}, {kPORADIE, "99", false, 1},
    };
    for (const auto& c : cases) {
        m_query.First();
        EXPECT_EQ(m_query.Locate(c.column, c.value), c.found) << c.column << "=" << c.value;
        EXPECT_EQ(m_query.Position(), c.position) << c.column << "=" << c.value;
    }
}

// Unknown columns throw a Failure naming table and column. A failed SetText starts no edit, and
// HasColumn matches names in any case.
TEST_F(ResultSetTest, AColumnThatDoesNotExistThrowsNamingTableAndColumn) {
    try {
        m_query.GetText("NOPE");
        FAIL() << "no failure";
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(), "main.dbf: column NOPE does not exist");
    }
    EXPECT_THROW(m_query.SetText("nope", "x"), Failure);
    EXPECT_THROW(m_query.GetMemoLines("NOPE"), Failure);
    EXPECT_EQ(m_query.State(), ResultSetState::Browse);  // a failed write starts no edit
    EXPECT_FALSE(m_query.HasColumn("NOPE"));
    EXPECT_TRUE(m_query.HasColumn("poradie"));
}

// GetTextAt takes a 0-based row and a column index. Booleans show as "False"/"True", dates as
// day.month.year, empty dates and POZIC as "". The memo column shows "(MEMO)" for record 1, which
// has a file list, and "(memo)" for THREE, whose memo is empty. Row 3 and column 11 are out of
// range, and the cursor stays at 2.
TEST_F(ResultSetTest, GetTextAtShowsGridTextWithoutMovingOrReadingMemos) {
    m_query.MoveTo(1);
    m_query.SetDate(kD_POZIC, {2010, 11, 9});
    m_query.Post();
    m_query.MoveTo(2);
    const auto& columns = m_query.Columns();
    auto at = [&](int row, const char* column) { return m_query.GetTextAt(row, m_query.ColumnIndex(column)); };
    ASSERT_EQ(columns.size(), 11u);
    EXPECT_EQ(at(0, kPORADIE), "1");
    EXPECT_EQ(at(2, kNAZOV_CD), "THREE");
    EXPECT_EQ(at(0, kCONT_MP3), "False");
    EXPECT_EQ(at(0, kIN_DATE_1), "5.3.2003");
    EXPECT_EQ(at(0, kD_POZIC), "9.11.2010");
    EXPECT_EQ(at(1, kD_POZIC), "");
    EXPECT_EQ(at(0, kSUBORY), "(MEMO)");
    EXPECT_EQ(at(2, kSUBORY), "(memo)");
    EXPECT_EQ(at(0, kPOZIC), "");
    EXPECT_EQ(m_query.Position(), 2);
    EXPECT_THROW(m_query.GetTextAt(3, 0), Failure);
    EXPECT_THROW(m_query.GetTextAt(0, 11), Failure);

    // The row being changed shows its new value.
    m_query.SetBool(kCONT_MP3, true);
    // The row being edited shows its pending value. Other rows show what is stored.
    EXPECT_EQ(at(1, kCONT_MP3), "True");
    EXPECT_EQ(at(0, kCONT_MP3), "False");
}

// main.dbt is cut to 512 bytes after the open. Reading every cell, Next and Locate on a text
// column still work, so none of them reads the memo file. Only GetMemoLines runs into the cut file
// and throws.
TEST_F(ResultSetTest, OpeningAndShowingRowsReadNoMemo) {
    // The memo file loses its blocks after the open: only asking for a memo
    // may notice.
    ResultSet query;
    OpenCatalogue(query, m_dir.Path());
    std::filesystem::resize_file(m_dir.Path() / "main.dbt", 512);
    for (int row = 0; row < query.RecordCount(); ++row)
        for (int column = 0; column < static_cast<int>(query.Columns().size()); ++column)
            query.GetTextAt(row, column);
    query.Next();
    query.Locate(kNAZOV_CD, "THREE");
    EXPECT_EQ(query.GetText(kNAZOV_CD), "THREE");
    query.MoveTo(1);
    EXPECT_THROW(query.GetMemoLines(kSUBORY), Failure);
}

// Appends each observer call's name to events, in the order the set makes the calls.
class Recorder : public ResultSetObserver {
public:
    void ControlsSuspended() override { events.push_back("suspend"); }
    void ControlsResumed() override { events.push_back("resume"); }
    void CurrentChanged() override { events.push_back("current"); }
    void RowsChanged() override { events.push_back("rows"); }
    Strings events;
};

// A move gives one "current". Nested DisableControls gives one "suspend", and only the outer
// EnableControls gives "resume" followed by a single "current" for all the moves made meanwhile.
// Delete gives "rows" then "current", and Close plus Open gives "rows", "rows", "current". After
// RemoveObserver nothing arrives.
TEST_F(ResultSetTest, ObserversAreToldAndSuspendedControlsHearOnceAfterResume) {
    Recorder recorder;
    m_query.AddObserver(&recorder);

    m_query.Next();
    EXPECT_EQ(recorder.events, (Strings{"current"}));

    recorder.events.clear();
    m_query.DisableControls();
    m_query.DisableControls();  // nested: one suspend, one resume
    EXPECT_TRUE(m_query.ControlsDisabled());
    for (m_query.First(); !m_query.Eof(); m_query.Next()) {
    }
    m_query.EnableControls();
    EXPECT_TRUE(m_query.ControlsDisabled());
    m_query.EnableControls();
    EXPECT_FALSE(m_query.ControlsDisabled());
    EXPECT_EQ(recorder.events, (Strings{"suspend", "resume", "current"}));

    recorder.events.clear();
    m_query.Delete();
    EXPECT_EQ(recorder.events, (Strings{"rows", "current"}));

    recorder.events.clear();
    m_query.Close();
    m_query.Open();
    EXPECT_EQ(recorder.events, (Strings{"rows", "rows", "current"}));

    m_query.RemoveObserver(&recorder);
    recorder.events.clear();
    m_query.Next();
    EXPECT_TRUE(recorder.events.empty());
}

// Before Open, reads and Insert throw. Opening a folder without main.dbf throws a Failure naming
// the file and leaves the set closed, with count and position 0.
TEST(ResultSet, ClosedSetAndMissingTableFailClearly) {
    TempDir dir;
    ResultSet query;
    query.SetDatabaseDir(dir.Path());
    query.SetSql(kCatalogueSql);
    EXPECT_FALSE(query.IsOpen());
    EXPECT_THROW(query.GetText(kNAZOV_CD), Failure);
    EXPECT_THROW(query.Insert(), Failure);
    try {
        query.Open();
        FAIL() << "opened a missing table";
    } catch (const Failure& e) {
        EXPECT_NE(std::string(e.what()).find("main.dbf"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(query.IsOpen());
    EXPECT_EQ(query.RecordCount(), 0);
    EXPECT_EQ(query.Position(), 0);
}

// 20000 records are built in memory and written as one file, then read in scattered orders. The
// reads include 255 and 256 side by side and 19999 twice.
TEST(ResultSet, ScrollingALargeCatalogueReadsTheRowsAsked) {
    // Many records cross the cache's block and eviction limits; every row
    // still shows its own values, in any order of access.
    TempDir dir;
    CreateCatalogue(dir.Path());
    // The records go into the file in one write (appending them one by one
    // would fsync each): dBASE header count at offset 4, header length at 8,
    // records after the header, then the 0x1A end-of-file mark.
    {
        // The table is opened only so that NewRecord gives records with the file's layout. It is
        // reset before the file is rewritten.
        auto table = dbase::DbfTable::Open(dir.Path() / "main.dbf", dbase::OpenMode::Shared);
        std::string bytes = ReadFileBytes(dir.Path() / "main.dbf");
        // The header length is the little-endian 16-bit value at offsets 8 and 9. Cutting to it
        // drops any records and the end mark already there.
        const size_t headerLength = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
        bytes.resize(headerLength);
        for (int i = 1; i <= 20000; ++i) {
            dbase::DbfRecord record = table->NewRecord();
            record.SetInteger(0, i);
            record.SetText(1, "DISC" + std::to_string(i));
            bytes += record.Bytes();
        }
        bytes += '\x1A';
        const uint32_t count = 20000;
        // Stores the count 20000 little-endian at offsets 4 to 7.
        for (int b = 0; b < 4; ++b) bytes[4 + b] = static_cast<char>(count >> (8 * b));
        table.reset();
        WriteFileBytes(dir.Path() / "main.dbf", bytes);
    }
    ResultSet query;
    OpenCatalogue(query, dir.Path());
    ASSERT_EQ(query.RecordCount(), 20000);
    for (int row : {19999, 0, 256, 255, 17000, 5, 19999, 12345})
        EXPECT_EQ(query.GetTextAt(row, 1), "DISC" + std::to_string(row + 1));
    for (int row = 0; row < 20000; row += 97) EXPECT_EQ(query.GetTextAt(row, 0), std::to_string(row + 1));
    // MoveTo is 1-based, so 20000 is grid row 19999. After the Post, the grid shows "LAST", so a
    // row read earlier is not served stale.
    query.MoveTo(20000);
    query.SetText(kNAZOV_CD, "LAST");
    query.Post();
    EXPECT_EQ(query.GetTextAt(19999, 1), "LAST");
}

}  // namespace
