// Our tables against other dBASE readers and writers: Debian's python3-dbf and
// python3-dbfread and Perl XBase. Each tool prints a table in one canonical
// text form (see dbf_tool.py); the engine's view of the same file must be
// identical. A missing tool fails the test: these checks must never be
// skipped silently.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "../dbase/DbfFixtures.h"
#include "catalogue/ResultSet.h"
#include "../support/DamagedCatalogue.h"
#include "catalogue/CatalogueCheck.h"
#include "dbase/DbfTable.h"
#include "maintenance/CataloguePack.h"
#include "maintenance/SchemaUpgrade.h"

using namespace mavora;
using namespace mavora::dbase;
using namespace mavora::testing;

namespace {

// The folder holding dbf_tool.py and xbase_tool.pl, under the source tree that the build names.
const std::string kToolDir = std::string(MAVORA_SOURCE_DIR) + "/tests/interop/";

// Wraps text in single quotes for the shell and turns each quote inside into '\'', which closes
// the quoting, adds an escaped quote and reopens it; it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a command; its standard output, or a test failure with its errors.
std::string RunTool(const std::string& command) {
    TempDir errDir;
    const std::string errFile = (errDir / "stderr").string();
    // stderr goes to a temporary file so it can be shown only when the tool fails, while stdout is
    // read through the pipe.
    FILE* pipe = ::popen((command + " 2>" + Quote(errFile)).c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string out;
    char buffer[65536];
    // Reads in 64 KiB chunks until fread returns 0.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    // A tool killed by a signal also fails here. The output is still returned, so the caller's
    // comparison reports too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << command << " failed (status " << status << "):\n" << ReadBytes(errFile);
    return out;
}

// Runs the Python helper with a subcommand and a quoted path as its last argument.
std::string PythonTool(const std::string& command, const std::filesystem::path& path) {
    return RunTool("/usr/bin/python3 " + Quote(kToolDir + "dbf_tool.py") + " " + command + " " + Quote(path.string()));
}

// The arguments go through unquoted, so callers quote any paths they pass.
std::string XBaseTool(const std::string& args) { return RunTool("perl " + Quote(kToolDir + "xbase_tool.pl") + " " + args); }

// Two lowercase hex digits per byte, high nibble first, so 0xC8 becomes "c8". Text and memo bytes
// are compared exactly, whatever their encoding.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A numeric column's text without the trailing zeros of its fraction.
std::string CanonNumber(std::string text) {
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

// The engine's view of a table in the tools' canonical form.
std::string Dump(const std::filesystem::path& dbf, bool liveOnly) {
    // Each record gives one line: "*" for deleted or "-" for live, then "|NAME=value" per field.
    // liveOnly leaves deleted records out for the reader compared against it.
    auto table = DbfTable::Open(dbf, OpenMode::Shared);
    const auto& fields = table->Fields();
    std::string out;
    for (const DbfRecord& r : table->ReadRange(0, table->RecordCount())) {
        if (liveOnly && r.IsDeleted()) continue;
        out += r.IsDeleted() ? "*" : "-";
        for (size_t i = 0; i < fields.size(); ++i) {
            const int f = int(i);
            out += "|" + fields[i].name + "=";
            switch (fields[i].type) {
                case FieldType::Character: out += Hex(r.GetText(f)); break;
                case FieldType::Numeric: out += CanonNumber(r.GetText(f)); break;
                case FieldType::Logical: {
                    const auto b = r.GetBool(f);
                    // An unset logical value prints as nothing rather than T or F.
                    out += b ? (*b ? "T" : "F") : "";
                    break;
                }
                // An empty date prints as nothing, and any other date prints as its stored text.
                case FieldType::Date: out += r.GetDate(f).IsEmpty() ? "" : r.GetText(f); break;
                case FieldType::Memo: out += Hex(table->ReadMemo(r.GetMemoBlock(f))); break;
            }
        }
        out += "\n";
    }
    return out;
}

// Every reader sees exactly what the engine sees.
void ExpectAllReadersAgree(const std::filesystem::path& dbf, bool withDbfread) {
    // An empty dump would let every comparison pass, so it stops the test.
    const std::string ours = Dump(dbf, false);
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(PythonTool("dump-dbf", dbf), ours) << "python3-dbf";
    if (withDbfread) {
        // python3-dbfread is compared against the live records only.
        EXPECT_EQ(PythonTool("dump-dbfread", dbf), Dump(dbf, true)) << "python3-dbfread";
    }
    EXPECT_EQ(XBaseTool("dump " + Quote(dbf.string())), ours) << "XBase";
}

TEST(Interop, TableWrittenByPythonDbfReadsExactly) {
    TempDir dir;
    // The helper writes pyt.dbf into the folder and prints its own canonical dump of it.
    const std::string written = PythonTool("write-dbf", dir.Path());
    ASSERT_NE(written.find("|SUBORY="), std::string::npos);
    EXPECT_EQ(Dump(dir / "pyt.dbf", false), written);
    auto table = DbfTable::Open(dir / "PYT.DBF", OpenMode::Shared);
    // The engine reports the version and language bytes the Python writer stored.
    EXPECT_EQ(table->VersionByte(), 0x83);
    EXPECT_EQ(table->LanguageByte(), 0xC8);
}

TEST(Interop, Dbase4TablesWrittenByXBaseReadExactly) {
    // Three memo block sizes, each written by XBase into its own folder.
    for (const int blockSize : {512, 64, 1024}) {
        SCOPED_TRACE(blockSize);
        TempDir dir;
        const std::string written = XBaseTool("write " + Quote(dir.Path().string()) + " " + std::to_string(blockSize));
        ASSERT_NE(written.find("|SUBORY="), std::string::npos);
        EXPECT_EQ(Dump(dir / "xb.dbf", false), written);
        auto table = DbfTable::Open(dir / "xb.dbf", OpenMode::Shared);
        EXPECT_EQ(table->VersionByte(), 0x8B);
        EXPECT_EQ(table->MemoBlockSize(), uint32_t(blockSize));
    }
}

// Inserts, edits, deletes: the day-to-day changes of a catalogue.
void EditCatalogue(const std::filesystem::path& dbf) {
    auto table = DbfTable::Open(dbf, OpenMode::Shared);
    DbfRecord second = table->Read(1);
    second.SetText(1, "PREMENOVAN\xDD " + kSlovakName);
    second.SetMemo(4, "\\nov\xFD\\s\xFA\x62or.txt,A---,1.1.2020,1\r\n\\dal\x9A\xED,----,1.1.2020,0\r\n");
    table->Write(1, second);
    DbfRecord third = table->Read(2);
    third.SetMemo(4, "");
    third.SetText(5, "");
    table->Write(2, third);
    DbfRecord fourth = table->Read(3);
    fourth.SetDeleted(true);
    table->Write(3, fourth);
    Disc seventh = SampleDisc(7);
    seventh.files = std::string(5000, 'z') + "\r\n";
    AppendDisc(*table, seventh);
    DbfRecord first = table->Read(0);
    first.SetDate(6, DbfDate{2003, 3, 5});
    first.SetText(9, "XX_NM");
    table->Write(0, first);
}

TEST(Interop, CataloguesWrittenByTheEngineReadExactlyInOtherReaders) {
    TempDir dir;
    MakeCatalogue(dir, 6);
    EditCatalogue(dir / "main.dbf");
    ExpectAllReadersAgree(dir / "main.dbf", true);

    {
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Exclusive);
        table->Pack();
        // Six discs plus the appended one, less the deleted one, leaves six.
        EXPECT_EQ(table->RecordCount(), 6u);
    }
    ExpectAllReadersAgree(dir / "main.dbf", true);

    {
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Exclusive);
        // New columns on a table that already has records; they take indices 11 to 14, after the
        // catalogue's own columns.
        table->AddColumn({"ZANER", FieldType::Character, 20, 0});
        table->AddColumn({"KONTROLA", FieldType::Date, 8, 0});
        table->AddColumn({"CENA", FieldType::Numeric, 9, 2});
        table->AddColumn({"HODNOTENIE", FieldType::Memo, 10, 0});
        DbfRecord r = table->Read(4);
        r.SetText(11, "dr\xE1ma");
        // A leap day, set in the new date column.
        r.SetDate(12, DbfDate{2024, 2, 29});
        // The numeric column is filled from text, and CanonNumber makes its stored padding compare
        // equal.
        r.SetText(13, "-12.5");
        r.SetMemo(14, "v\xFD" "born\xFD\r\nfilm\r\n");
        table->Write(4, r);
    }
    ExpectAllReadersAgree(dir / "main.dbf", true);
}

TEST(Interop, PythonDbfTableKeepsItsFormAfterOurChanges) {
    TempDir dir;
    PythonTool("write-dbf", dir.Path());
    {
        auto table = DbfTable::Open(dir / "pyt.dbf", OpenMode::Shared);
        DbfRecord r = table->NewRecord();
        r.SetInteger(0, 5);
        r.SetText(1, kSlovakName);
        r.SetMemo(3, "prv\xFD riadok\r\ndruh\xFD riadok\r\n");
        table->Append(r);
        DbfRecord first = table->Read(0);
        first.SetMemo(3, "zmenen\xE9\r\n");
        table->Write(0, first);
    }
    ExpectAllReadersAgree(dir / "pyt.dbf", true);
    {
        auto table = DbfTable::Open(dir / "pyt.dbf", OpenMode::Exclusive);
        table->Pack();
        EXPECT_EQ(table->RecordCount(), 4u);
        // Pack keeps the version byte the Python writer chose.
        EXPECT_EQ(table->VersionByte(), 0x83);
    }
    ExpectAllReadersAgree(dir / "pyt.dbf", true);
}

// dBASE IV: XBase is the reader (python3-dbfread adds 8 bytes to these memos,
// python3-dbf does not open dBASE IV tables with memo).
TEST(Interop, Dbase4TablesEditedAndPackedByTheEngineReadExactlyInXBase) {
    for (const int blockSize : {512, 64}) {
        SCOPED_TRACE(blockSize);
        TempDir dir;
        XBaseTool("write " + Quote(dir.Path().string()) + " " + std::to_string(blockSize));
        const std::filesystem::path dbf = dir / "xb.dbf";
        {
            auto table = DbfTable::Open(dbf, OpenMode::Shared);
            DbfRecord r = table->NewRecord();
            r.SetInteger(0, 6);
            r.SetText(1, kSlovakName);
            // A memo of 300 bytes and more, which takes several blocks when a block is 64 bytes.
            r.SetMemo(3, std::string(300, 'm') + "\r\n" + kSlovakName + "\r\n");
            table->Append(r);
            DbfRecord second = table->Read(1);
            second.SetMemo(3, "teraz s textom\r\n");
            table->Write(1, second);
        }
        const std::string ours = Dump(dbf, false);
        EXPECT_EQ(XBaseTool("dump " + Quote(dbf.string())), ours);
        {
            auto table = DbfTable::Open(dbf, OpenMode::Exclusive);
            table->Pack();
            table->AddColumn({"ZANER", FieldType::Character, 20, 0});
            EXPECT_EQ(table->VersionByte(), 0x8B);
            EXPECT_EQ(table->MemoBlockSize(), uint32_t(blockSize));
        }
        // After pack and a new column, XBase still reads what the engine reads.
        EXPECT_EQ(XBaseTool("dump " + Quote(dbf.string())), Dump(dbf, false));
    }
}


// After each schema upgrade and after a delete with pack, the other readers
// see the new columns and every record.
TEST(Interop, CataloguesUpgradedAndPackedByTheProgramReadExactlyInOtherReaders) {
    TempDir dir;
    // Only the first six catalogue columns, so the table starts at the schema the upgrades begin
    // from.
    std::vector<FieldDef> base = CatalogueFields();
    base.resize(6);
    // MakeCatalogue lays out the folder, and its table and memo file are then replaced by the
    // six-column table.
    MakeCatalogue(dir, 0);
    std::filesystem::remove(dir / "main.dbf");
    std::filesystem::remove(dir / "main.dbt");
    DbfTable::Create(dir / "main.dbf", base);
    {
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        for (int i = 1; i <= 5; ++i) {
            Disc d = SampleDisc(i);
            // Odd discs get "film" with their number, and even ones get "koncert".
            d.note = i % 2 ? "film " + std::to_string(i) : "koncert";
            AppendDisc(*table, d);
        }
    }
    const std::vector<std::string> added = {"IN_DATE_1", "POZIC", "D_POZIC", "MOV_FLAG", "INE_F"};
    size_t columns = 6;
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        TableComponent table1;
        UpgradeBoard quiet;
        ASSERT_EQ(UpgradeCatalogue(dir.Path(), level, table1, quiet), UpgradeOutcome::Upgraded);
        // Levels 1 to 4 add 1, 2, 1 and 1 columns. After level 2 the count is 9, so the first
        // three names, up to D_POZIC, must appear.
        columns += level == 2 ? 2 : 1;
        const std::string dump = PythonTool("dump-dbf", dir / "main.dbf");
        for (size_t i = 0; i < columns - 6; ++i) EXPECT_NE(dump.find("|" + added[i] + "="), std::string::npos);
        ExpectAllReadersAgree(dir / "main.dbf", true);
    }
    ResultSet query;
    query.SetDatabaseDir(dir.Path());
    query.SetSql("select * from main.dbf");
    query.Open();
    // The third record is deleted and packed away, so five becomes four.
    query.MoveTo(2);
    TableComponent table1;
    DeleteCurrentRecord(table1, query);
    PackCatalogue(table1, query);
    EXPECT_EQ(query.RecordCount(), 4);
    query.Close();
    ExpectAllReadersAgree(dir / "main.dbf", true);
}

