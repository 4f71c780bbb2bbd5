// The lent-media list built from the catalogue.
#include <gtest/gtest.h>

#include "LendingTestSupport.h"
#include "lending/LentList.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Records 2, 4 and 5 carry a lending date and count as lent, including record 4, whose borrower
// field is empty.
const std::vector<LendingDisc> kShelf = {
    {"Hudba", "", 3},
    {"ACTION 2003", "film", 1, "", "", "kolega,_práca", {2004, 3, 3}},
    {"Fotky", "", 2},
    {"Zálohy účtov", "", 5, "", "", "", {2010, 12, 24}},
    {"Mapy", "", 1, "", "", "susedia_z_bloku", {1999, 1, 31}},
};

class LentListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The catalogue is opened only after it is created, and the schema level is read only
        // after the discs are added.
        CreateCatalogue(m_dir.Path());
        OpenCatalogueIn(query, m_dir.Path());
        AddLendingDiscs(query, kShelf);
        flags = DetectSchemaLevel(query);
    }

    TempDir m_dir;
    ResultSet query;
    SchemaFlags flags;
};

TEST_F(LentListTest, HoldsTheLentDiscsInCatalogueOrderAndLeavesTheSelectionAlone) {
    // The cursor is left on record 3 and memo reads are trapped, so the test shows that the
    // rebuild neither reads memo fields nor moves the selection.
    query.MoveTo(3);
    TrapMemoReads(m_dir.Path());
    ASSERT_THROW(query.GetMemoText(kSUBORY), Failure) << "the memo trap does not work";

    RecordingProgress progress;
    // The stale entry must be replaced, not appended to.
    LentList list{{"stale", "1.1.2000", ""}};
    EXPECT_TRUE(RebuildLentList(query, flags, progress, list));

    // Names with diacritics are held in CP1250, and dates print without zero padding: {2004, 3, 3}
    // becomes "3.3.2004".
    const LentList expected = {
        {"ACTION 2003", "3.3.2004", Utf8ToCp1250("kolega,_práca")},
        {Utf8ToCp1250("Zálohy účtov"), "24.12.2010", ""},
        {"Mapy", "31.1.1999", "susedia_z_bloku"},
    };
    EXPECT_EQ(list, expected);
    EXPECT_EQ(query.Position(), 3);
    EXPECT_EQ(query.State(), ResultSetState::Browse);

    EXPECT_EQ(progress.begins, 1);
    EXPECT_EQ(progress.ends, 1);
    // The maximum is the record count of 5; all 5 records are searched and the 3 lent ones are
    // found.
    EXPECT_EQ(progress.maximum, 5);
    EXPECT_TRUE(progress.showSearched && progress.showFound);
    EXPECT_EQ(progress.searched, 5);
    EXPECT_EQ(progress.found, 3);
    EXPECT_FALSE(progress.stepOutsideWalk);
}

TEST_F(LentListTest, StopIsNotLookedAtAndAProgressThatCannotOpenChangesNothing) {
    RecordingProgress progress;
    progress.stopAfterSearched = 1;
    // Even with a stop request after one record and a progress that refuses to begin, all 5
    // records are walked, all 3 lent records are still collected and the progress is ended once.
    progress.beginResult = false;
    LentList list;
    EXPECT_TRUE(RebuildLentList(query, flags, progress, list));
    EXPECT_EQ(list.size(), 3U);
    EXPECT_EQ(progress.searched, 5);
    EXPECT_EQ(progress.ends, 1);
}

TEST_F(LentListTest, NothingLentGivesAnEmptyList) {
    query.MoveTo(2);
    query.SetDate(kD_POZIC, {});
    query.MoveTo(4);
    query.SetDate(kD_POZIC, {});
    query.MoveTo(5);
    query.SetDate(kD_POZIC, {});
    // Clearing the dates of the three lent records leaves none lent, so the rebuild returns false.
    query.Post();

    RecordingProgress progress;
    LentList list;
    EXPECT_FALSE(RebuildLentList(query, flags, progress, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(progress.searched, 5);
    EXPECT_EQ(progress.found, 0);
}

TEST(LentListColumns, ATableWithoutTheLendingColumnsHasNoLentDiscs) {
    TempDir dir;
    // A table with seven columns has no lending columns, so the stale list is cleared and the
    // progress is never begun.
    CreateCatalogueWithColumns(dir.Path(), 7);
    ResultSet query;
    OpenCatalogueIn(query, dir.Path());
    AddLendingDiscs(query, {{"A", ""}, {"B", ""}});
    RecordingProgress progress;
    LentList list{{"stale", "", ""}};
    EXPECT_FALSE(RebuildLentList(query, DetectSchemaLevel(query), progress, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(progress.begins, 0);
}

TEST_F(LentListTest, AFailureEndsTheRebuildWithTheListSoFarAndTheProgressClosed) {
    // A failure in the middle of the walk (here raised by the display after
    // the fourth record) keeps what was collected.
    struct FailingProgress : RecordingProgress {
        void StepProgress(int searchedDelta, int foundDelta) override {
            RecordingProgress::StepProgress(searchedDelta, foundDelta);
            // Lent records sit at positions 2, 4 and 5, so two of them are collected by the time
            // the fourth step throws.
            if (searched == 4) throw Failure("display gone");
        }
    } failing;
    LentList list;
    EXPECT_THROW(RebuildLentList(query, flags, failing, list), Failure);
    EXPECT_EQ(list.size(), 2U);
    EXPECT_EQ(failing.ends, 1);

    // The table file loses its records behind an open result set's back.
    ResultSet opened;
    OpenCatalogueIn(opened, m_dir.Path());
    const auto dbf = m_dir / "main.dbf";
    // The file shrinks while `opened` still has it open; the rebuild throws, clears the stale list
    // and still ends the progress.
    std::filesystem::resize_file(dbf, std::filesystem::file_size(dbf) - 5 * 524);
    RecordingProgress progress;
    list = {{"stale", "", ""}};
    EXPECT_THROW(RebuildLentList(opened, flags, progress, list), Failure);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(progress.ends, 1);
}

}  // namespace
