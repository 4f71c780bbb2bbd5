// Creating, opening, reading and writing tables, the field accessors, the
// memo formats and the plain selection.
#include <gtest/gtest.h>

#include "DbfFixtures.h"
#include "dbase/DbfFormat.h"
#include "dbase/DbfTable.h"
#include "dbase/MemoFile.h"
#include "shared/Failure.h"

using namespace mavora;
using namespace mavora::dbase;
using namespace mavora::testing;

namespace {


TEST(DbfTable, CreateWritesAnEmptyDbase3PlusTableWithMemo) {
    TempDir dir;
    DbfTable::Create(dir / "main.dbf", CatalogueFields());
    const std::string dbf = ReadBytes(dir / "main.dbf");
    const std::string dbt = ReadBytes(dir / "main.dbt");
    // With no records the file is the 32-byte header, eleven 32-byte column descriptors, the 0x0D
    // terminator and one 0x1A end byte: 32 + 352 + 1 + 1 = 386 bytes.
    ASSERT_EQ(dbf.size(), 32u + 11 * 32 + 1 + 1);
    EXPECT_EQ(uint8_t(dbf[0]), 0x83);
    EXPECT_EQ(format::GetLe32(dbf.data() + 4), 0u);
    // The header length at offset 8 counts everything before the first record: 32 + 352 + 1 = 385,
    // which leaves out the trailing 0x1A.
    EXPECT_EQ(format::GetLe16(dbf.data() + 8), 32 + 11 * 32 + 1);
    // The record length is one deletion-flag byte plus the widths of the eleven catalogue columns,
    // in column order.
    EXPECT_EQ(format::GetLe16(dbf.data() + 10), 1 + 6 + 254 + 1 + 8 + 10 + 70 + 8 + 64 + 8 + 16 + 64);
    EXPECT_EQ(uint8_t(dbf[29]), 0xC8);
    EXPECT_EQ(uint8_t(dbf[32 + 11 * 32]), 0x0D);
    EXPECT_EQ(uint8_t(dbf.back()), 0x1A);
    // A new memo file is just its 512-byte header block, so its next-free block number at offset 0
    // is 1.
    ASSERT_EQ(dbt.size(), 512u);
    EXPECT_EQ(format::GetLe32(dbt.data()), 1u);

    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    EXPECT_EQ(table->Fields(), CatalogueFields());
    EXPECT_EQ(table->VersionByte(), 0x83);
    EXPECT_EQ(table->LanguageByte(), 0xC8);
    EXPECT_EQ(table->MemoBlockSize(), 512u);
    EXPECT_EQ(table->RecordCount(), 0u);
    EXPECT_EQ(table->TypeName(), "DBASE");
    // Lookup ignores letter case and counts columns from zero; a name that is not a column gives
    // -1 instead of failing.
    EXPECT_EQ(table->FieldIndex("nazov_cd"), 1);
    EXPECT_EQ(table->FieldIndex("INE_F"), 10);
    EXPECT_EQ(table->FieldIndex("POZIC_"), -1);
}

TEST(DbfTable, CreateRefusesAnExistingTableOrMemoUnderAnyCase) {
    // Each name differs in case from the file Create would make, so the clash has to be found by a
    // case-insensitive search.
    for (const std::string existing : {"MAIN.DBF", "Main.dbt"}) {
        TempDir dir;
        WriteBytes(dir / existing, "keep");
        EXPECT_FAILURE(DbfTable::Create(dir / "main.dbf", CatalogueFields()),
                       existing + " in DIR: the file already exists; a new table is not created over it");
        EXPECT_EQ(ReadBytes(dir / existing), "keep");
        // Exactly one directory entry means the refusal wrote neither the table nor its memo file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
}

TEST(DbfTable, CreateRefusesBadColumns) {
    TempDir dir;
    const struct {
        std::vector<FieldDef> fields;
        const char* failure;
    } cases[] = {
        {{}, "main.dbf in DIR: a table needs at least one column"},
        {{{"A", FieldType::Character, 255, 0}}, "main.dbf in DIR: the column A: a character column must be 1 to 254 bytes wide, not 255"},
        {{{"A", FieldType::Numeric, 4, 3}}, "main.dbf in DIR: the column A: a numeric column of width 4 cannot have 3 decimals"},
        {{{"A", FieldType::Memo, 4, 0}}, "main.dbf in DIR: the column A: a memo column must be 10 bytes wide, not 4"},
        {{{"NAME_TOO_LONG", FieldType::Logical, 1, 0}},
         "main.dbf in DIR: the column name \"NAME_TOO_LONG\" is not valid (1 to 10 letters, digits or _, a letter first)"},
        {{{"A", FieldType::Logical, 1, 0}, {"a", FieldType::Logical, 1, 0}}, "main.dbf in DIR: the column A appears twice"},
    };
    for (const auto& c : cases) {
        EXPECT_FAILURE(DbfTable::Create(dir / "main.dbf", c.fields), c.failure);
        // Validation happens before anything is written, so a refused column list leaves the
        // directory with no file at all.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}

TEST(DbfTable, AppendedRecordsAndMemosReadBackExactlyAfterReopening) {
    TempDir dir;
    MakeCatalogue(dir, 5);
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    ASSERT_EQ(table->RecordCount(), 5u);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(ReadDisc(*table, uint32_t(i - 1)), SampleDisc(i)) << i;
    // The records are numbered from zero, so (1, 3) gives records 1, 2 and 3, and range[2] is
    // record 3, whose first column holds 4.
    const std::vector<DbfRecord> range = table->ReadRange(1, 3);
    ASSERT_EQ(range.size(), 3u);
    EXPECT_EQ(range[2].GetInteger(0), 4);
    // A count of zero at first == RecordCount() is a valid empty range, not a read beyond the end.
    EXPECT_EQ(table->ReadRange(5, 0).size(), 0u);
}

// A walk passes one vector block after block; the records in it are reused
// and must read exactly as fresh ones, whatever they held before (another
// table's layout, an edit, a pending memo, a longer block).
TEST(DbfTable, ReadingIntoAReusedVectorGivesTheSameRecordsAsFreshReads) {
    TempDir dir;
    MakeCatalogue(dir, 6);
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    TempDir other;
    DbfTable::Create(other / "other.dbf", {{"X", FieldType::Character, 3, 0}});
    auto small = DbfTable::Open(other / "other.dbf", OpenMode::Shared);
    DbfRecord x = small->NewRecord();
    x.SetText(0, "abc");
    small->Append(x);

    std::vector<DbfRecord> records;
    // The vector first holds a record laid out for the one-column table, with a 3-byte field.
    small->ReadRange(0, 1, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].GetText(0), "abc");
    records[0].SetText(0, "zzz");
    records.push_back(table->NewRecord());
    // A second element with an unsaved memo makes the vector longer than some of the later steps.
    records.back().SetMemo(4, "pending");

    const struct {
        uint32_t first, count;
    } walk[] = {{0, 4}, {4, 2}, {1, 5}, {3, 0}, {2, 3}};
    for (const auto& step : walk) {
        SCOPED_TRACE(std::to_string(step.first) + "+" + std::to_string(step.count));
        // ReadRange resizes the vector to count, so the old extra elements are dropped or new ones
        // are added.
        table->ReadRange(step.first, step.count, records);
        ASSERT_EQ(records.size(), step.count);
        for (uint32_t i = 0; i < step.count; ++i) {
            const DbfRecord fresh = table->Read(step.first + i);
            EXPECT_EQ(records[i].Bytes(), fresh.Bytes());
            EXPECT_EQ(records[i].RecordNumber(), step.first + i);
            EXPECT_EQ(records[i].Label(), fresh.Label());
            // Column 0 of record n holds n + 1, for example 4 at record 3, so a record left over
            // from an earlier step would show here.
            EXPECT_EQ(records[i].GetInteger(0), int(step.first + i + 1));
        }
    }
    // A record taken from the vector and written back stores no stale memo.
    table->ReadRange(0, 2, records);
    // Index 1 of the vector once held the pending "pending" memo; if that survived the reads,
    // Write would store it in place of the disc's real memo.
    table->Write(1, records[1]);
    EXPECT_EQ(ReadDisc(*table, 1), SampleDisc(2));

    // A read that fails leaves nothing behind that looks read.
    EXPECT_FAILURE(table->ReadRange(5, 2, records), "main.dbf in DIR: record 7 lies beyond the end of the table (6 records)");
    // On failure the vector is emptied, not left partly filled.
    EXPECT_TRUE(records.empty());
}

TEST(DbfTable, FilesAreFoundIgnoringLetterCase) {
    TempDir dir;
    // Making the table as MAIN.DBF gives it the memo MAIN.DBT; the rename then leaves a memo whose
    // case matches neither name.
    MakeCatalogue(dir, 2, "MAIN.DBF");
    EXPECT_TRUE(std::filesystem::exists(dir / "MAIN.DBT"));
    std::filesystem::rename(dir / "MAIN.DBT", dir / "Main.Dbt");
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    // The paths report the names as they are on disk, not the spelling passed to Open.
    EXPECT_EQ(table->DbfPath().filename(), "MAIN.DBF");
    EXPECT_EQ(table->MemoPath().filename(), "Main.Dbt");
    EXPECT_EQ(ReadDisc(*table, 1), SampleDisc(2));
}

TEST(DbfTable, WriteEditsARecordAndGivesAChangedMemoNewBlocks) {
    TempDir dir;
    MakeCatalogue(dir, 3);
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    DbfRecord r = table->Read(1);
    const uint32_t oldBlock = r.GetMemoBlock(4);
    const std::string oldMemo = table->ReadMemo(oldBlock);
    r.SetText(1, "PREMENOVANY");
    r.SetMemo(4, "\\nove.txt,A---,1.1.2020,1\r\n");
    table->Write(1, r);
    const uint32_t newBlock = r.GetMemoBlock(4);
    // A changed memo goes to newly added blocks at the end, so its block number is higher than the
    // old one.
    EXPECT_GT(newBlock, oldBlock);
    EXPECT_EQ(table->ReadMemo(oldBlock), oldMemo);  // never overwritten in place

    // Dropping the table closes it, so the reopen below reads only what reached the files.
    table.reset();
    table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    const DbfRecord back = table->Read(1);
    EXPECT_EQ(back.GetText(1), "PREMENOVANY");
    EXPECT_EQ(table->ReadMemo(back.GetMemoBlock(4)), "\\nove.txt,A---,1.1.2020,1\r\n");
    // Records 0 and 2 on either side of the edit still read as they were written.
    EXPECT_EQ(ReadDisc(*table, 0), SampleDisc(1));
    EXPECT_EQ(ReadDisc(*table, 2), SampleDisc(3));

    // An empty memo stores no blocks and a blank pointer.
    DbfRecord cleared = table->Read(2);
    cleared.SetMemo(4, "");
    table->Write(2, cleared);
    EXPECT_EQ(table->Read(2).GetText(4), "");
    // Clearing the memo leaves a pointer that reads as block 0, which means no memo.
    EXPECT_EQ(table->Read(2).GetMemoBlock(4), 0u);
}

TEST(DbfTable, ReadingBeyondTheEndFailsNamingTheRecord) {
    TempDir dir;
    MakeCatalogue(dir, 2);
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
    // Messages number records from one, so index 2 in a 2-record table is record 3.
    EXPECT_FAILURE(table->Read(2), "main.dbf in DIR: record 3 lies beyond the end of the table (2 records)");
    // A range fails at its first missing record: starting at index 1 with 5 wanted, index 2
    // (record 3) is the first beyond the end.
    EXPECT_FAILURE(table->ReadRange(1, 5), "main.dbf in DIR: record 3 lies beyond the end of the table (2 records)");
    DbfRecord r = table->NewRecord();
    // Write does not extend the table; an index past the end fails like a read.
    EXPECT_FAILURE(table->Write(7, r), "main.dbf in DIR: record 8 lies beyond the end of the table (2 records)");
}

// A table with one column of each kind, for the accessors.
class DbfRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is 36 bytes: a flag byte at 0, then C at 1–5, N at 6–10, N2 at 11–16, L at
        // 17, D at 18–25 and M at 26–35.
        DbfTable::Create(m_dir / "t.dbf", {{"C", FieldType::Character, 5, 0},
                                            {"N", FieldType::Numeric, 5, 0},
                                            {"N2", FieldType::Numeric, 6, 2},
                                            {"L", FieldType::Logical, 1, 0},
                                            {"D", FieldType::Date, 8, 0},
                                            {"M", FieldType::Memo, 10, 0}});
        m_table = DbfTable::Open(m_dir / "t.dbf", OpenMode::Shared);
    }
    // A record whose field holds exactly these bytes.
    DbfRecord WithRaw(int field, const std::string& raw) {
        DbfRecord r = m_table->NewRecord();
        std::string bytes = r.Bytes();
        int offset = 1;
        // The field offset is 1 for the flag byte plus the widths of the columns before it, e.g.
        // field 3 (L) is at 1 + 5 + 5 + 6 = 17.
        for (int i = 0; i < field; ++i) offset += m_table->Fields()[size_t(i)].length;
        bytes.replace(size_t(offset), raw.size(), raw);
        // Through the file, as another writer would leave it.
        r = m_table->NewRecord();
        // Each call appends one record, so the one-based record numbers in the failure messages
        // count WithRaw calls, e.g. the 8th call is record 8.
        const uint32_t recno = m_table->Append(r);
        std::string file = ReadBytes(m_dir / "t.dbf");
        // A record sits at the header length plus recno times the record size, so this relies on
        // Append having already put the blank record in the file.
        const size_t at = format::GetLe16(file.data() + 8) + recno * bytes.size();
        file.replace(at, bytes.size(), bytes);
        // Patching the file directly gets bytes past the setters, which would refuse many of these
        // values.
        WriteBytes(m_dir / "t.dbf", file);
        return m_table->Read(recno);
    }
    TempDir m_dir;
    std::unique_ptr<DbfTable> m_table;
};

TEST_F(DbfRecordTest, ReadsLogicalsTheWayOtherReadersDo) {
    const struct {
        char raw;
        std::optional<bool> value;
    } cases[] = {{'T', true}, {'t', true}, {'Y', true},  {'y', true},         {'F', false},        {'f', false},
                 {'N', false}, {'n', false}, {'?', std::nullopt}, {' ', std::nullopt}, {'\0', std::nullopt}};
    // Only T, t, Y and y read as true and F, f, N and n as false; any other byte, blank and NUL
    // included, is unknown.
    for (const auto& c : cases) EXPECT_EQ(WithRaw(3, std::string(1, c.raw)).GetBool(3), c.value) << int(c.raw);
}

TEST_F(DbfRecordTest, ReadsMemoPointersOfEveryWriter) {
    const struct {
        std::string raw;
        uint32_t block;
    } cases[] = {{"         5", 5}, {"5         ", 5}, {"0000000005", 5}, {"          ", 0},
                 {std::string(10, '\0'), 0}, {"         0", 0}, {"4294967295", 4294967295u}};
    // A pointer may be right-aligned, left-aligned or zero-padded; blanks, NULs and zero all mean
    // no memo, and 4294967295, the 32-bit maximum, is still read.
    for (const auto& c : cases) EXPECT_EQ(WithRaw(5, c.raw).GetMemoBlock(5), c.block) << c.raw;
    // A pointer with a non-digit fails, and the message quotes it with the blanks trimmed.
    EXPECT_FAILURE(WithRaw(5, "   12a    ").GetMemoBlock(5), "t.dbf in DIR: record 8: the memo pointer \"12a\" of the column M is damaged");
    // One more than the 32-bit maximum fails as damaged instead of wrapping around to 0.
    EXPECT_FAILURE(WithRaw(5, "4294967296").GetMemoBlock(5),
                   "t.dbf in DIR: record 9: the memo pointer \"4294967296\" of the column M is damaged");
}

TEST_F(DbfRecordTest, ReadsNumbersAndDates) {
    EXPECT_EQ(WithRaw(1, "  -42").GetInteger(1), -42);
    EXPECT_EQ(WithRaw(1, "42   ").GetInteger(1), 42);
    // A blank numeric field is no value, not zero.
    EXPECT_EQ(WithRaw(1, "     ").GetInteger(1), std::nullopt);
    // A column with two decimals reads as an integer only when the fraction is zero: 7.00 gives 7
    // but 7.50 fails.
    EXPECT_EQ(WithRaw(2, "  7.00").GetInteger(2), 7);
    EXPECT_FAILURE(WithRaw(2, "  7.50").GetInteger(2), "t.dbf in DIR: record 5: the column N2 holds \"7.50\", which is not a whole number");
    EXPECT_FAILURE(WithRaw(1, "*****").GetInteger(1), "t.dbf in DIR: record 6: the column N holds \"*****\", which is not a number");
    EXPECT_EQ(WithRaw(4, "20030305").GetDate(4), (DbfDate{2003, 3, 5}));
    EXPECT_TRUE(WithRaw(4, "        ").GetDate(4).IsEmpty());
    // A blank date and an all-zero date both read as empty; an impossible day such as 30 February
    // fails.
    EXPECT_TRUE(WithRaw(4, "00000000").GetDate(4).IsEmpty());
    EXPECT_FAILURE(WithRaw(4, "20030230").GetDate(4), "t.dbf in DIR: record 10: the column D holds \"20030230\", which is not a date");
    // Character text ends at the first NUL byte.
    EXPECT_EQ(WithRaw(0, std::string("ab\0\0\0", 5)).GetText(0), "ab");
}

TEST_F(DbfRecordTest, WritingIsStrict) {
    DbfRecord r = m_table->NewRecord();
    // Text too long for a character column is cut to the column's width without failing.
    r.SetText(0, "abcdefgh");
    EXPECT_EQ(r.GetText(0), "abcde");
    r.SetText(0, "ab");
    EXPECT_EQ(r.Bytes().substr(1, 5), "ab   ");
    r.SetInteger(1, -9999);
    EXPECT_EQ(r.Bytes().substr(6, 5), "-9999");
    const std::string before = r.Bytes();
    EXPECT_FAILURE(r.SetInteger(1, 100000), "t.dbf in DIR: the number 100000 does not fit the column N (5 characters)");
    // With two decimals, 1000 is written as 1000.00, seven characters, which does not fit the
    // six-character column.
    EXPECT_FAILURE(r.SetInteger(2, 1000), "t.dbf in DIR: the number 1000.00 does not fit the column N2 (6 characters)");
    EXPECT_FAILURE(r.SetText(1, "12x"), "t.dbf in DIR: \"12x\" is not a number for the column N");
    EXPECT_FAILURE(r.SetDate(4, (DbfDate{2023, 2, 29})), "t.dbf in DIR: 2023-2-29 is not a valid date for the column D");
    // None of the refused calls changed any byte of the record.
    EXPECT_EQ(r.Bytes(), before);
    r.SetInteger(2, 12);
    EXPECT_EQ(r.GetText(2), "12.00");
    // 2024 is a leap year, so 29 February is accepted here while the 2023 date above was refused.
    r.SetDate(4, DbfDate{2024, 2, 29});
    EXPECT_EQ(r.GetText(4), "20240229");
    r.SetBool(3, false);
    EXPECT_EQ(r.GetBool(3), false);
    EXPECT_FAILURE(r.GetInteger(0), "t.dbf in DIR: the column C is a character column and cannot be read as a number");
    EXPECT_FAILURE(r.SetText(5, "x"), "t.dbf in DIR: the column M is a memo column and cannot be written as text");
    // Columns are numbered 0 to 5, so index 6 is out of range.
    EXPECT_FAILURE(r.GetText(6), "t.dbf in DIR: there is no column number 6 (the table has 6)");
}

TEST_F(DbfRecordTest, MemoTextIsStoredAsGiven) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "riadok " + std::to_string(i) + " \x9A\xE8\r\n";  // several blocks
    // With 512-byte blocks and two end markers, 510 bytes fill one block exactly, 511 spill one
    // byte into a second block, and 70000 bytes take many blocks.
    const std::vector<std::string> memos = {std::string("x"), std::string(510, 'a'), std::string(511, 'b'), text,
                                            std::string(70000, 'c'), "y"};
    std::vector<uint32_t> blocks;
    for (const std::string& memo : memos) {
        DbfRecord r = m_table->NewRecord();
        r.SetMemo(5, memo);
        const uint32_t recno = m_table->Append(r);
        blocks.push_back(m_table->Read(recno).GetMemoBlock(5));
        EXPECT_EQ(m_table->ReadMemo(blocks.back()), memo);
    }
    // One string reused for memos longer and shorter than the one before.
    std::string reused = "left over";
    // The order alternates longer and shorter memos, so the out-parameter must be grown and cut
    // without leaving any old tail.
    for (size_t i : {0, 3, 1, 4, 5, 2, 4, 0}) {
        m_table->ReadMemo(blocks[i], reused);
        EXPECT_EQ(reused, memos[i]) << i;
    }
    // Block 0 is no memo and reads as an empty string.
    m_table->ReadMemo(0, reused);
    EXPECT_EQ(reused, "");
    DbfRecord r = m_table->NewRecord();
    r.SetMemo(5, std::string("a\x1A" "b"));
    // The III+ format ends a memo at 0x1A, so text holding that byte is refused and not stored cut
    // short.
    EXPECT_FAILURE(m_table->Append(r),
                   "t.dbt in DIR: the memo text holds the byte 0x1A, which ends a memo in a dBASE III+ memo file");
}

