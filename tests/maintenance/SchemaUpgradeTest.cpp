// The four schema upgrades in the core: the columns of each level, the
// level-3 conversion, the backups and the working copy, the "already done"
// test, a table held by another program, and kills and failures at every
// step.
#include <gtest/gtest.h>
#include "TableChangesFixture.h"
#include "dbase/DbfIo.h"
#include "maintenance/SchemaUpgrade.h"
#include "shared/Failure.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Records the board's texts and waits.
class RecordingBoard : public UpgradeBoard {
public:
    // Each call is appended to one list, so a test checks texts, delays, show and hide in their
    // order with a single compare.
    void ShowBoard() override { events.push_back("show"); }
    void SetBoardText(const std::string& utf8) override { events.push_back(utf8); }
    void Delay(int ms) override { events.push_back("delay " + std::to_string(ms)); }
    void HideBoard() override { events.push_back("hide"); }
    Strings events;
};

// Opens the table shared and lists its field names in table order.
Strings ColumnNames(const std::filesystem::path& dbf) {
    Strings names;
    const auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Shared);
    for (const auto& f : table->Fields()) names.push_back(f.name);
    return names;
}

// These are the level-0 columns; the out-of-order test appends MOV_FLAG straight after them.
const Strings kBase = {"PORADIE", "NAZOV_CD", "CONT_MP3", "SUBOROV_CD", "SUBORY", "POZNAMKA"};