// A dBASE IV catalogue made by another program keeps its version byte and
// memo block size through pack and upgrade, and XBase still reads it.
TEST(Interop, Dbase4CatalogueKeepsItsFormThroughPackAndUpgrade) {
    for (const int blockSize : {512, 64}) {
        SCOPED_TRACE(blockSize);
        TempDir dir;
        XBaseTool("write " + Quote(dir.Path().string()) + " " + std::to_string(blockSize));
        // Renamed to main so the catalogue functions find the table and its memo file.
        std::filesystem::rename(dir / "xb.dbf", dir / "main.dbf");
        std::filesystem::rename(dir / "xb.dbt", dir / "main.dbt");
        {
            // XBase cannot read a dBASE IV memo that fills its blocks exactly
            // when it is the last one of the file (it asks for one block
            // more): a disc after the fifth keeps that memo from being last.
            auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
            DbfRecord r = table->NewRecord();
            r.SetInteger(0, 6);
            r.SetMemo(3, "posledn\xFD\r\n");
            table->Append(r);
        }
        {
            ResultSet query;
            TableComponent table1;
            query.SetDatabaseDir(dir.Path());
            // The appended record makes six, and pack leaves five.
            PackCatalogue(table1, query);
            EXPECT_EQ(query.RecordCount(), 5);
        }
        TableComponent table1;
        UpgradeBoard quiet;
        // Level 2 adds POZIC and D_POZIC, so D_POZIC ends the field list.
        ASSERT_EQ(UpgradeCatalogue(dir.Path(), 2, table1, quiet), UpgradeOutcome::Upgraded);
        auto table = DbfTable::Open(dir / "main.dbf", OpenMode::Shared);
        EXPECT_EQ(table->VersionByte(), 0x8B);
        EXPECT_EQ(table->MemoBlockSize(), uint32_t(blockSize));
        EXPECT_EQ(table->Fields().back().name, "D_POZIC");
        table.reset();
        const std::string xbase = XBaseTool("dump " + Quote((dir / "main.dbf").string()));
        EXPECT_EQ(xbase, Dump(dir / "main.dbf", false));
        // Both new columns are empty and adjacent in XBase's dump.
        EXPECT_NE(xbase.find("|POZIC=|D_POZIC="), std::string::npos);
        // The memo backup keeps the block size as little-endian bytes at offset 20: 512 gives 0x00
        // then 0x02.
        EXPECT_EQ(ReadBytes(dir / "main.dbt.bak").substr(20, 2), std::string({char(blockSize & 255), char(blockSize >> 8)}));
    }
}