// Where a new memo goes must not depend on the memo header's next-free
// number: a stale one would overwrite memos, a damaged one leave a huge hole.
TEST(DbfTable, NewMemosGoAfterTheEndWhateverTheHeaderSays) {
    // The tested next-free values include 0, 1, 2 and one far past the end of the file.
    for (const uint32_t nextFree : {0u, 1u, 2u, 0x7FFFFFFFu}) {
        TempDir dir;
        MakeCatalogue(dir, 3);
        std::string dbt = ReadBytes(dir / "main.dbt");
        const size_t sizeBefore = dbt.size();
        format::PutLe32(dbt.data(), nextFree);
        WriteBytes(dir / "main.dbt", dbt);
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        AppendDisc(*table, SampleDisc(4));
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(ReadDisc(*table, uint32_t(i - 1)), SampleDisc(i)) << nextFree;
        const std::string after = ReadBytes(dir / "main.dbt");
        // The memo file grows by the text plus two end markers, rounded up to whole 512-byte
        // blocks; for example 600 bytes take 602 and add 1024.
        EXPECT_EQ(after.size(), sizeBefore + (SampleDisc(4).files.size() + 2 + 511) / 512 * 512) << nextFree;
        // After the append the header's next-free number is the file's block count, whatever it
        // held before.
        EXPECT_EQ(format::GetLe32(after.data()), after.size() / 512) << nextFree;
    }
}

