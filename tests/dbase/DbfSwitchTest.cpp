// Pack and AddColumn, and what a crash or a failure at any step of them (and
// of an append or an edit) leaves behind: the old table or the new one,
// complete.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "DbfFixtures.h"
#include "dbase/DbfFormat.h"
#include "dbase/DbfIo.h"

using namespace mavora;
using namespace mavora::dbase;
using namespace mavora::testing;

namespace {

// A table's content independent of where its memos lie: the columns, and per
// record its bytes with memo pointers blanked plus the memo texts.
struct Snapshot {
    std::vector<FieldDef> fields;
    std::vector<std::string> records;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot Take(DbfTable& table) {
    Snapshot s;
    s.fields = table.Fields();
    const uint32_t n = table.RecordCount();
    for (const DbfRecord& r : table.ReadRange(0, n)) {
        std::string bytes = r.Bytes();
        for (size_t f = 0; f < s.fields.size(); ++f) {
            if (s.fields[f].type != FieldType::Memo) continue;
            bytes += '|';
            bytes += table.ReadMemo(r.GetMemoBlock(int(f)));
        }
        int offset = 1;
        for (const FieldDef& f : s.fields) {
            if (f.type == FieldType::Memo) bytes.replace(size_t(offset), 10, 10, '#');
            offset += f.length;
        }
        s.records.push_back(bytes);
    }
    return s;
}

Snapshot TakeFile(const std::filesystem::path& dbf) {
    auto table = DbfTable::Open(dbf, OpenMode::Shared);
    return Take(*table);
}

const FieldDef kAdded{"ZANER", FieldType::Character, 40, 0};

// Six discs, the second and fifth deleted.
void MakeTableWithDeletions(const TempDir& dir) {
    MakeCatalogue(dir, 6);
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    for (uint32_t r : {1u, 4u}) {
        DbfRecord rec = table->Read(r);
        rec.SetDeleted(true);
        table->Write(r, rec);
    }
}

void CopyPair(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const char* name : {"main.dbf", "main.dbt"})
        std::filesystem::copy_file(from / name, to / name, std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> Entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DbfSwitch, PackRemovesDeletedRecordsAndCompactsTheMemo) {
    TempDir dir;
    MakeTableWithDeletions(dir);
    {
        // Edited memos leave dead blocks behind; the pack drops them too.
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        DbfRecord r = table->Read(0);
        r.SetMemo(4, "novy zoznam\r\n");
        table->Write(0, r);
    }
    const uintmax_t memoBefore = std::filesystem::file_size(dir / "main.dbt");
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Exclusive);
    table->Pack();
    std::vector<Disc> expected = {SampleDisc(1), SampleDisc(3), SampleDisc(4), SampleDisc(6)};
    expected[0].files = "novy zoznam\r\n";
    EXPECT_EQ(ReadAllDiscs(*table), expected);
    EXPECT_EQ(table->VersionByte(), 0x83);
    table.reset();

    table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    EXPECT_EQ(ReadAllDiscs(*table), expected);
    // Header block plus the blocks of the four remaining memos, nothing else.
    uintmax_t blocks = 1;
    for (const Disc& d : expected) blocks += (d.files.size() + 2 + 511) / 512;
    EXPECT_LT(std::filesystem::file_size(dir / "main.dbt"), memoBefore);
    EXPECT_EQ(std::filesystem::file_size(dir / "main.dbt"), blocks * 512);
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"main.dbf", "main.dbt"}));
}