// names is taken by value, so the caller's vector is left unchanged.
Strings Plus(Strings names, const Strings& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

TEST(SchemaUpgrade, EachLevelOnATableOfTheLevelBelowAppendsItsColumnsAndKeepsTheOldTableInTheBackups) {
    struct Case {
        int level;
        Strings added;
        std::vector<dbase::FieldDef> defs;
    };
    using dbase::FieldType;
    // Each level's added columns, with type, width and decimals. Level 2 adds two columns.
    const std::vector<Case> cases = {
        {1, {"IN_DATE_1"}, {{"IN_DATE_1", FieldType::Date, 8, 0}}},
        {2, {"POZIC", "D_POZIC"}, {{"POZIC", FieldType::Character, 64, 0}, {"D_POZIC", FieldType::Date, 8, 0}}},
        {3, {"MOV_FLAG"}, {{"MOV_FLAG", FieldType::Character, 16, 0}}},
        {4, {"INE_F"}, {{"INE_F", FieldType::Character, 64, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TempDir dir;
        // The table is built one level below the upgrade under test, with three records.
        MakeLevelCatalogue(dir.Path(), c.level - 1, {"film", "koncert", ""});
        const std::string oldDbf = ReadFileBytes(dir / "main.dbf");
        const std::string oldDbt = ReadFileBytes(dir / "main.dbt");
        const Strings oldNames = ColumnNames(dir / "main.dbf");
        const Snapshot before = TakeSnapshot(dir / "main.dbf");

        TableComponent table1;
        RecordingBoard board;
        // table1 is left inactive once the upgrade returns.
        EXPECT_EQ(UpgradeCatalogue(dir.Path(), c.level, table1, board), UpgradeOutcome::Upgraded);
        EXPECT_FALSE(table1.Active());

        EXPECT_EQ(ColumnNames(dir / "main.dbf"), Plus(oldNames, c.added));
        auto table = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);
        const auto& fields = table->Fields();
        // The new fields follow the old ones directly, from index oldNames.size() on.
        for (size_t i = 0; i < c.defs.size(); ++i) EXPECT_EQ(fields[oldNames.size() + i], c.defs[i]);
        // Every record kept with its values; the new columns empty (the
        // level-3 conversion aside).
        ASSERT_EQ(table->RecordCount(), 3u);
        EXPECT_EQ(LiveColumn(dir.Path(), kNAZOV_CD), (Strings{"DISC_1", "DISC_2", "DISC_3"}));
        EXPECT_EQ(LiveColumn(dir.Path(), kSUBORY)[1], "\\d2.txt,A---,1.1.2001,2\r\n");
        for (uint32_t r = 0; r < 3; ++r)
            EXPECT_EQ(table->Read(r).Bytes().substr(0, before.records[r].find('|')).substr(0, 1 + 8 + 254 + 1 + 10),
                      before.records[r].substr(0, 1 + 8 + 254 + 1 + 10));
        table.reset();
        // The backups hold the old files byte for byte, and the _main copy equals the upgraded
        // table.
        EXPECT_EQ(ReadFileBytes(dir / "main.dbf.bak"), oldDbf);
        EXPECT_EQ(ReadFileBytes(dir / "main.dbt.bak"), oldDbt);
        EXPECT_EQ(ReadFileBytes(dir / "_main.dbf"), ReadFileBytes(dir / "main.dbf"));
        EXPECT_EQ(ReadFileBytes(dir / "_main.dbt"), ReadFileBytes(dir / "main.dbt"));
        // Exactly six files remain, with no temporaries.
        EXPECT_EQ(Entries(dir.Path()),
                  (Strings{"_main.dbf", "_main.dbt", "main.dbf", "main.dbf.bak", "main.dbt", "main.dbt.bak"}));
        // The board sequence is the same at every level: backup progress at 0, 25, 50, 75 and 100
        // percent, with delays of 480 and 350 ms.
        EXPECT_EQ(board.events,
                  (Strings{"show", "Príprava pre konverziu databázy...", "delay 480",
                           "Zálohovanie databázy...  Hotovo: 0%", "Zálohovanie databázy...  Hotovo: 25%",
                           "Zálohovanie databázy...  Hotovo: 50%", "Zálohovanie databázy...  Hotovo: 75%",
                           "Zálohovanie databázy...  Hotovo: 100%", "delay 350", "Vkladanie stlpca...",
                           "Refresh databazy...", "hide"}));
    }
}

TEST(SchemaUpgrade, LevelThreeMarksDiscsWhoseNoteLacksFilmInLowerCase) {
    TempDir dir;
    // Only a note that holds lowercase "film" is left unmarked. "filmy" counts, "Film" and "FILM
    // 2003" do not, and an empty note is marked.
    const Strings notes = {"film", "koncert, film", "", "Film", "FILM 2003", "filmy", "koncert"};
    MakeLevelCatalogue(dir.Path(), 2, notes);
    TableComponent table1;
    RecordingBoard board;
    UpgradeCatalogue(dir.Path(), 3, table1, board);
    EXPECT_EQ(LiveColumn(dir.Path(), kMOV_FLAG), (Strings{"", "", "XX_NM", "XX_NM", "XX_NM", "", "XX_NM"}));
    EXPECT_EQ(LiveColumn(dir.Path(), kPOZNAMKA), notes);
}

TEST(SchemaUpgrade, AnUpgradeAlreadyDoneWritesNoFileNotEvenTheBackups) {
    TempDir dir;
    // A level-4 table is given each level from 1 to 4. Each must report AlreadyDone with no board
    // event and no backup.
    MakeLevelCatalogue(dir.Path(), 4, {"a"});
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        const std::string dbf = ReadFileBytes(dir / "main.dbf");
        TableComponent table1;
        RecordingBoard board;
        EXPECT_EQ(UpgradeCatalogue(dir.Path(), level, table1, board), UpgradeOutcome::AlreadyDone);
        EXPECT_TRUE(board.events.empty());
        EXPECT_EQ(ReadFileBytes(dir / "main.dbf"), dbf);
        EXPECT_EQ(Entries(dir.Path()), (Strings{"main.dbf", "main.dbt"}));
    }
    EXPECT_EQ(AlreadyUpgradedText(3), "DB: Databáza už je updatovaná na režim 3");
}

// Nothing checks that the lower levels are there: an upgrade out of order
// appends after whatever exists. Running it again is recognised as done by
// the columns themselves, so the backups keep the table before the upgrade.
TEST(SchemaUpgrade, AnUpgradeOutOfOrderAppendsAfterWhatExistsAndIsNotRepeated) {
    TempDir dir;
    MakeLevelCatalogue(dir.Path(), 0, {"film", "x"});
    const std::string oldDbf = ReadFileBytes(dir / "main.dbf");
    TableComponent table1;
    RecordingBoard board;
    EXPECT_EQ(UpgradeCatalogue(dir.Path(), 3, table1, board), UpgradeOutcome::Upgraded);
    EXPECT_EQ(ColumnNames(dir / "main.dbf"), Plus(kBase, {"MOV_FLAG"}));
    EXPECT_EQ(LiveColumn(dir.Path(), kMOV_FLAG), (Strings{"", "XX_NM"}));
    ResultSet query;
    OpenCatalogue(query, dir.Path());
    // The level detection still reports 0 although MOV_FLAG exists.
    EXPECT_EQ(DetectSchemaLevel(query).Level(), 0);
    query.Close();

    EXPECT_EQ(UpgradeCatalogue(dir.Path(), 3, table1, board), UpgradeOutcome::AlreadyDone);
    // The repeat wrote no backup, so main.dbf.bak still holds the level-0 table.
    EXPECT_EQ(ReadFileBytes(dir / "main.dbf.bak"), oldDbf);

    // IN_DATE_1 is appended after MOV_FLAG, and the flags survive.
    EXPECT_EQ(UpgradeCatalogue(dir.Path(), 1, table1, board), UpgradeOutcome::Upgraded);
    EXPECT_EQ(ColumnNames(dir / "main.dbf"), Plus(kBase, {"MOV_FLAG", "IN_DATE_1"}));
    EXPECT_EQ(LiveColumn(dir.Path(), kMOV_FLAG), (Strings{"", "XX_NM"}));
}

TEST(SchemaUpgrade, ATableHeldByAnotherProgramIsNotUpgradedAndNoFileIsWritten) {
    TempDir dir;
    MakeLevelCatalogue(dir.Path(), 2, {"a"});
    const std::string dbf = ReadFileBytes(dir / "main.dbf");
    // This shared open is what makes the upgrade's exclusive open fail.
    auto other = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::Shared);
    TableComponent table1;
    RecordingBoard board;
    try {
        UpgradeCatalogue(dir.Path(), 3, table1, board);
        ADD_FAILURE() << "the upgrade went through";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), "main.dbf in " + dir.Path().string() +
                                             ": the table is open in another program, so it cannot be opened exclusively");
    }
    EXPECT_TRUE(board.events.empty());
    EXPECT_EQ(ReadFileBytes(dir / "main.dbf"), dbf);
    EXPECT_EQ(Entries(dir.Path()), (Strings{"main.dbf", "main.dbt"}));
}

