// Pack, delete and renumbering of the catalogue in the core: what they leave
// in the files, how they fail when another program holds the table, and that
// a renumbering writes the table in a few large writes, not once per record.
#include <gtest/gtest.h>
#include "TableChangesFixture.h"
#include "catalogue/CatalogueCheck.h"
#include "dbase/DbfIo.h"
#include "maintenance/CataloguePack.h"
#include "maintenance/Renumber.h"
#include "shared/Failure.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// The engine's text for a table another program holds open.
std::string HeldText(const TempDir& dir) {
    return "main.dbf in " + dir.Path().string() + ": the table is open in another program, so it cannot be opened exclusively";
}

// Counts the disk-changing steps of the engine by kind while alive.
class StepCounter {
public:
    StepCounter() {
        dbase::io::SetFaultHook([this](std::string_view step) { m_steps.emplace_back(step); });
    }
    ~StepCounter() { dbase::io::SetFaultHook(nullptr); }
    long Count(std::string_view step) const { return std::count(m_steps.begin(), m_steps.end(), std::string(step)); }

private:
    std::vector<std::string> m_steps;
};

TEST(CataloguePack, DeleteThenPackRemovesTheDiscAndKeepsTheGapUntilRenumbered) {
    struct Case {
        int position;
        bool renumber;
        Strings numbers;
        Strings names;
    };
    const std::vector<Case> cases = {
        {2, false, {"1", "3"}, {"DISC_1", "DISC_3"}},
        {2, true, {"1", "2"}, {"DISC_1", "DISC_3"}},
        {1, true, {"1", "2"}, {"DISC_2", "DISC_3"}},
        {3, false, {"1", "2"}, {"DISC_1", "DISC_2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        TempDir dir;
        MakeLevelCatalogue(dir.Path(), 4, {"a", "b", "c"});
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        query.MoveTo(c.position);
        TableComponent table1;
        DeleteCurrentRecord(table1, query);
        EXPECT_TRUE(table1.IsExclusive());
        PackCatalogue(table1, query);
        EXPECT_FALSE(table1.Active());
        ASSERT_TRUE(query.IsOpen());
        EXPECT_EQ(query.Sql(), kCatalogueSql);
        EXPECT_EQ(query.Position(), 1);
        if (c.renumber) {
            EXPECT_EQ(RenumberResultSet(query), 2);
        }
        query.Close();
        // Physically gone: the file holds two records, none marked deleted.
        auto table = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);
        EXPECT_EQ(table->RecordCount(), 2u);
        EXPECT_EQ(LiveColumn(dir.Path(), kPORADIE), c.numbers);
        EXPECT_EQ(LiveColumn(dir.Path(), kNAZOV_CD), c.names);
        EXPECT_EQ(Entries(dir.Path()), (Strings{"main.dbf", "main.dbt"}));
    }
}

TEST(CataloguePack, ATableHeldByAnotherProgramIsNeitherDeletedFromNorPacked) {
    TempDir dir;
    MakeLevelCatalogue(dir.Path(), 4, {"a", "b", "c"});
    {
        // A deleted record the pack would remove.
        auto table = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);
        dbase::DbfRecord r = table->Read(0);
        r.SetDeleted(true);
        table->Write(0, r);
    }
    const std::string dbf = ReadFileBytes(dir / "main.dbf");
    const std::string dbt = ReadFileBytes(dir / "main.dbt");
    // Open file description locks: a second open in this process counts as
    // another program.
    auto other = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);

    ResultSet query;
    OpenCatalogue(query, dir.Path());
    query.MoveTo(2);
    TableComponent table1;
    try {
        DeleteCurrentRecord(table1, query);
        ADD_FAILURE() << "the delete went through";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), HeldText(dir));
    }
    EXPECT_FALSE(table1.Active());
    try {
        PackCatalogue(table1, query);
        ADD_FAILURE() << "the pack went through";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), HeldText(dir));
    }
    EXPECT_FALSE(table1.Active());
    EXPECT_EQ(ReadFileBytes(dir / "main.dbf"), dbf);
    EXPECT_EQ(ReadFileBytes(dir / "main.dbt"), dbt);
    EXPECT_EQ(Entries(dir.Path()), (Strings{"main.dbf", "main.dbt"}));
}