// Memos whose length ends just before, on and just after a block edge (the
// end marker of dBASE III+ or the block header of dBASE IV tips them over),
// every other one deleted: the pack keeps each live memo byte for byte, lays
// them end to end and leaves the next-free number at the end of the file.
TEST(DbfSwitch, PackKeepsMemosOfEveryLengthAroundBlockEdges) {
    const struct {
        bool dbase4;
        uint32_t blockSize;
    } kinds[] = {{false, 512}, {true, 64}, {true, 512}};
    for (const auto& kind : kinds) {
        const uint32_t bs = kind.blockSize;
        const uint32_t overhead = kind.dbase4 ? 8 : 2;
        std::vector<size_t> lengths = {0, 1, bs - overhead - 1, bs - overhead, bs - overhead + 1, bs, 3 * bs + 5};
        TempDir dir;
        DbfTable::Create(dir / "main.dbf", CatalogueFields());
        if (kind.dbase4) {
            std::string dbf = ReadBytes(dir / "main.dbf");
            dbf[0] = char(0x8B);
            WriteBytes(dir / "main.dbf", dbf);
            std::string dbt(std::max(512u, bs), '\0');
            format::PutLe32(dbt.data(), (512 + bs - 1) / bs);
            format::PutLe16(dbt.data() + 20, uint16_t(bs));
            WriteBytes(dir / "main.dbt", dbt);
        }
        std::vector<Disc> kept;
        {
            auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
            for (size_t i = 0; i < 2 * lengths.size(); ++i) {
                Disc d = SampleDisc(int(i) + 1);
                d.files.clear();
                for (size_t k = 0; k < lengths[i / 2]; ++k) d.files += char('a' + (k + i) % 26);
                d.deleted = i % 2 == 1;
                AppendDisc(*table, d);
                if (!d.deleted) kept.push_back(d);
            }
        }
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Exclusive);
        table->Pack();
        table.reset();
        table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        EXPECT_EQ(ReadAllDiscs(*table), kept) << bs;
        uint64_t blocks = (512 + bs - 1) / bs;
        for (const Disc& d : kept)
            if (!d.files.empty()) blocks += (d.files.size() + overhead + bs - 1) / bs;
        const std::string memo = ReadBytes(dir / "main.dbt");
        EXPECT_EQ(memo.size(), blocks * bs) << bs;
        EXPECT_EQ(format::GetLe32(memo.data()), blocks) << bs;
        EXPECT_EQ(table->VersionByte(), kind.dbase4 ? 0x8B : 0x83);
        EXPECT_EQ(table->MemoBlockSize(), bs);
    }
}

TEST(DbfSwitch, AddColumnKeepsEveryRecordAndAppendsAnEmptyColumn) {
    TempDir dir;
    MakeTableWithDeletions(dir);
    std::vector<std::string> before;
    {
        auto shared = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        for (const DbfRecord& r : shared->ReadRange(0, 6)) before.push_back(r.Bytes());
    }
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Exclusive);
    table->AddColumn({"d_kontrola", FieldType::Date, 8, 0});
    table->AddColumn(kAdded);
    ASSERT_EQ(table->Fields().size(), 13u);
    EXPECT_EQ(table->Fields()[11], (FieldDef{"D_KONTROLA", FieldType::Date, 8, 0}));
    EXPECT_EQ(table->Fields()[12], kAdded);
    ASSERT_EQ(table->RecordCount(), 6u);
    for (uint32_t r = 0; r < 6; ++r) {
        const DbfRecord rec = table->Read(r);
        EXPECT_EQ(rec.GetText(12), "");
        EXPECT_TRUE(rec.GetDate(11).IsEmpty());
        EXPECT_EQ(rec.IsDeleted(), r == 1 || r == 4);
        EXPECT_EQ(rec.Bytes().substr(0, 510), before[r]);  // memo pointers too: the memo file is kept as it is
    }
    const Disc third = ReadDisc(*table, 2);
    EXPECT_EQ(third, SampleDisc(3));
    DbfRecord r = table->Read(2);
    r.SetText(12, "Jano");
    table->Write(2, r);
    EXPECT_EQ(table->Read(2).GetText(12), "Jano");
    EXPECT_FAILURE(table->AddColumn(kAdded), "main.dbf in DIR: the column ZANER already exists");
    EXPECT_FAILURE(table->AddColumn({"X", FieldType::Numeric, 30, 0}),
                   "main.dbf in DIR: the column X: a numeric column must be 1 to 20 bytes wide, not 30");
    table.reset();
    auto shared = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    EXPECT_FAILURE(shared->AddColumn(kAdded), "main.dbf in DIR: the table must be opened exclusively to add a column");
    EXPECT_FAILURE(shared->Pack(), "main.dbf in DIR: the table must be opened exclusively to be packed");
}