// A working copy left by an interrupted upgrade, with a committed journal of
// its own, never comes back over the new copy.
TEST(SchemaUpgrade, LeftoversOfAnInterruptedUpgradeAreDropped) {
    TempDir dir;
    MakeLevelCatalogue(dir.Path(), 1, {"a", "b"});
    // These are stale working files, plus a switch journal that would move _main.dbf.new onto
    // _main.dbf.
    for (const char* name : {"_main.dbf.new", "_main.dbt.new", "_main.dbf.tmp", "main.dbf.bak.tmp"})
        WriteFileBytes(dir / name, "stale");
    WriteFileBytes(dir / "_main.dbf.switch", "mavora table switch\n_main.dbf.new\t_main.dbf\nend\n");
    TableComponent table1;
    RecordingBoard board;
    UpgradeCatalogue(dir.Path(), 2, table1, board);
    EXPECT_EQ(Entries(dir.Path()),
              (Strings{"_main.dbf", "_main.dbt", "main.dbf", "main.dbf.bak", "main.dbt", "main.dbt.bak"}));
    // The working copy has the upgraded columns, so the stale journal was not replayed over it.
    EXPECT_EQ(ColumnNames(dir / "_main.dbf"), ColumnNames(dir / "main.dbf"));
}

TEST(SchemaUpgrade, UnknownLevelsAreRefused) {
    TempDir dir;
    MakeLevelCatalogue(dir.Path(), 1, {"a"});
    TableComponent table1;
    RecordingBoard board;
    // Only levels 1 to 4 are known.
    for (int level : {0, 5}) EXPECT_THROW(UpgradeCatalogue(dir.Path(), level, table1, board), Failure);
}