// A dBASE IV table made from a new one: version byte 0x8B and a memo file
// with a 64-byte block size, as dBASE IV writes them.
TEST(DbfTable, WritesAndReadsDbase4Memos) {
    for (const uint32_t blockSize : {64u, 512u, 1024u}) {
        TempDir dir;
        DbfTable::Create(dir / "main.dbf", CatalogueFields());
        std::string dbf = ReadBytes(dir / "main.dbf");
        dbf[0] = char(0x8B);
        WriteBytes(dir / "main.dbf", dbf);
        // The file is at least the 512-byte header, or one whole block when blocks are larger.
        std::string dbt(std::max(512u, blockSize), '\0');
        // The next-free block is the first one after the header: 64 gives (512 + 63) / 64 = 8, and
        // 512 and 1024 both give 1.
        format::PutLe32(dbt.data(), (512 + blockSize - 1) / blockSize);
        format::PutLe16(dbt.data() + 20, uint16_t(blockSize));
        WriteBytes(dir / "main.dbt", dbt);
        {
            auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
            EXPECT_EQ(table->MemoBlockSize(), blockSize);
            for (int i = 1; i <= 4; ++i) AppendDisc(*table, SampleDisc(i));
            Disc withEof = SampleDisc(5);
            // In this format the length is stored in the block header, so 0x1A bytes are kept as
            // text.
            withEof.files += "\x1A\x1A end marker bytes are data here";
            AppendDisc(*table, withEof);
        }
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        EXPECT_EQ(table->VersionByte(), 0x8B);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(ReadDisc(*table, uint32_t(i - 1)), SampleDisc(i));
        EXPECT_EQ(ReadDisc(*table, 4).files, SampleDisc(5).files + "\x1A\x1A end marker bytes are data here");
        const uint32_t block = table->Read(0).GetMemoBlock(4);
        // A memo starts at its block number times the block size.
        const std::string memo = ReadBytes(dir / "main.dbt").substr(size_t(block) * blockSize, 8);
        EXPECT_EQ(memo.substr(0, 4), std::string("\xFF\xFF\x08\x00", 4));
        // The stored length counts the 8-byte block header as well as the text.
        EXPECT_EQ(format::GetLe32(memo.data() + 4), SampleDisc(1).files.size() + 8);
    }
}

}  // namespace

