// Damaged files, made by cutting or flipping bytes of a good table: each gives
// a Failure naming the file and the problem, never a crash or a wrong record.
#include <gtest/gtest.h>

#include <functional>

#include "DbfFixtures.h"
#include "dbase/DbfFormat.h"

using namespace mavora;
using namespace mavora::dbase;
using namespace mavora::testing;

namespace {

constexpr size_t kHeaderLength = 32 + 11 * 32 + 1;  // the catalogue fixture
constexpr size_t kRecordLength = 510;

// Column descriptor i of the fixture starts here.
size_t Descriptor(int i) { return 32 + size_t(i) * 32; }

struct Damage {
    const char* what;
    std::function<void(std::string& dbf, std::string& dbt)> change;
    const char* failure;  // of Open
};

TEST(DbfDamage, OpenNamesTheFileAndTheProblem) {
    const Damage cases[] = {
        {"table cut inside the header", [](std::string& dbf, std::string&) { dbf.resize(20); },
         "main.dbf: the file is too short for a dBASE header (20 bytes)"},
        {"table cut inside the descriptors", [](std::string& dbf, std::string&) { dbf.resize(200); },
         "main.dbf: the header length 385 does not fit a file of 200 bytes"},
        {"empty table file", [](std::string& dbf, std::string&) { dbf.clear(); },
         "main.dbf: the file is too short for a dBASE header (0 bytes)"},
        {"unknown version byte", [](std::string& dbf, std::string&) { dbf[0] = 0x30; },
         "main.dbf: unknown version byte 0x30, not a dBASE III+ or dBASE IV table"},
        {"dBASE 7", [](std::string& dbf, std::string&) { dbf[0] = char(0x8C); },
         "main.dbf: this is a dBASE 7 table (version byte 0x8C), which the engine cannot open; save it as a dBASE "
         "IV or dBASE III+ table"},
        {"header length flipped high", [](std::string& dbf, std::string&) { dbf[9] = char(0x7F); },
         "main.dbf: the header length 32641 does not fit a file of 2426 bytes"},
        {"header length too small", [](std::string& dbf, std::string&) { format::PutLe16(dbf.data() + 8, 100); },
         "main.dbf: the column descriptors run past the header length 100"},
        {"header length below one column", [](std::string& dbf, std::string&) { format::PutLe16(dbf.data() + 8, 40); },
         "main.dbf: the header length 40 is too small for a table with columns"},
        {"record length flipped", [](std::string& dbf, std::string&) { dbf[10] = char(dbf[10] ^ 0x01); },
         "main.dbf: the record length 511 does not match the columns, which need 510"},
        {"descriptor end marker lost", [](std::string& dbf, std::string&) { dbf[Descriptor(11)] = ' '; },
         "main.dbf: the column descriptors run past the header length 385"},
        {"column type flipped", [](std::string& dbf, std::string&) { dbf[Descriptor(1) + 11] = 'X'; },
         "main.dbf: the column NAZOV_CD has the type 'X', which the engine does not read"},
        {"column type of a control byte", [](std::string& dbf, std::string&) { dbf[Descriptor(1) + 11] = 0x01; },
         "main.dbf: the column NAZOV_CD has the type 0x01, which the engine does not read"},
        {"logical column length flipped", [](std::string& dbf, std::string&) { dbf[Descriptor(2) + 16] = 2; },
         "main.dbf: the column CONT_MP3 is damaged: a logical column must be 1 byte wide, not 2"},
        {"column name damaged", [](std::string& dbf, std::string&) { dbf[Descriptor(3)] = char(0xE9); },
         "main.dbf: column 4 has a damaged name"},
        {"column name doubled", [](std::string& dbf, std::string&) { dbf.replace(Descriptor(7), 5, "INE_F"); },
         "main.dbf: the column INE_F appears twice"},
        {"memo file missing", [](std::string&, std::string& dbt) { dbt = "<remove>"; },
         "main.dbt: the memo file of the table does not exist"},
        {"memo file cut inside its header", [](std::string&, std::string& dbt) { dbt.resize(100); },
         "main.dbt: the file is too short for a memo header (100 bytes)"},
    };
    for (const Damage& c : cases) {
        TempDir dir;
        MakeCatalogue(dir, 4);
        std::string dbf = ReadBytes(dir / "main.dbf");
        std::string dbt = ReadBytes(dir / "main.dbt");
        ASSERT_EQ(dbf.size(), kHeaderLength + 4 * kRecordLength + 1);
        c.change(dbf, dbt);
        WriteBytes(dir / "main.dbf", dbf);
        if (dbt == "<remove>")
            std::filesystem::remove(dir / "main.dbt");
        else
            WriteBytes(dir / "main.dbt", dbt);
        SCOPED_TRACE(c.what);
        EXPECT_FAILURE(DbfTable::Open(dir / "main.dbf", OpenMode::Shared), c.failure);
    }
}

// Offset of a field of record recno in the fixture.
size_t FieldAt(uint32_t recno, size_t fieldOffset) { return kHeaderLength + recno * kRecordLength + fieldOffset; }
constexpr size_t kSuboryOffset = 1 + 6 + 254 + 1 + 8;

TEST(DbfDamage, RecordsAndMemosNameTheFileAndTheProblem) {
    const struct {
        const char* what;
        std::function<void(std::string& dbf, std::string& dbt)> change;
        std::function<void(DbfTable&)> use;
        const char* failure;
    } cases[] = {
        {"memo pointer past the end",
         [](std::string& dbf, std::string&) { dbf.replace(FieldAt(1, kSuboryOffset), 10, "     99999"); },
         [](DbfTable& t) { t.ReadMemo(t.Read(1).GetMemoBlock(4)); },
         "main.dbt: memo block 99999 lies beyond the end of the file"},
        {"memo pointer into the header",
         [](std::string& dbf, std::string&) { dbf.replace(FieldAt(1, kSuboryOffset), 10, "0         "); },
         [](DbfTable& t) { EXPECT_EQ(t.ReadMemo(t.Read(1).GetMemoBlock(4)), ""); }, nullptr},
        {"memo file cut inside the last memo", [](std::string&, std::string& dbt) { dbt.resize(4 * 512 + 100); },
         [](DbfTable& t) { t.ReadMemo(t.Read(3).GetMemoBlock(4)); },
         "main.dbt: memo block 4 has no end marker before the end of the file"},
        {"memo pointer damaged",
         [](std::string& dbf, std::string&) { dbf.replace(FieldAt(2, kSuboryOffset), 10, "   1x3    "); },
         [](DbfTable& t) { t.Read(2).GetMemoBlock(4); }, "main.dbf: the memo pointer \"1x3\" of the column SUBORY is damaged"},
        {"deletion flag damaged", [](std::string& dbf, std::string&) { dbf[FieldAt(1, 0)] = '\0'; },
         [](DbfTable& t) { t.ReadRange(0, 3); }, "main.dbf: record 2 is damaged (its deletion flag is 0x00)"},
        {"count larger than the file", [](std::string& dbf, std::string&) { format::PutLe32(dbf.data() + 4, 1000); },
         [](DbfTable& t) {
             EXPECT_EQ(t.RecordCount(), 4u);
             EXPECT_EQ(ReadDisc(t, 3), SampleDisc(4));
             t.Read(4);
         },
         "main.dbf: record 5 lies beyond the end of the table (4 records)"},
        {"table cut inside the last record", [](std::string& dbf, std::string&) { dbf.resize(dbf.size() - 100); },
         [](DbfTable& t) {
             EXPECT_EQ(t.RecordCount(), 3u);
             EXPECT_EQ(ReadDisc(t, 2), SampleDisc(3));
             t.Read(3);
         },
         "main.dbf: record 4 lies beyond the end of the table (3 records)"},
        {"count smaller than the file", [](std::string& dbf, std::string&) { format::PutLe32(dbf.data() + 4, 2); },
         [](DbfTable& t) {
             EXPECT_EQ(t.RecordCount(), 2u);
             t.Read(2);
         },
         "main.dbf: record 3 lies beyond the end of the table (2 records)"},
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
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        if (c.failure)
            EXPECT_FAILURE(c.use(*table), c.failure);
        else
            c.use(*table);
    }
}

// dBASE IV memo blocks carry their own header and length.
TEST(DbfDamage, Dbase4MemoBlocksAreChecked) {
    const struct {
        const char* what;
        size_t offset;  // into the first memo block
        std::string bytes;
        const char* failure;
    } cases[] = {
        {"signature flipped", 1, "\xFE", "main.dbt: memo block 8 is damaged: it does not start with a memo block header"},
        {"length too small", 4, std::string("\x07\0\0\0", 4), "main.dbt: memo block 8 is damaged: its length 7 is too small"},
        {"length past the end", 4, std::string("\xFF\xFF\xFF\x7F", 4), "main.dbt: memo block 8 runs past the end of the file"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        DbfTable::Create(dir / "main.dbf", CatalogueFields());
        std::string dbf = ReadBytes(dir / "main.dbf");
        dbf[0] = char(0x8B);
        WriteBytes(dir / "main.dbf", dbf);
        std::string dbt(512, '\0');
        format::PutLe32(dbt.data(), 8);
        format::PutLe16(dbt.data() + 20, 64);
        WriteBytes(dir / "main.dbt", dbt);
        {
            auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
            AppendDisc(*table, SampleDisc(1));
        }
        dbt = ReadBytes(dir / "main.dbt");
        dbt.replace(8 * 64 + c.offset, c.bytes.size(), c.bytes);
        WriteBytes(dir / "main.dbt", dbt);
        SCOPED_TRACE(c.what);
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        EXPECT_FAILURE(table->ReadMemo(table->Read(0).GetMemoBlock(4)), c.failure);
        EXPECT_FAILURE(table->ReadMemo(3), "main.dbt: memo block 3 lies inside the header of the memo file");
    }
}

TEST(DbfDamage, MemoBlockSizeOfDbase4HeaderIsChecked) {
    TempDir dir;
    DbfTable::Create(dir / "main.dbf", CatalogueFields());
    std::string dbf = ReadBytes(dir / "main.dbf");
    dbf[0] = char(0x8B);
    WriteBytes(dir / "main.dbf", dbf);
    WriteBytes(dir / "main.dbt", std::string(512, '\0'));
    EXPECT_FAILURE(DbfTable::Open(dir / "main.dbf", OpenMode::Shared),
                   "main.dbt: the memo block size 0 in the header is not valid");
}

}  // namespace