TEST(CataloguePack, ADiscChangedByAnotherProgramMeanwhileIsNotDeleted) {
    TempDir dir;
    MakeLevelCatalogue(dir.Path(), 4, {"a", "b", "c"});
    ResultSet query;
    OpenCatalogue(query, dir.Path());
    query.MoveTo(2);
    (void)query.GetText(kNAZOV_CD);
    // Another program packs a deleted first record away: record 2 of the
    // file is now another disc.
    {
        auto table = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);
        dbase::DbfRecord r = table->Read(1);
        r.SetText(table->FieldIndex(kNAZOV_CD), "RENAMED ELSEWHERE");
        table->Write(1, r);
    }
    TableComponent table1;
    try {
        DeleteCurrentRecord(table1, query);
        ADD_FAILURE() << "the delete went through";
    } catch (const Failure& f) {
        EXPECT_NE(std::string(f.what()).find("changed or moved by another program"), std::string::npos) << f.what();
    }
    EXPECT_FALSE(table1.Active());
    EXPECT_EQ(LiveColumn(dir.Path(), kNAZOV_CD), (Strings{"DISC_1", "RENAMED ELSEWHERE", "DISC_3"}));
}

// A delete whose writing fails at any one step (a full disk: the pack's new
// files, the deletion mark's fsync): the disc stays in place, not marked
// deleted, and the failure says that nothing was deleted. Only a failure
// after the pack's commit point leaves the disc gone, and that failure says
// so instead of looking like a plain one.
TEST(CataloguePack, ADeleteThatFailsToWriteLeavesTheDiscInPlaceAndSaysSo) {
    ScratchInMemory scratch;
    TempDir pristine;
    MakeLevelCatalogue(pristine.Path(), 4, {"a", "b", "c", "d"});
    const Strings all = {"DISC_1", "DISC_2", "DISC_3", "DISC_4"};
    const Strings without = {"DISC_1", "DISC_3", "DISC_4"};
    int kept = 0;
    for (int step = 0;; ++step) {
        ASSERT_LT(step, 200);
        SCOPED_TRACE("failure at step " + std::to_string(step));
        TempDir dir;
        CopyCatalogue(pristine.Path(), dir.Path());
        std::string failure;
        bool leftDeleted = false;
        {
            ResultSet query;
            OpenCatalogue(query, dir.Path());
            query.MoveTo(2);
            TableComponent table1;
            int count = 0;
            dbase::io::SetFaultHook([&](std::string_view what) {
                if (count++ == step) throw Failure("injected failure at " + std::string(what));
            });
            try {
                DeleteDisc(table1, query);
            } catch (const DiscLeftDeleted& f) {
                failure = f.what();
                leftDeleted = true;
            } catch (const Failure& f) {
                failure = f.what();
            }
            dbase::io::SetFaultHook(nullptr);
        }
        const Strings names = LiveColumn(dir.Path(), kNAZOV_CD);
        const uint32_t records = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared)->RecordCount();
        EXPECT_EQ(Entries(dir.Path()), (Strings{"main.dbf", "main.dbt"}));
        if (failure.empty()) {
            EXPECT_EQ(names, without);
            EXPECT_EQ(records, 3u);
            break;
        }
        EXPECT_EQ(failure.rfind("injected failure at ", 0), 0u) << failure;
        if (!leftDeleted) {
            EXPECT_TRUE(failure.ends_with("; nothing was deleted")) << failure;
            EXPECT_EQ(names, all);
            EXPECT_EQ(records, 4u) << "and none of them marked deleted";
            ++kept;
        } else {
            EXPECT_TRUE(failure.ends_with("; disc 2 was deleted and the table packed; the pack is finished when the "
                                          "catalogue is next opened") ||
                        failure.ends_with("; disc 2 was deleted and the table packed"))
                << failure;
            EXPECT_EQ(names, without);
            EXPECT_EQ(records, 3u);
        }
    }
    EXPECT_GT(kept, 5);
}