// The bytes new memos take on disk, several in one append (the empty one
// takes none): dBASE III+ text, two end markers and NULs to the block end;
// dBASE IV a block header with the length, the text and NULs. Texts that end
// exactly at, just before and just after a block edge, and one over many
// blocks.
TEST(DbfTable, AppendedMemosHaveTheirExactBytesOnDisk) {
    for (const bool dbase4 : {false, true}) {
        const uint32_t blockSize = dbase4 ? 64 : 512;
        // head is the number of bytes each memo takes besides its text: two end markers for III+,
        // or the 8-byte block header for IV.
        const uint32_t head = dbase4 ? 8 : 2;  // bytes besides the text
        TempDir dir;
        MemoFile memo = MemoFile::Create(dir / "t.dbt", blockSize, dbase4, "t");
        const std::string before = ReadBytes(dir / "t.dbt");
        std::string many;
        for (int i = 0; i < 400; ++i) many += "\\Zlo\x9Eka_" + std::to_string(i) + "\\s\xFA" "bor.mp3,A---,1.1.2001,7\r\n";
        // The sizes make text plus head fill a block exactly, fall one byte short of it or go one
        // byte over it.
        const std::vector<std::string> texts = {"x", "", std::string(blockSize - head, 'a'),
                                                std::string(blockSize - head - 1, 'b'),
                                                std::string(blockSize - head + 1, 'c'), many};
        const std::vector<uint32_t> blocks = memo.Append(std::vector<std::string_view>(texts.begin(), texts.end()), false);

        std::string expected = before;
        std::vector<uint32_t> expectedBlocks;
        for (const std::string& text : texts) {
            if (text.empty()) {
                expectedBlocks.push_back(0);
                continue;
            }
            // Each memo starts on a block boundary, so its block number is the expected length so
            // far divided by the block size.
            expectedBlocks.push_back(uint32_t(expected.size() / blockSize));
            if (dbase4) {
                expected += std::string("\xFF\xFF\x08\x00", 4);
                std::string length(4, '\0');
                format::PutLe32(length.data(), uint32_t(text.size() + 8));
                expected += length + text;
            } else {
                expected += text + "\x1A\x1A";
            }
            // The outer modulo gives no padding when already aligned; for 64-byte blocks, 56 + 8
            // needs 0 NULs, 55 + 8 needs 1 and 57 + 8 needs 63.
            expected.append((blockSize - expected.size() % blockSize) % blockSize, '\0');
        }
        // After the appends the header's first four bytes hold the total block count as the next
        // free block.
        format::PutLe32(expected.data(), uint32_t(expected.size() / blockSize));
        EXPECT_EQ(blocks, expectedBlocks) << dbase4;
        EXPECT_EQ(ReadBytes(dir / "t.dbt"), expected) << dbase4;
        // Reading each returned block gives back exactly its text, and block 0 for the empty text
        // gives an empty string.
        for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(memo.Read(blocks[i]), texts[i]) << dbase4 << " " << i;
    }
}
