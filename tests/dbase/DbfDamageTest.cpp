// Damaged files, made by cutting or flipping bytes of a good table: each gives
// a Failure naming the file and the problem, never a crash or a wrong record.
#include <gtest/gtest.h>

#include <functional>

#include "DbfFixtures.h"
#include "dbase/DbfFormat.h"
#include "dbase/DbfIo.h"
#include "dbase/SqlQuery.h"

using namespace mavora;
using namespace mavora::dbase;
using namespace mavora::testing;

namespace {

// 32 bytes of table header, eleven 32-byte column descriptors and one terminator byte: 385, the
// header length the messages below quote.
constexpr size_t kHeaderLength = 32 + 11 * 32 + 1;  // the catalogue fixture
// Every case starts from MakeCatalogue with four records, so the good file is 385 + 4 * 510 + 1 =
// 2426 bytes, the last byte being the end-of-file mark.
constexpr size_t kRecordLength = 510;

// Column descriptor i of the fixture starts here.
size_t Descriptor(int i) { return 32 + size_t(i) * 32; }

// One way of damaging the pair of files: change edits the bytes in memory before they are written
// back, and failure is the exact message Open must give.
struct Damage {
    const char* what;
    std::function<void(std::string& dbf, std::string& dbt)> change;
    const char* failure;  // of Open
};

// The byte offsets follow the dBASE header: the record count at 4, the header length at 8 and the
// record length at 10, all little-endian. Within a descriptor the type is at +11 and the width at
// +16.
TEST(DbfDamage, OpenNamesTheFileAndTheProblem) {
    const Damage cases[] = {
        {"table cut inside the header", [](std::string& dbf, std::string&) { dbf.resize(20); },
         "main.dbf in DIR: the file is too short for a dBASE header (20 bytes)"},
        {"table cut inside the descriptors", [](std::string& dbf, std::string&) { dbf.resize(200); },
         "main.dbf in DIR: the header length 385 does not fit a file of 200 bytes"},
        {"empty table file", [](std::string& dbf, std::string&) { dbf.clear(); },
         "main.dbf in DIR: the file is too short for a dBASE header (0 bytes)"},
        {"unknown version byte", [](std::string& dbf, std::string&) { dbf[0] = 0x30; },
         "main.dbf in DIR: unknown version byte 0x30, not a dBASE III+ or dBASE IV table"},
        {"dBASE 7", [](std::string& dbf, std::string&) { dbf = Dbase7Header(); },
         "main.dbf in DIR: this is a dBASE 7 table (version byte 0x8C), which the engine cannot open; save it as a dBASE "
         "IV or dBASE III+ table"},
        {"the memo file given as the table (first byte 0x04)",
         [](std::string& dbf, std::string& dbt) {
             // The memo file's bytes become the table; writing 4 into the first four bytes puts
             // 0x04 in the version position, and the rest then fits no dBASE header.
             dbf = dbt;
             format::PutLe32(dbf.data(), 4);
         },
         "main.dbf in DIR: the file is not a dBASE table (its header fits no dBASE version)"},
        {"0x8C with a header of another kind", [](std::string& dbf, std::string&) { dbf[0] = char(0x8C); },
         "main.dbf in DIR: the file is not a dBASE table (its header fits no dBASE version)"},
        {"header length flipped high", [](std::string& dbf, std::string&) { dbf[9] = char(0x7F); },
         "main.dbf in DIR: the header length 32641 does not fit a file of 2426 bytes"},
        {"header length too small", [](std::string& dbf, std::string&) { format::PutLe16(dbf.data() + 8, 100); },
         "main.dbf in DIR: the column descriptors run past the header length 100"},
        {"header length below one column", [](std::string& dbf, std::string&) { format::PutLe16(dbf.data() + 8, 40); },
         "main.dbf in DIR: the header length 40 is too small for a table with columns"},
        {"record length flipped", [](std::string& dbf, std::string&) { dbf[10] = char(dbf[10] ^ 0x01); },
         "main.dbf in DIR: the record length 511 does not match the columns, which need 510"},
        {"descriptor end marker lost", [](std::string& dbf, std::string&) { dbf[Descriptor(11)] = ' '; },
         "main.dbf in DIR: the column descriptors run past the header length 385"},
        {"column type flipped", [](std::string& dbf, std::string&) { dbf[Descriptor(1) + 11] = 'X'; },
         "main.dbf in DIR: the column NAZOV_CD has the type 'X', which the engine does not read"},
        {"column type of a control byte", [](std::string& dbf, std::string&) { dbf[Descriptor(1) + 11] = 0x01; },
         "main.dbf in DIR: the column NAZOV_CD has the type 0x01, which the engine does not read"},
        {"logical column length flipped", [](std::string& dbf, std::string&) { dbf[Descriptor(2) + 16] = 2; },
         "main.dbf in DIR: the column CONT_MP3 is damaged: a logical column must be 1 byte wide, not 2"},
        {"column name damaged", [](std::string& dbf, std::string&) { dbf[Descriptor(3)] = char(0xE9); },
         "main.dbf in DIR: column 4 has a damaged name"},
        {"column name doubled", [](std::string& dbf, std::string&) { dbf.replace(Descriptor(7), 5, "INE_F"); },
         "main.dbf in DIR: the column INE_F appears twice"},
        {"memo file missing", [](std::string&, std::string& dbt) { dbt = "<remove>"; },
         "main.dbt in DIR: the memo file of the table does not exist"},
        {"memo file cut inside its header", [](std::string&, std::string& dbt) { dbt.resize(100); },
         "main.dbt in DIR: the file is too short for a memo header (100 bytes)"},
    };
    // Each case gets its own directory, so damage never leaks from one case into the next.
    for (const Damage& c : cases) {
        TempDir dir;
        MakeCatalogue(dir, 4);
        std::string dbf = ReadBytes(dir / "main.dbf");
        std::string dbt = ReadBytes(dir / "main.dbt");
        // Checks that the fixture has the expected layout before any offsets are used. For
        // example, byte 9 set to 0x7F turns the header length 0x0181 (385) into 0x7F81 (32641),
        // and flipping bit 0 of byte 10 turns 510 into 511.
        ASSERT_EQ(dbf.size(), kHeaderLength + 4 * kRecordLength + 1);
        c.change(dbf, dbt);
        WriteBytes(dir / "main.dbf", dbf);
        // "<remove>" is a marker, not content: the memo file is deleted so that Open meets a
        // missing main.dbt.
        if (dbt == "<remove>")
            std::filesystem::remove(dir / "main.dbt");
        else
            WriteBytes(dir / "main.dbt", dbt);
        SCOPED_TRACE(c.what);
        EXPECT_FAILURE(DbfTable::Open(dir / "main.dbf", OpenMode::Shared), c.failure);
        // A failed Open must leave both files exactly as they were written, byte for byte.
        EXPECT_EQ(ReadBytes(dir / "main.dbf"), dbf) << "a failed open changes nothing";
        if (dbt != "<remove>") {
            EXPECT_EQ(ReadBytes(dir / "main.dbt"), dbt);
        }
    }
}

// Offset of a field of record recno in the fixture.
size_t FieldAt(uint32_t recno, size_t fieldOffset) { return kHeaderLength + recno * kRecordLength + fieldOffset; }
// Offset within a record: the deletion flag (1), then columns of 6, 254, 1 and 8 bytes, so
// SUBORY's 10-byte memo pointer starts at 270. The 8-byte date comes after SUBORY and a 70-byte
// column, at 350.
constexpr size_t kSuboryOffset = 1 + 6 + 254 + 1 + 8;
constexpr size_t kDateOffset = kSuboryOffset + 10 + 70;

// A damaged byte shows as what is there and is named with its record; it
// never stops the reading of the other records, and reading changes nothing.
TEST(DbfDamage, RecordsAndMemosNameTheRecordAndTheProblem) {
    // Reads the memo of column 4 (SUBORY) of the given record through the out-parameter form of
    // ReadMemo.
    const auto memoOf = [](DbfTable& t, uint32_t recno) {
        std::string text;
        t.ReadMemo(t.Read(recno), 4, text);
        return text;
    };
    const struct {
        const char* what;
        std::function<void(std::string& dbf, std::string& dbt)> change;
        std::function<void(DbfTable&)> use;
        const char* failure;
    } cases[] = {
        {"memo pointer past the end",
         [](std::string& dbf, std::string&) { dbf.replace(FieldAt(1, kSuboryOffset), 10, "     99999"); },
         [&](DbfTable& t) { memoOf(t, 1); },
         "main.dbt in DIR: record 2 (PORADIE 2): memo block 99999 lies beyond the end of the file"},
        {"memo pointer into the header",
         [](std::string& dbf, std::string&) { dbf.replace(FieldAt(1, kSuboryOffset), 10, "0         "); },
         [&](DbfTable& t) { EXPECT_EQ(memoOf(t, 1), ""); }, nullptr},
        {"memo file cut inside the last memo", [](std::string&, std::string& dbt) { dbt.resize(4 * 512 + 100); },
         [&](DbfTable& t) {
             EXPECT_EQ(memoOf(t, 2), SampleDisc(3).files);
             memoOf(t, 3);
         },
         "main.dbt in DIR: record 4 (PORADIE 4): memo block 4 has no end marker before the end of the file"},
        {"memo without its end marker",
         [](std::string&, std::string& dbt) {
             // Each memo of this fixture is ended by 0x1A; replacing every such byte from block 4
             // onward leaves record 4's memo unterminated, while blocks 1 to 3 stay readable.
             for (size_t i = 4 * 512; i < dbt.size(); ++i)
                 if (dbt[i] == 0x1A) dbt[i] = 'x';
         },
         [&](DbfTable& t) { memoOf(t, 3); },
         "main.dbt in DIR: record 4 (PORADIE 4): memo block 4 has no end marker before the end of the file"},
        {"memo pointer damaged",
         [](std::string& dbf, std::string&) { dbf.replace(FieldAt(2, kSuboryOffset), 10, "   1x3    "); },
         [&](DbfTable& t) { memoOf(t, 2); },
         "main.dbf in DIR: record 3 (PORADIE 3): the memo pointer \"1x3\" of the column SUBORY is damaged"},
        {"number damaged", [](std::string& dbf, std::string&) { dbf.replace(FieldAt(2, 1), 6, "   abc"); },
         [](DbfTable& t) {
             // GetText shows the damaged bytes as they are; only the typed read GetInteger fails.
             // The label in the message reads "PORADIE abc" because the label shows the raw text.
             EXPECT_EQ(t.Read(2).GetText(0), "abc");
             t.Read(2).GetInteger(0);
         },
         "main.dbf in DIR: record 3 (PORADIE abc): the column PORADIE holds \"abc\", which is not a number"},
        {"date damaged", [](std::string& dbf, std::string&) { dbf.replace(FieldAt(1, kDateOffset), 8, "2026AB15"); },
         [](DbfTable& t) {
             EXPECT_EQ(t.Read(1).GetText(6), "2026AB15");
             t.Read(1).GetDate(6);
         },
         "main.dbf in DIR: record 2 (PORADIE 2): the column IN_DATE_1 holds \"2026AB15\", which is not a date"},
        {"deletion flag damaged", [](std::string& dbf, std::string&) { dbf[FieldAt(1, 0)] = '\0'; },
         [](DbfTable& t) {
             const DbfRecord r = t.Read(1);
             // A flag byte of 0 is neither the deleted mark nor a space, yet the record counts as
             // present, and the SQL select still returns all four rows 0 to 3.
             EXPECT_FALSE(r.IsDeleted()) << "read as present, as other dBASE readers do";
             EXPECT_EQ(r.FlagByte(), '\0');
             EXPECT_EQ(ReadDisc(t, 1), SampleDisc(2));
             EXPECT_EQ(RunSqlCommand(t.DbfPath().parent_path(), "select * from main").rows,
                       (std::vector<uint32_t>{0, 1, 2, 3}));
         },
         nullptr},
    };
    for (const auto& c : cases) {
        TempDir dir;
        MakeCatalogue(dir, 4);
        std::string dbf = ReadBytes(dir / "main.dbf");
        std::string dbt = ReadBytes(dir / "main.dbt");
        c.change(dbf, dbt);
        WriteBytes(dir / "main.dbf", dbf);
        WriteBytes(dir / "main.dbt", dbt);
        SCOPED_TRACE(c.what);
        {
            auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
            // With a label column set, each record-level message names the record by its PORADIE
            // value, as in "record 2 (PORADIE 2)"; without one, as in the unterminated-memo test,
            // only "record 1" is given.
            table->SetLabelColumn("PORADIE");
            // A null failure means the use must complete without throwing, for example a memo
            // pointer of "0" reading as an empty memo.
            if (c.failure)
                EXPECT_FAILURE(c.use(*table), c.failure);
            else
                c.use(*table);
            // Damage in one record must not affect the reading of record 0.
            EXPECT_EQ(ReadDisc(*table, 0), SampleDisc(1)) << "the other records read as before";
        }
        EXPECT_EQ(ReadBytes(dir / "main.dbf"), dbf) << "reading changes nothing";
        EXPECT_EQ(ReadBytes(dir / "main.dbt"), dbt);
    }
}

// The header's count against the records the file's length holds. One
// record more than counted is what an interrupted append leaves: normal; a
// whole one is counted when a writer opens the table, one cut short while
// being written is written over by the next append. Any other difference is
// shown as it is, and every write is refused until the table is repaired, so
// no record is ever written over.
TEST(DbfDamage, CountAgainstLengthOfTheFile) {
    // Returns a change that writes count as the little-endian record count at header byte 4.
    const auto withCount = [](uint32_t count) {
        return [count](std::string& dbf) { format::PutLe32(dbf.data() + 4, count); };
    };
    const struct {
        const char* what;
        std::function<void(std::string& dbf)> change;
        uint32_t stored, complete, visible;
    } cases[] = {
        {"as written", [](std::string&) {}, 4, 4, 4},
        {"an append interrupted before its count", withCount(3), 4, 4, 4},
        {"an append cut short in its record's memo pointer",
         [&](std::string& dbf) {
             withCount(3)(dbf);
             dbf.replace(FieldAt(3, kSuboryOffset), 10, "      9999");
         },
         3, 4, 3},
        {"an append cut short in its record's last bytes",
         [&](std::string& dbf) {
             withCount(3)(dbf);
             dbf[dbf.size() - 2] = '\0';
         },
         3, 4, 3},
        {"an append cut short before its end-of-file mark",
         [&](std::string& dbf) {
             withCount(3)(dbf);
             dbf.back() = '\0';
         },
         3, 4, 3},
        {"count far beyond the file", withCount(1000), 1000, 4, 4},
        {"count two below the file", withCount(2), 2, 4, 4},
        {"count of 1 over disk_1 disk_2 disk_3 disk_4", withCount(1), 1, 4, 4},
        {"table cut inside the last record", [](std::string& dbf) { dbf.resize(dbf.size() - 100); }, 4, 3, 3},
        {"table cut to its header", [](std::string& dbf) { dbf.resize(kHeaderLength); }, 4, 0, 0},
    };
    // stored is the count as the table sees it after Open, complete is the number of whole records
    // the length holds ((length - 385) / 510, for example 3 after cutting 100 bytes), and visible
    // is what RecordCount gives.
    for (const auto& c : cases) {
        TempDir dir;
        MakeCatalogue(dir, 4);
        std::string dbf = ReadBytes(dir / "main.dbf");
        const std::string dbt = ReadBytes(dir / "main.dbt");
        c.change(dbf);
        WriteBytes(dir / "main.dbf", dbf);
        SCOPED_TRACE(c.what);
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        const CountState state = table->RecordCountState();
        EXPECT_EQ(state.stored, c.stored);
        EXPECT_EQ(state.complete, c.complete);
        ASSERT_EQ(table->RecordCount(), c.visible);
        for (uint32_t r = 0; r < c.visible; ++r) EXPECT_EQ(ReadDisc(*table, r), SampleDisc(int(r) + 1));
        // In the cases where the state is consistent, the append lands at index stored. For
        // example, with stored 3 and complete 4, the record that was cut short at index 3 is
        // overwritten by SampleDisc(9).
        if (state.Consistent()) {
            AppendDisc(*table, SampleDisc(9));
            EXPECT_EQ(table->RecordCount(), c.stored + 1);
            EXPECT_EQ(ReadDisc(*table, c.stored), SampleDisc(9));
            continue;
        }
        // For example, "the header counts 1000 records, but the file holds 4 complete records",
        // and every kind of write gives this same refusal.
        const std::string refused = "main.dbf in DIR: the header counts " + std::to_string(c.stored) +
                                    " records, but the file holds " + std::to_string(c.complete) +
                                    " complete records; nothing is written into the table until it is repaired "
                                    "(mavora-cli repair)";
        EXPECT_FAILURE(AppendDisc(*table, SampleDisc(9)), refused);
        // There is no record to rewrite when the table was cut to its header.
        if (c.visible > 0) {
            DbfRecord r = table->Read(0);
            r.SetText(1, "NEW");
            EXPECT_FAILURE(table->Write(0, r), refused);
        }
        {
            auto exclusive = std::unique_ptr<DbfTable>();
            // The shared table is closed before the exclusive open, so only the exclusive handle
            // holds the files when Pack is tried.
            table.reset();
            exclusive = DbfTable::Open(dir / "main.dbf", OpenMode::Exclusive);
            EXPECT_FAILURE(exclusive->Pack(), refused);
        }
        // Append, Write and Pack were all refused, so both files must still hold the damaged bytes
        // unchanged.
        EXPECT_EQ(ReadBytes(dir / "main.dbf"), dbf) << "nothing was written";
        EXPECT_EQ(ReadBytes(dir / "main.dbt"), dbt);
    }
}

// A whole record left beyond the count while this table was already open
// (another program stopped between writing its record and counting it): the
// next append counts it before writing its own.
TEST(DbfDamage, AnAppendCountsAWholeRecordLeftBeyondTheCountFirst) {
    TempDir dir;
    MakeCatalogue(dir, 4);
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    {
        // A second handle lowers the count from 4 to 3 behind the open table's back, as another
        // program stopped before counting its record would leave it.
        io::FileHandle dbf = io::OpenFile(dir / "main.dbf", true);
        unsigned char count[4];
        format::PutLe32(count, 3);
        io::WriteAt(dbf.Get(), dir / "main.dbf", count, sizeof count, 4);
    }
    EXPECT_EQ(table->RecordCount(), 3u);
    EXPECT_TRUE(table->HasUncountedWholeRecord());
    // The append first counts the whole record 4 and only then writes its own as the fifth record,
    // so nothing is overwritten.
    AppendDisc(*table, SampleDisc(9));
    EXPECT_EQ(ReadAllDiscs(*table), (std::vector<Disc>{SampleDisc(1), SampleDisc(2), SampleDisc(3), SampleDisc(4),
                                                       SampleDisc(9)}));
}

// A memo without its end marker is read in steps bounded by what the file
// holds after it: the buffer never grows past the memo file.
TEST(DbfDamage, AnUnterminatedMemoReadsNoFurtherThanTheFile) {
    TempDir dir;
    MakeCatalogue(dir, 1);
    std::string dbt = ReadBytes(dir / "main.dbt");
    // Grows the memo file to 1 MiB of 'x' with no 0x1A after block 1, so record 1's memo runs to
    // the end of the file.
    dbt.resize(1 << 20, 'x');
    for (size_t i = 512; i < dbt.size(); ++i)
        if (dbt[i] == 0x1A) dbt[i] = 'x';
    WriteBytes(dir / "main.dbt", dbt);
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    std::string text;
    EXPECT_FAILURE(table->ReadMemo(table->Read(0), 4, text),
                   "main.dbt in DIR: record 1: memo block 1 has no end marker before the end of the file");
    // Shows that the read buffer grew in bounded steps: its capacity stays within the memo file's
    // size even though no end marker was found.
    EXPECT_LE(text.capacity(), dbt.size());
}

// dBASE IV memo blocks carry their own header and length.
TEST(DbfDamage, Dbase4MemoBlocksAreChecked) {
    const struct {
        const char* what;
        size_t offset;  // into the first memo block
        std::string bytes;
        const char* failure;
    } cases[] = {
        {"signature flipped", 1, "\xFE", "main.dbt in DIR: memo block 8 is damaged: it does not start with a memo block header"},
        {"length too small", 4, std::string("\x07\0\0\0", 4), "main.dbt in DIR: memo block 8 is damaged: its length 7 is too small"},
        {"length past the end", 4, std::string("\xFF\xFF\xFF\x7F", 4), "main.dbt in DIR: memo block 8 runs past the end of the file"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        DbfTable::Create(dir / "main.dbf", CatalogueFields());
        std::string dbf = ReadBytes(dir / "main.dbf");
        // Version byte 0x8B marks a table whose memo file uses dBASE IV memo blocks.
        dbf[0] = char(0x8B);
        WriteBytes(dir / "main.dbf", dbf);
        // A hand-made memo header: the next free block is 8 (offset 0) and the block size is 64
        // (offset 20), so the first memo lands at byte 8 * 64 = 512, just past this header.
        std::string dbt(512, '\0');
        format::PutLe32(dbt.data(), 8);
        format::PutLe16(dbt.data() + 20, 64);
        WriteBytes(dir / "main.dbt", dbt);
        {
            auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
            AppendDisc(*table, SampleDisc(1));
        }
        dbt = ReadBytes(dir / "main.dbt");
        // Offsets into block 8: byte 1 is part of the block signature, and bytes 4 to 7 hold the
        // little-endian length that is checked against the minimum and the file's end.
        dbt.replace(8 * 64 + c.offset, c.bytes.size(), c.bytes);
        WriteBytes(dir / "main.dbt", dbt);
        SCOPED_TRACE(c.what);
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        EXPECT_FAILURE(table->ReadMemo(table->Read(0).GetMemoBlock(4)), c.failure);
        // Block 3 starts at byte 192, inside the 512-byte header, so it is refused whatever the
        // damage case.
        EXPECT_FAILURE(table->ReadMemo(3), "main.dbt in DIR: memo block 3 lies inside the header of the memo file");
    }
}

TEST(DbfDamage, MemoBlockSizeOfDbase4HeaderIsChecked) {
    TempDir dir;
    DbfTable::Create(dir / "main.dbf", CatalogueFields());
    std::string dbf = ReadBytes(dir / "main.dbf");
    dbf[0] = char(0x8B);
    WriteBytes(dir / "main.dbf", dbf);
    // An all-zero memo header gives a block size of 0, which Open rejects before any record is
    // read.
    WriteBytes(dir / "main.dbt", std::string(512, '\0'));
    EXPECT_FAILURE(DbfTable::Open(dir / "main.dbf", OpenMode::Shared),
                   "main.dbt in DIR: the memo block size 0 in the header is not valid");
}

}  // namespace