TEST(Renumber, NumbersTheRowsOfTheSetInOrderInOneSwitch) {
    TempDir dir;
    MakeLevelCatalogue(dir.Path(), 4, {"a", "b", "c", "d", "e", "f"});
    {
        // Numbers with gaps and repeats; the fourth disc is deleted and so
        // not in the result set: it keeps its number.
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        const int numbers[] = {7, 7, 2, 40, 9, 1};
        for (int i = 0; i < 6; ++i) {
            query.MoveTo(i + 1);
            query.SetInteger(kPORADIE, numbers[i]);
            query.Post();
        }
        auto table = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);
        dbase::DbfRecord r = table->Read(3);
        r.SetDeleted(true);
        table->Write(3, r);
    }
    ResultSet query;
    OpenCatalogue(query, dir.Path());
    query.MoveTo(4);  // DISC_5
    const int before = query.Position();
    int renumbered = 0;
    {
        StepCounter steps;
        renumbered = RenumberResultSet(query);
        // The new table and the switch's journal are synced; the records go
        // in one write, then the end marker, the header and the journal.
        EXPECT_EQ(steps.Count("fsync"), 2);
        EXPECT_EQ(steps.Count("write"), 4);
        EXPECT_EQ(steps.Count("rename"), 2);
    }
    EXPECT_EQ(renumbered, 5);
    EXPECT_EQ(query.Position(), before);
    EXPECT_EQ(query.GetText(kNAZOV_CD), "DISC_5");
    EXPECT_FALSE(query.ControlsDisabled());
    EXPECT_EQ(query.State(), ResultSetState::Browse);
    EXPECT_EQ(LiveColumn(dir.Path(), kPORADIE), (Strings{"1", "2", "3", "4", "5"}));
    auto table = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);
    EXPECT_EQ(table->Read(3).GetInteger(0), 40);
    EXPECT_EQ(Entries(dir.Path()), (Strings{"main.dbf", "main.dbt"}));
}

TEST(Renumber, ASetNumberedAlreadyOrEmptyIsNotWritten) {
    for (const Strings& notes : {Strings{}, Strings{"a", "b", "c"}}) {
        SCOPED_TRACE(notes.size());
        TempDir dir;
        MakeLevelCatalogue(dir.Path(), 4, notes);
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        const std::string dbf = ReadFileBytes(dir / "main.dbf");
        StepCounter steps;
        EXPECT_EQ(RenumberResultSet(query), int(notes.size()));
        EXPECT_EQ(steps.Count("create") + steps.Count("write"), 0);
        EXPECT_FALSE(query.ControlsDisabled());
        EXPECT_EQ(ReadFileBytes(dir / "main.dbf"), dbf);
    }
}

// Another program holding the table keeps the renumbering from its exclusive
// switch: it fails with every number as it was, and the set is open again.
TEST(Renumber, ATableHeldByAnotherProgramIsNotRenumbered) {
    TempDir dir;
    MakeLevelCatalogue(dir.Path(), 4, {"a", "b", "c"});
    {
        auto table = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);
        dbase::DbfRecord r = table->Read(0);
        r.SetInteger(0, 9);
        table->Write(0, r);
    }
    const std::string dbf = ReadFileBytes(dir / "main.dbf");
    auto other = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);
    ResultSet query;
    OpenCatalogue(query, dir.Path());
    query.MoveTo(2);
    try {
        RenumberResultSet(query);
        ADD_FAILURE() << "the renumbering went through";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), HeldText(dir));
    }
    EXPECT_TRUE(query.IsOpen());
    EXPECT_EQ(query.Position(), 2);
    EXPECT_FALSE(query.ControlsDisabled());
    EXPECT_EQ(ReadFileBytes(dir / "main.dbf"), dbf);
}

TEST(Renumber, AFailureMidwayKeepsEveryOldNumberAndResumesTheControls) {
    TempDir dir;
    MakeLevelCatalogue(dir.Path(), 4, {"a", "b", "c", "d"});
    {
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        for (int i = 1; i <= 4; ++i) {
            query.MoveTo(i);
            query.SetInteger(kPORADIE, 10 + i);
            query.Post();
        }
    }
    ResultSet query;
    OpenCatalogue(query, dir.Path());
    query.MoveTo(3);
    int writes = 0;
    dbase::io::SetFaultHook([&](std::string_view step) {
        if (step == "write" && ++writes == 3) throw Failure("main.dbf: writing failed: No space left on device");
    });
    EXPECT_THROW(RenumberResultSet(query), Failure);
    dbase::io::SetFaultHook(nullptr);
    EXPECT_FALSE(query.ControlsDisabled());
    ASSERT_TRUE(query.IsOpen());
    EXPECT_EQ(query.GetInteger(kPORADIE), 13);
    EXPECT_EQ(LiveColumn(dir.Path(), kPORADIE), (Strings{"11", "12", "13", "14"}));
    EXPECT_EQ(Entries(dir.Path()), (Strings{"main.dbf", "main.dbt"}));
}