class UpgradeCrash : public ::testing::TestWithParam<int> {};

// Killed, or failing, before each disk-changing step of an upgrade: the
// catalogue opens as the old table or the upgraded one, with every record;
// once the upgraded table is there, the backups hold the old one. A failure
// leaves no temporary file behind.
TEST_P(UpgradeCrash, AKillOrAFailureAtAnyStepLeavesTheOldOrTheNewTable) {
    ScratchInMemory scratch;
    const int level = GetParam();
    TempDir pristine, expectedDir;
    // expectedDir is upgraded with no fault to give the snapshot a finished upgrade must match.
    MakeLevelCatalogue(pristine.Path(), level - 1, {"film", "koncert", ""});
    CopyCatalogue(pristine.Path(), expectedDir.Path());
    {
        TableComponent table1;
        UpgradeBoard quiet;
        UpgradeCatalogue(expectedDir.Path(), level, table1, quiet);
    }
    const Snapshot before = TakeSnapshot(pristine / "main.dbf");
    const Snapshot after = TakeSnapshot(expectedDir / "main.dbf");
    const std::string oldDbf = ReadFileBytes(pristine / "main.dbf");
    const std::string oldDbt = ReadFileBytes(pristine / "main.dbt");

    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "kill" : "failure");
        int sawOld = 0, sawNew = 0;
        // The fault moves one step later each round until a run finishes. The 400 cap stops the
        // loop if that never happens.
        for (int step = 0;; ++step) {
            ASSERT_LT(step, 400);
            TempDir dir;
            // Each step starts from a fresh copy of the old catalogue.
            CopyCatalogue(pristine.Path(), dir.Path());
            const StepOutcome outcome = RunWithFaultAtStep(step, kill, [&] {
                TableComponent table1;
                UpgradeBoard quiet;
                UpgradeCatalogue(dir.Path(), level, table1, quiet);
            });
            ASSERT_NE(outcome, StepOutcome::FailedOtherwise) << step;
            const bool finished = outcome == StepOutcome::Finished;
            const Snapshot now = TakeSnapshot(dir / "main.dbf");
            // The table must be exactly the old one or exactly the upgraded one, never a mixture.
            EXPECT_TRUE(now == before || now == after) << "step " << step;
            sawOld += now == before;
            sawNew += now == after;
            if (now == after) {
                EXPECT_EQ(ReadFileBytes(dir / "main.dbf.bak"), oldDbf) << "step " << step;
                EXPECT_EQ(ReadFileBytes(dir / "main.dbt.bak"), oldDbt) << "step " << step;
            }
            if (!kill) {
                // A failed upgrade (a full disk) takes its temporary copies
                // and the working copy's switch files away with it.
                for (const std::string& name : Entries(dir.Path()))
                    EXPECT_FALSE(name.ends_with(".tmp") || name.starts_with("_main.dbf.switch") ||
                                 (name.starts_with("_main.db") && name.ends_with(".new")))
                        << "step " << step << " left " << name;
            }
            // A finished run means the fault step lay past the last step, so the upgrade
            // completed.
            if (finished) {
                EXPECT_EQ(now, after);
                break;
            }
        }
        // More than three steps must have left the old table, so the faults reached several
        // disk-changing steps.
        EXPECT_GT(sawOld, 3);
        EXPECT_GT(sawNew, 0);
    }
}

// The parameter is the level to upgrade to, from 1 to 4.
INSTANTIATE_TEST_SUITE_P(Levels, UpgradeCrash, ::testing::Values(1, 2, 3, 4));

}  // namespace