// A dBASE III table without memo file (version 0x03), as other programs
// write them: a memo column added to it brings a memo file and 0x83.
TEST(DbfSwitch, AddingAMemoColumnToATableWithoutMemoFileCreatesOne) {
    TempDir dir;
    DbfTable::Create(dir / "plain.dbf", {{"MENO", FieldType::Character, 10, 0}});
    {
        auto table = DbfTable::Open(dir / "plain.dbf", OpenMode::Shared);
        for (const char* name : {"Jano", "Fero", "Mi\x9Eo"}) {
            DbfRecord r = table->NewRecord();
            r.SetText(0, name);
            table->Append(r);
        }
    }
    std::filesystem::remove(dir / "plain.dbt");
    std::string dbf = ReadBytes(dir / "plain.dbf");
    dbf[0] = 0x03;
    WriteBytes(dir / "plain.dbf", dbf);
    {
        auto table = DbfTable::Open(dir / "plain.dbf", OpenMode::Exclusive);
        EXPECT_TRUE(table->MemoPath().empty());
        table->Pack();
        table->AddColumn({"POZNAMKY", FieldType::Memo, 10, 0});
        EXPECT_EQ(table->VersionByte(), 0x83);
        EXPECT_EQ(table->MemoPath().filename(), "plain.dbt");
        DbfRecord r = table->Read(2);
        r.SetMemo(1, "prv\xFD\r\ndruh\xFD\r\n");
        table->Write(2, r);
    }
    auto table = DbfTable::Open(dir / "plain.dbf", OpenMode::Shared);
    ASSERT_EQ(table->RecordCount(), 3u);
    EXPECT_EQ(table->Read(2).GetText(0), "Mi\x9Eo");
    EXPECT_EQ(table->ReadMemo(table->Read(2).GetMemoBlock(1)), "prv\xFD\r\ndruh\xFD\r\n");
    EXPECT_EQ(table->Read(0).GetMemoBlock(1), 0u);
}

enum class Op { Pack, AddColumn, Append, Edit };

std::unique_ptr<DbfTable> OpenFor(Op op, const std::filesystem::path& dbf) {
    const bool shared = op == Op::Append || op == Op::Edit;
    return DbfTable::Open(dbf, shared ? OpenMode::Shared : OpenMode::Exclusive);
}

void Apply(Op op, DbfTable& table) {
    switch (op) {
        case Op::Pack: table.Pack(); break;
        case Op::AddColumn: table.AddColumn(kAdded); break;
        case Op::Append: AppendDisc(table, SampleDisc(9)); break;
        case Op::Edit: {
            DbfRecord r = table.Read(2);
            r.SetText(1, "NOVY NAZOV");
            r.SetMemo(4, "\\novy\\zoznam.txt,A---,1.1.2020,10\r\n");
            table.Write(2, r);
            break;
        }
    }
}

void RunOp(Op op, const std::filesystem::path& dbf) { Apply(op, *OpenFor(op, dbf)); }

class DbfCrash : public ::testing::TestWithParam<Op> {};

// Kills a forked writer right before its k-th disk-changing step, for every
// k, and checks that the table then opens as exactly the old or the new one.
TEST_P(DbfCrash, AKillAtAnyStepLeavesTheOldOrTheNewTable) {
    const Op op = GetParam();
    TempDir pristine, expectedDir;
    MakeTableWithDeletions(pristine);
    CopyPair(pristine.Path(), expectedDir.Path());
    RunOp(op, expectedDir / "main.dbf");
    const Snapshot before = TakeFile(pristine / "main.dbf");
    const Snapshot after = TakeFile(expectedDir / "main.dbf");
    ASSERT_NE(before, after);

    constexpr int kKilled = 42;
    int sawOld = 0, sawNew = 0;
    for (int step = 0;; ++step) {
        ASSERT_LT(step, 1000);
        TempDir dir;
        CopyPair(pristine.Path(), dir.Path());
        const pid_t child = ::fork();
        if (child == 0) {
            int count = 0;
            io::SetFaultHook([&](std::string_view) {
                if (count++ == step) ::_exit(kKilled);
            });
            try {
                RunOp(op, dir / "main.dbf");
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == 0 || code == kKilled) << "step " << step;
        const Snapshot now = TakeFile(dir / "main.dbf");
        EXPECT_TRUE(now == before || now == after) << "step " << step;
        sawOld += now == before;
        sawNew += now == after;
        EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"main.dbf", "main.dbt"})) << "step " << step;
        if (code == 0) {
            EXPECT_EQ(now, after);
            break;
        }
    }
    EXPECT_GT(sawOld, 1);
    EXPECT_GT(sawNew, 1);
}