// What repair leaves of a damaged catalogue checks clean and is read alike
// by every reader, deleted records and dropped memos included.
TEST(Interop, RepairedCataloguesReadExactlyInOtherReaders) {
    TempDir dir;
    MakeDamagedCatalogue(dir.Path());
    std::string bytes = ReadBytes(dir / "main.dbf");
    // The little-endian 16-bit value at offset 8 is the header length, so that byte is the first
    // record's deletion flag.
    bytes[format::GetLe16(bytes.data() + 8)] = '*';  // the first disc deleted
    WriteBytes(dir / "main.dbf", bytes);
    // Repair reports at least one change, and a check afterwards finds nothing.
    EXPECT_FALSE(RepairCatalogue(dir.Path()).empty());
    EXPECT_EQ(CheckCatalogue(dir.Path()), std::vector<std::string>());
    ExpectAllReadersAgree(dir / "main.dbf", true);
}

// Bytes Windows-1250 leaves undefined, stored by another program: python3-
// dbfread cannot decode them and fails on the whole table. check reports
// them, repair makes each one "?", and every reader then reads the table.
TEST(Interop, RepairReplacesUndefinedBytesSoThatDbfreadReadsTheTable) {
    TempDir dir;
    CreateCatalogue(dir.Path());
    {
        ResultSet query;
        query.SetDatabaseDir(dir.Path());
        query.SetSql(kCatalogueSql);
        query.Open();
        for (int n = 1; n <= 2; ++n) {
            query.Insert();
            query.SetInteger(kPORADIE, n);
            query.SetText(kNAZOV_CD, "DISC_" + std::to_string(n));
            query.SetBool(kCONT_MP3, false);
            query.SetInteger(kSUBOROV_CD, 1);
            query.SetMemoLines(kSUBORY, {"\\name" + std::to_string(n) + ".txt,A---,2.1.2001,12"});
            query.Post();
        }
    }
    // Writes raw bytes over the first record's name. Two of them are among the undefined bytes
    // that check counts.
    PokeCell(dir / "main.dbf", 0, "NAZOV_CD", "x\x81y\x98z ");  // over DISC_1
    std::string memo = ReadBytes(dir / "main.dbt");
    // One byte of the second record's memo replaces the "n" of name2.
    memo.replace(memo.find("name2"), 1, "\x90");
    WriteBytes(dir / "main.dbt", memo);
    const std::vector<std::string> found = CheckCatalogue(dir.Path());
    ASSERT_EQ(found.size(), 2u);
    // Messages number records from 1 and name their PORADIE value.
    EXPECT_NE(found[0].find("record 1 (PORADIE 1): the column NAZOV_CD holds 2 bytes that Windows-1250 leaves "
                            "undefined"),
              std::string::npos)
        << found[0];
    EXPECT_NE(found[1].find("record 2 (PORADIE 2): the column SUBORY holds 1 byte that Windows-1250 leaves undefined"),
              std::string::npos)
        << found[1];

    RepairCatalogue(dir.Path());
    EXPECT_EQ(CheckCatalogue(dir.Path()), std::vector<std::string>());
    auto table = DbfTable::Open(dir / "main.dbf", OpenMode::ReadOnly);
    // Each of the two bytes between the letters becomes "?", and the trailing space does not show
    // in the text read.
    EXPECT_EQ(table->Read(0).GetText(table->FieldIndex(kNAZOV_CD)), "x?y?z");
    // The replaced memo byte reads back as "?" in place of the "n".
    EXPECT_EQ(table->ReadMemo(table->Read(1).GetMemoBlock(table->FieldIndex(kSUBORY))),
              "\\?ame2.txt,A---,2.1.2001,12\r\n");
    ExpectAllReadersAgree(dir / "main.dbf", true);
}

}  // namespace