// A kill or a failure at any step of a renumbering leaves every record with
// its old number or every record with its new one, and a catalogue that
// checks clean.
TEST(Renumber, AKillOrAFailureAtAnyStepLeavesAllOldOrAllNewNumbers) {
    ScratchInMemory scratch;
    TempDir pristine;
    MakeLevelCatalogue(pristine.Path(), 4, {"a", "b", "c", "d", "e"});
    {
        ResultSet query;
        OpenCatalogue(query, pristine.Path());
        for (int i = 1; i <= 5; ++i) {
            query.MoveTo(i);
            query.SetInteger(kPORADIE, 100 - i);
            query.Post();
        }
    }
    const Strings oldNumbers = {"99", "98", "97", "96", "95"};
    const Strings newNumbers = {"1", "2", "3", "4", "5"};
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "kill" : "failure");
        int sawOld = 0, sawNew = 0;
        for (int step = 0;; ++step) {
            ASSERT_LT(step, 100);
            TempDir dir;
            CopyCatalogue(pristine.Path(), dir.Path());
            const StepOutcome outcome = RunWithFaultAtStep(step, kill, [&] {
                ResultSet query;
                OpenCatalogue(query, dir.Path());
                RenumberResultSet(query);
            });
            ASSERT_NE(outcome, StepOutcome::FailedOtherwise) << step;
            const Strings numbers = LiveColumn(dir.Path(), kPORADIE);
            EXPECT_TRUE(numbers == oldNumbers || numbers == newNumbers) << "step " << step;
            sawOld += numbers == oldNumbers;
            sawNew += numbers == newNumbers;
            EXPECT_EQ(LiveColumn(dir.Path(), kNAZOV_CD), (Strings{"DISC_1", "DISC_2", "DISC_3", "DISC_4", "DISC_5"}));
            EXPECT_EQ(CheckCatalogue(dir.Path()), Strings{}) << "step " << step;
            EXPECT_EQ(Entries(dir.Path()), (Strings{"main.dbf", "main.dbt"})) << "step " << step;
            if (outcome == StepOutcome::Finished) {
                EXPECT_EQ(numbers, newNumbers);
                break;
            }
        }
        EXPECT_GT(sawOld, 1);
        EXPECT_GT(sawNew, 0);
    }
}

// Delete with pack, killed or failing at each step: afterwards the
// catalogue opens and holds every other disc; the deleted one is there or
// gone, and nothing else lies beside the pair.
TEST(CataloguePack, AKillOrAFailureAtAnyStepOfDeleteWithPackLosesNothing) {
    ScratchInMemory scratch;
    TempDir pristine;
    MakeLevelCatalogue(pristine.Path(), 4, {"a", "b", "c", "d"});
    const Strings all = {"DISC_1", "DISC_2", "DISC_3", "DISC_4"};
    const Strings without = {"DISC_1", "DISC_3", "DISC_4"};
    const auto deleteSecond = [](const std::filesystem::path& dir) {
        ResultSet query;
        OpenCatalogue(query, dir);
        query.MoveTo(2);
        TableComponent table1;
        DeleteCurrentRecord(table1, query);
        PackCatalogue(table1, query);
    };
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "kill" : "failure");
        int sawOld = 0, sawNew = 0;
        for (int step = 0;; ++step) {
            ASSERT_LT(step, 200);
            TempDir dir;
            CopyCatalogue(pristine.Path(), dir.Path());
            const StepOutcome outcome = RunWithFaultAtStep(step, kill, [&] { deleteSecond(dir.Path()); });
            ASSERT_NE(outcome, StepOutcome::FailedOtherwise) << step;
            const bool finished = outcome == StepOutcome::Finished;
            const Strings names = LiveColumn(dir.Path(), kNAZOV_CD);
            EXPECT_TRUE(names == all || names == without) << "step " << step;
            sawOld += names == all;
            sawNew += names == without;
            EXPECT_EQ(Entries(dir.Path()), (Strings{"main.dbf", "main.dbt"})) << "step " << step;
            if (finished) {
                EXPECT_EQ(names, without);
                EXPECT_EQ(dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared)->RecordCount(), 3u);
                break;
            }
        }
        EXPECT_GT(sawOld, 0);
        EXPECT_GT(sawNew, 0);
    }
}

}  // namespace