// The same with a failure (a full disk, an I/O error) instead of a kill: the
// operation reports it, and the table opens as the old or the new one.
TEST_P(DbfCrash, AFailureAtAnyStepLeavesTheOldOrTheNewTable) {
    const Op op = GetParam();
    TempDir pristine, expectedDir;
    MakeTableWithDeletions(pristine);
    CopyPair(pristine.Path(), expectedDir.Path());
    RunOp(op, expectedDir / "main.dbf");
    const Snapshot before = TakeFile(pristine / "main.dbf");
    const Snapshot after = TakeFile(expectedDir / "main.dbf");

    for (int step = 0;; ++step) {
        ASSERT_LT(step, 1000);
        TempDir dir;
        CopyPair(pristine.Path(), dir.Path());
        int count = 0;
        io::SetFaultHook([&](std::string_view what) {
            if (count++ == step) throw Failure("injected failure at " + std::string(what));
        });
        bool failed = false;
        bool wroteAfterwards = false;
        {
            std::unique_ptr<DbfTable> table;
            try {
                table = OpenFor(op, dir / "main.dbf");
                Apply(op, *table);
            } catch (const Failure& f) {
                failed = true;
                EXPECT_EQ(std::string(f.what()).rfind("injected failure at ", 0), 0u) << f.what();
            }
            io::SetFaultHook(nullptr);
            // Whatever the object holds after the failure, a write through
            // it is either refused or kept: never written into files that
            // the next open replaces.
            if (failed && table) {
                try {
                    AppendDisc(*table, SampleDisc(8));
                    wroteAfterwards = true;
                } catch (const Failure& f) {
                    EXPECT_EQ(WithDir(f.what()),
                              "main.dbf in DIR: an interrupted pack or column addition must be finished first: close the "
                              "table and open it again")
                        << "step " << step;
                }
            }
        }
        Snapshot now = TakeFile(dir / "main.dbf");
        if (wroteAfterwards) {
            ASSERT_FALSE(now.records.empty());
            EXPECT_EQ(now.records.back().substr(1, 6), "     8") << "step " << step;
            now.records.pop_back();
        }
        EXPECT_TRUE(now == before || now == after) << "step " << step;
        if (!failed) {
            EXPECT_EQ(now, after);
            break;
        }
    }
}

// A failure of any step of an append before its record is counted (a full
// disk, an I/O error) leaves both files byte for byte as they were, so the
// space the post took is given back; only a failure of the last flush,
// after the count, keeps the record.
TEST(DbfSwitch, AFailedAppendLeavesBothFilesAsTheyWere) {
    TempDir pristine;
    MakeTableWithDeletions(pristine);
    const std::string dbf = ReadBytes(pristine / "main.dbf");
    const std::string dbt = ReadBytes(pristine / "main.dbt");
    int keptAtLastStep = 0;
    for (int step = 0;; ++step) {
        ASSERT_LT(step, 100);
        TempDir dir;
        CopyPair(pristine.Path(), dir.Path());
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        int count = 0;
        io::SetFaultHook([&](std::string_view what) {
            if (count++ == step) throw Failure("injected failure at " + std::string(what));
        });
        bool failed = false;
        try {
            AppendDisc(*table, SampleDisc(7));
        } catch (const Failure&) {
            failed = true;
        }
        io::SetFaultHook(nullptr);
        if (!failed) break;
        if (table->RecordCount() == 7) {
            ++keptAtLastStep;
            EXPECT_EQ(ReadDisc(*table, 6), SampleDisc(7)) << "step " << step;
            continue;
        }
        EXPECT_EQ(ReadBytes(dir / "main.dbf"), dbf) << "step " << step;
        EXPECT_EQ(ReadBytes(dir / "main.dbt"), dbt) << "step " << step;
    }
    EXPECT_EQ(keptAtLastStep, 1);
}

// The records of discs numbered from..to, filled as AppendDisc fills them,
// for a batch append.
std::vector<DbfRecord> DiscRecords(DbfTable& table, int from, int to) {
    std::vector<DbfRecord> records;
    for (int n = from; n <= to; ++n) {
        const Disc d = SampleDisc(n);
        DbfRecord r = table.NewRecord();
        r.SetInteger(table.FieldIndex("PORADIE"), d.number);
        r.SetText(table.FieldIndex("NAZOV_CD"), d.name);
        r.SetBool(table.FieldIndex("CONT_MP3"), d.mp3);
        r.SetInteger(table.FieldIndex("SUBOROV_CD"), int64_t(d.files.size()));
        r.SetMemo(table.FieldIndex("SUBORY"), d.files);
        r.SetText(table.FieldIndex("POZNAMKA"), d.note);
        records.push_back(std::move(r));
    }
    return records;
}

constexpr int kBatchFrom = 7, kBatchTo = 10;

// How many records of the batch a table holds after the six of the
// pristine one: the records must be the first ones of the batch, whole and
// in order, and nothing else may have changed. -1 when the table is none of
// those.
int BatchRecordsIn(const Snapshot& now, const Snapshot& before, const Snapshot& after) {
    if (now.fields != before.fields || now.records.size() < before.records.size() ||
        now.records.size() > after.records.size())
        return -1;
    for (size_t i = 0; i < now.records.size(); ++i)
        if (now.records[i] != after.records[i]) return -1;
    return int(now.records.size() - before.records.size());
}

// Kills a forked writer right before each disk-changing step of a batch
// append in turn: the table then opens with the records before the batch
// and a leading part of the batch, every record whole, the count agreeing
// with the file, and every part of the batch from none to all is seen.
TEST(DbfSwitch, AKillAtAnyStepOfABatchAppendKeepsEachRecordWholeOrAbsent) {
    TempDir pristine, expectedDir;
    MakeTableWithDeletions(pristine);
    CopyPair(pristine.Path(), expectedDir.Path());
    {
        auto table = DbfTable::Open(expectedDir / "main.dbf", OpenMode::Shared);
        std::vector<DbfRecord> records = DiscRecords(*table, kBatchFrom, kBatchTo);
        EXPECT_EQ(table->AppendBatch(records), 6u);
        for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].RecordNumber(), 6u + i);
    }
    const Snapshot before = TakeFile(pristine / "main.dbf");
    const Snapshot after = TakeFile(expectedDir / "main.dbf");
    ASSERT_EQ(after.records.size(), before.records.size() + 4);

    constexpr int kKilled = 42;
    std::set<int> seen;
    for (int step = 0;; ++step) {
        ASSERT_LT(step, 1000);
        TempDir dir;
        CopyPair(pristine.Path(), dir.Path());
        const pid_t child = ::fork();
        if (child == 0) {
            int count = 0;
            io::SetFaultHook([&](std::string_view) {
                if (count++ == step) ::_exit(kKilled);
            });
            try {
                auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
                std::vector<DbfRecord> records = DiscRecords(*table, kBatchFrom, kBatchTo);
                table->AppendBatch(records);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == 0 || code == kKilled) << "step " << step;
        const Snapshot now = TakeFile(dir / "main.dbf");
        const int held = BatchRecordsIn(now, before, after);
        EXPECT_GE(held, 0) << "step " << step;
        seen.insert(held);
        {
            auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
            const CountState state = table->RecordCountState();
            EXPECT_EQ(state.stored, state.complete) << "step " << step;
            EXPECT_EQ(state.stored, uint32_t(6 + held)) << "step " << step;
            // The table takes the next record right after those it holds.
            AppendDisc(*table, SampleDisc(20));
            EXPECT_EQ(ReadDisc(*table, uint32_t(6 + held)), SampleDisc(20)) << "step " << step;
        }
        EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"main.dbf", "main.dbt"})) << "step " << step;
        if (code == 0) {
            EXPECT_EQ(held, 4);
            break;
        }
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
}

// A failure at any step of a batch append (a full disk, an I/O error) is
// reported; the records counted before it stay, marked with their numbers,
// and the files are cut back after them; with none counted both files are
// byte for byte as they were.
TEST(DbfSwitch, AFailedBatchAppendKeepsTheRecordsCountedBeforeIt) {
    TempDir pristine;
    MakeTableWithDeletions(pristine);
    const std::string dbf = ReadBytes(pristine / "main.dbf");
    const std::string dbt = ReadBytes(pristine / "main.dbt");
    const Snapshot before = TakeFile(pristine / "main.dbf");
    std::set<int> kept;
    for (int step = 0;; ++step) {
        ASSERT_LT(step, 100);
        TempDir dir;
        CopyPair(pristine.Path(), dir.Path());
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        std::vector<DbfRecord> records = DiscRecords(*table, kBatchFrom, kBatchTo);
        int count = 0;
        io::SetFaultHook([&](std::string_view what) {
            if (count++ == step) throw Failure("injected failure at " + std::string(what));
        });
        bool failed = false;
        try {
            table->AppendBatch(records);
        } catch (const Failure& f) {
            failed = true;
            EXPECT_EQ(std::string(f.what()).rfind("injected failure at ", 0), 0u) << f.what();
        }
        io::SetFaultHook(nullptr);
        if (!failed) break;
        int stored = 0;
        while (stored < int(records.size()) && records[size_t(stored)].RecordNumber() != DbfRecord::kNotRead)
            ++stored;
        for (size_t i = size_t(stored); i < records.size(); ++i)
            EXPECT_EQ(records[i].RecordNumber(), DbfRecord::kNotRead) << "step " << step;
        kept.insert(stored);
        const CountState state = table->RecordCountState();
        EXPECT_EQ(state.stored, uint32_t(6 + stored)) << "step " << step;
        EXPECT_EQ(state.complete, state.stored) << "step " << step;
        if (stored == 0) {
            EXPECT_EQ(ReadBytes(dir / "main.dbf"), dbf) << "step " << step;
            EXPECT_EQ(ReadBytes(dir / "main.dbt"), dbt) << "step " << step;
        }
        for (int i = 0; i < stored; ++i) EXPECT_EQ(ReadDisc(*table, uint32_t(6 + i)), SampleDisc(kBatchFrom + i));
        // What was not stored can be appended again, its memo texts intact.
        std::vector<DbfRecord> rest(std::make_move_iterator(records.begin() + stored),
                                    std::make_move_iterator(records.end()));
        table->AppendBatch(rest);
        for (int n = kBatchFrom; n <= kBatchTo; ++n)
            EXPECT_EQ(ReadDisc(*table, uint32_t(6 + n - kBatchFrom)), SampleDisc(n)) << "step " << step;
        EXPECT_EQ(Take(*table).records.size(), before.records.size() + 4);
    }
    EXPECT_TRUE(kept.count(0));
    EXPECT_TRUE(kept.count(4));  // the last flush failed after every count
}

INSTANTIATE_TEST_SUITE_P(Steps, DbfCrash, ::testing::Values(Op::Pack, Op::AddColumn, Op::Append, Op::Edit),
                         [](const ::testing::TestParamInfo<Op>& param) {
                             switch (param.param) {
                                 case Op::Pack: return std::string("Pack");
                                 case Op::AddColumn: return std::string("AddColumn");
                                 case Op::Append: return std::string("Append");
                                 case Op::Edit: return std::string("Edit");
                             }
                             return std::string();
                         });

}  // namespace
