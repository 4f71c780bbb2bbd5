// mavora-cli check and repair on a catalogue with one of each kind of damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../support/DamagedCatalogue.h"
#include "CliRun.h"
#include "dbase/DbfTable.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// m_dir holds the catalogue under test, and m_scratch is passed to every RunCli call.
class CheckRepair : public ::testing::Test {
protected:
    std::string Dir() const { return m_dir.Path().string(); }
    RunResult Run(const std::vector<std::string>& args) { return RunCli(args, m_scratch); }
    // Output with the catalogue's folder written DIR.
    std::string Shown(std::string text) const {
        // Each search starts again from the front, so every occurrence of the temporary folder is
        // replaced by DIR and the expected text does not depend on where the folder lies.
        for (size_t at; (at = text.find(Dir())) != std::string::npos;) text.replace(at, Dir().size(), "DIR");
        return text;
    }

    TempDir m_dir;
    TempDir m_scratch;
};

// Three discs with notes and file lists; the list of disc 2 spans several
// memo blocks, so that a pointer can land inside it.
void MakeThreeDiscs(const std::filesystem::path& dir) {
    // Disc 2 gets 40 file list lines so that its memo spans several memo blocks, and the other
    // discs get 2. SUBOROV_CD is set to each count so that check finds the counts consistent.
    CreateCatalogue(dir);
    ResultSet query;
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    for (int n = 1; n <= 3; ++n) {
        query.Insert();
        query.SetInteger(kPORADIE, n);
        query.SetText(kNAZOV_CD, "DISC_" + std::to_string(n));
        query.SetBool(kCONT_MP3, false);
        std::vector<std::string> lines;
        const int count = n == 2 ? 40 : 2;
        for (int i = 0; i < count; ++i)
            lines.push_back("\\d" + std::to_string(n) + "\\file_" + std::to_string(i) + ".txt,A---,2.1.2001,12");
        query.SetInteger(kSUBOROV_CD, count);
        query.SetMemoLines(kSUBORY, lines);
        query.SetText(kPOZNAMKA, "note " + std::to_string(n));
        query.SetDate(kIN_DATE_1, {2026, 1, 15});
        query.Post();
    }
}

// recno is 0-based, as the call with 1 for disc 2 shows. Returns the first memo block of that
// record's SUBORY memo, read through a read-only open.
uint32_t MemoBlockOf(const std::filesystem::path& dir, uint32_t recno) {
    auto table = dbase::DbfTable::Open(dir / "main.dbf", dbase::OpenMode::ReadOnly);
    return table->Read(recno).GetMemoBlock(table->FieldIndex(kSUBORY));
}

// Sorted, so comparisons do not depend on the order of directory iteration.
std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The list rows with every file count 0: what is left when the lists are lost.
std::string WithoutLists(std::string list) {
    for (const std::string count : {"False,2,", "False,40,"})
        for (size_t at; (at = list.find(count)) != std::string::npos;) list.replace(at, count.size(), "False,0,");
    return list;
}

// On an empty catalogue, check exits 0 and prints nothing. repair prints a single line, leaves
// main.dbf byte for byte as it was and makes no .broken copy.
TEST_F(CheckRepair, ACleanCatalogueChecksCleanAndRepairChangesNoRecord) {
    CreateCatalogue(m_dir.Path());
    RunResult r = Run({"check", Dir()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string dbf = ReadBytes(m_dir.Path() / "main.dbf");
    r = Run({"repair", Dir()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Shown(r.out), "main.dbf in DIR: check finds nothing to repair; the catalogue is left as it is\n");
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbf"), dbf);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "main.dbf.broken"));
    EXPECT_EQ(Run({"check", Dir()}).code, 0);
}

// check exits 1, writes every finding to stdout and nothing to stderr, and changes neither file.
// It names the leftover main.dbf.new but keeps it. The shared running number of records 6 and 1
// appears only as a note.
TEST_F(CheckRepair, CheckFindsEveryInconsistencyAndChangesNothing) {
    MakeDamagedCatalogue(m_dir.Path());
    WriteBytes(m_dir.Path() / "main.dbf.new", "left by a pack that died before its commit point");
    const std::string dbf = ReadBytes(m_dir.Path() / "main.dbf");
    const std::string dbt = ReadBytes(m_dir.Path() / "main.dbt");
    const RunResult r = Run({"check", Dir()});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Shown(r.out),
              "main.dbf in DIR: files of an interrupted pack or column addition lie beside the table (main.dbf.new and "
              "the like); opening the catalogue with write permission (or repair) removes them\n"
              "main.dbf in DIR: the header counts 3 records, but the file holds 7 complete records\n"
              "main.dbf in DIR: record 2 (PORADIE 2): the deletion flag is 0x00 (neither blank nor \"*\"; read as a "
              "present record)\n"
              "main.dbf in DIR: record 3 (PORADIE 3): the column IN_DATE_1 holds \"2026AB15\", which is not a date\n"
              "main.dbf in DIR: record 4 (PORADIE 4): the column SUBOROV_CD holds \"abc\", which is not a number\n"
              "main.dbt in DIR: record 5 (PORADIE 5): memo block 99999 lies beyond the end of the file\n"
              "main.dbt in DIR: record 6 (PORADIE 1): file list line 3 cannot be read: \"broken\"\n"
              "main.dbf in DIR: record 6 (PORADIE 1): SUBOROV_CD is 2, but the file list has 3 lines\n"
              "main.dbf in DIR: record 6 (PORADIE 1): its running number is also that of record 1 (PORADIE 1) (a note: "
              "running numbers may repeat; this is no fault)\n"
              "main.dbt in DIR: record 7 (PORADIE 7): memo block 7 has no end marker before the end of the file\n");
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbf"), dbf);
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbt"), dbt);
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() / "main.dbf.new"));
}

// Three discs with the header counting two: the third is whole (its memo
// and record were written, the count was not). check names it; the next
// writer counts it, so a scan adds a fourth disc instead of writing over the
// third.
TEST_F(CheckRepair, AWholeRecordBeyondTheCountIsReportedAndKept) {
    // Three whole records are written, then the header count at offset 4 is lowered to 2.
    CreateCatalogue(m_dir.Path());
    {
        ResultSet query;
        query.SetDatabaseDir(m_dir.Path());
        query.SetSql(kCatalogueSql);
        query.Open();
        for (int n = 1; n <= 3; ++n) {
            query.Insert();
            query.SetInteger(kPORADIE, n);
            query.SetText(kNAZOV_CD, "DISC_" + std::to_string(n));
            query.SetMemoLines(kSUBORY, {"\\d" + std::to_string(n) + ",----,1.1.2001,0"});
            query.SetInteger(kSUBOROV_CD, 1);
            query.Post();
        }
    }
    std::string dbf = ReadBytes(m_dir.Path() / "main.dbf");
    dbase::format::PutLe32(dbf.data() + 4, 2);
    WriteBytes(m_dir.Path() / "main.dbf", dbf);

    RunResult r = Run({"check", Dir()});
    EXPECT_EQ(r.code, 1) << r.err;
    // check names record 3 as whole and beyond the count, and writes nothing.
    EXPECT_EQ(Shown(r.out), "main.dbf in DIR: record 3 lies beyond the header's count of 2 records; it is whole and "
                            "is counted when a program next opens the catalogue for writing\n");
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbf"), dbf) << "check writes nothing";

    TempDir tree;
    WriteBytes(tree.Path() / "a.txt", "abc");
    // scan is the next writer. It counts record 3, so its disc becomes the fourth instead of
    // overwriting the third, and list shows DISC_1 to DISC_4.
    r = Run({"scan", Dir(), tree.Path().string(), "--name", "DISC_4"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Run({"list", Dir()});
    ASSERT_EQ(r.code, 0) << r.err;
    for (int n = 1; n <= 4; ++n)
        EXPECT_NE(r.out.find("\r\n" + std::to_string(n) + ",DISC_" + std::to_string(n) + ","), std::string::npos)
            << r.out;
    EXPECT_EQ(Run({"check", Dir()}).code, 0);
}

// repair removes the leftover pack files and copies both files to .broken before it changes
// anything. It reports each mending, clears bad pointers and sets counts to the lines that remain,
// and raises the header count from 3 to 7.
TEST_F(CheckRepair, RepairKeepsTheBrokenPairAndLeavesACatalogueThatChecksClean) {
    MakeDamagedCatalogue(m_dir.Path());
    WriteBytes(m_dir.Path() / "main.dbf.new", "left by a pack that died before its commit point");
    const std::string dbf = ReadBytes(m_dir.Path() / "main.dbf");
    const std::string dbt = ReadBytes(m_dir.Path() / "main.dbt");
    RunResult r = Run({"repair", Dir()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Shown(r.out),
              "main.dbf in DIR: the files of an interrupted pack or column addition were removed\n"
              "main.dbf copied to DIR/main.dbf.broken\n"
              "main.dbt copied to DIR/main.dbt.broken\n"
              "main.dbf in DIR: record 2 (PORADIE 2): the deletion flag 0x00 is now blank (the record is present, as "
              "it was read)\n"
              "main.dbf in DIR: record 3 (PORADIE 3): the column IN_DATE_1 held \"2026AB15\", which could not be read; "
              "it is now blank\n"
              "main.dbf in DIR: record 4 (PORADIE 4): the column SUBOROV_CD held \"abc\", which could not be read; it "
              "is now blank\n"
              "main.dbf in DIR: record 4 (PORADIE 4): SUBOROV_CD (blank) is now 2, the number of lines\n"
              "main.dbt in DIR: record 5 (PORADIE 5): memo block 99999 lay outside the memo file or was damaged; the "
              "pointer is cleared\n"
              "main.dbf in DIR: record 5 (PORADIE 5): SUBOROV_CD 2 is now 0, the number of lines\n"
              "main.dbt in DIR: record 6 (PORADIE 1): file list line 3 could not be read and is dropped: \"broken\"\n"
              "main.dbt in DIR: record 7 (PORADIE 7): memo block 7 had no end marker; its text is kept up to the end "
              "of the file\n"
              "main.dbf in DIR: the header count 3 is now 7, the records the file holds\n"
              "main.dbt in DIR: the SUBORY memos of 1 record could not be read and are now empty\n");
    // The copies hold the damaged bytes from before the repair.
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbf.broken"), dbf);
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbt.broken"), dbt);

    r = Run({"check", Dir()});
    // Only the note about a shared running number remains, and a note leaves the exit code 0.
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Shown(r.out),
              "main.dbf in DIR: record 6 (PORADIE 1): its running number is also that of record 1 (PORADIE 1) (a note: "
              "running numbers may repeat; this is no fault)\n");
    r = Run({"list", Dir(), "--files"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    // Record 3's bad date is now blank, record 4's count is 2, and record 5 has no list and a
    // count of 0.
    EXPECT_EQ(r.out,
              "PORADIE,NAZOV_CD,CONT_MP3,SUBOROV_CD,SUBORY,POZNAMKA,IN_DATE_1,POZIC,D_POZIC,MOV_FLAG,INE_F\r\n"
              "1,DISC_1,False,2,\"\\d1,----,1.1.2001,0\r\n\\d1\\a.txt,A---,2.1.2001,12\r\n\",,2026-01-15,,,,\r\n"
              "2,DISC_2,False,2,\"\\d2,----,1.1.2001,0\r\n\\d2\\a.txt,A---,2.1.2001,12\r\n\",,2026-01-15,,,,\r\n"
              "3,DISC_3,False,2,\"\\d3,----,1.1.2001,0\r\n\\d3\\a.txt,A---,2.1.2001,12\r\n\",,,,,,\r\n"
              "4,DISC_4,False,2,\"\\d4,----,1.1.2001,0\r\n\\d4\\a.txt,A---,2.1.2001,12\r\n\",,2026-01-15,,,,\r\n"
              "5,DISC_5,False,0,,,2026-01-15,,,,\r\n"
              "1,DISC_6,False,2,\"\\d6,----,1.1.2001,0\r\n\\d6\\a.txt,A---,2.1.2001,12\r\n\",,2026-01-15,,,,\r\n"
              "7,DISC_7,False,2,\"\\d7,----,1.1.2001,0\r\n\\d7\\a.txt,A---,2.1.2001,12\r\n\",,2026-01-15,,,,\r\n");

    // A second repair finds nothing to mend and keeps the first pair of
    // copies; the copies were renamed into place whole, no temporary is left.
    r = Run({"repair", Dir()});
    // Nothing is left to mend, so the first copies stay and no temporary file is left beside them.
    EXPECT_EQ(Shown(r.out), "main.dbf in DIR: check finds nothing to repair; the catalogue is left as it is\n");
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbf.broken"), dbf);
    EXPECT_EQ(FilesIn(m_dir.Path()), (std::vector<std::string>{"main.dbf", "main.dbf.broken", "main.dbt", "main.dbt.broken"}));

    // Damaged again, a repair copies beside the first pair.
    PokeCell(m_dir.Path() / "main.dbf", 2, "IN_DATE_1", "2026AB15");
    r = Run({"repair", Dir()});
    EXPECT_NE(Shown(r.out).find("main.dbf copied to DIR/main.dbf.broken.2\nmain.dbt copied to DIR/main.dbt.broken.2\n"),
              std::string::npos)
        << r.out;
}

// list shows what cannot be read as stored, names it on stderr and goes on;
// files of another record is not stopped by it.
TEST_F(CheckRepair, OneDamagedByteDoesNotStopListOrFiles) {
    // list shows unreadable values as stored, "2026AB15" for example, names each problem on stderr
    // with the "mavora-cli: " prefix, and still exits 0.
    MakeDamagedCatalogue(m_dir.Path());
    RunResult r = Run({"list", Dir(), "--files"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\r\n3,DISC_3,False,2,\"\\d3,----,1.1.2001,0\r\n\\d3\\a.txt,A---,2.1.2001,12\r\n\",,2026AB15,"),
              std::string::npos)
        << r.out;
    // Record 5's pointer lies beyond the memo file, so its list is empty while its count still
    // reads 2 as stored.
    EXPECT_NE(r.out.find("\r\n5,DISC_5,False,2,,,2026-01-15,"), std::string::npos) << r.out;
    EXPECT_EQ(Shown(r.err),
              "mavora-cli: main.dbf in DIR: the header counts 3 records, but the file holds 7 complete records\n"
              "mavora-cli: main.dbf in DIR: record 3 (PORADIE 3): the column IN_DATE_1 holds \"2026AB15\", which is "
              "not a date\n"
              "mavora-cli: main.dbt in DIR: record 5 (PORADIE 5): memo block 99999 lies beyond the end of the file\n"
              "mavora-cli: main.dbt in DIR: record 7 (PORADIE 7): memo block 7 has no end marker before the end of "
              "the file\n");
    // files on record 7, whose memo has no end marker, fails with exit 1. files on record 4 is not
    // affected.
    r = Run({"files", Dir(), "7"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Shown(r.err),
              "mavora-cli: main.dbf in DIR: the header counts 3 records, but the file holds 7 complete records\n"
              "mavora-cli: main.dbt in DIR: record 7 (PORADIE 7): memo block 7 has no end marker before the end of "
              "the file\n");
    r = Run({"files", Dir(), "4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "path,attributes,date,size\r\n\\d4,----,1.1.2001,0\r\n\\d4\\a.txt,A---,2.1.2001,12\r\n");
}

// Damage that open refuses but the column descriptors still describe, and
// memo files that cannot be used: repair mends the header from the columns,
// keeps every record, and says what it took and how many lists were lost.
TEST_F(CheckRepair, RepairMendsWhatTheColumnsStillDescribe) {
    // A 32-byte file header and 11 descriptors of 32 bytes end at byte 384, where the 0x0D
    // terminator belongs. The mended header length 385 is one past it.
    constexpr size_t kDescriptorEnd = 32 + 11 * 32;
    const struct {
        const char* what;
        // Each case changes the in-memory copies. A dbt of "<remove>" stands for deleting the memo
        // file instead of writing it.
        std::function<void(std::string& dbf, std::string& dbt)> change;
        std::vector<std::string> said;  // lines repair prints after the copies
        bool listsLost;
    } cases[] = {
        {"record length 523", [](std::string& dbf, std::string&) { dbase::format::PutLe16(dbf.data() + 10, 523); },
         {"main.dbf in DIR: the record length 523 is now 524, the sum of the column widths"}, false},
        {"record length 65535", [](std::string& dbf, std::string&) { dbase::format::PutLe16(dbf.data() + 10, 65535); },
         {"main.dbf in DIR: the record length 65535 is now 524, the sum of the column widths"}, false},
        {"version byte 0x00", [](std::string& dbf, std::string&) { dbf[0] = 0x00; },
         {"main.dbf in DIR: the version byte 0x00 is now 0x83, as the columns and the memo file show"}, false},
        {"version byte 0xFF", [](std::string& dbf, std::string&) { dbf[0] = char(0xFF); },
         {"main.dbf in DIR: the version byte 0xFF is now 0x83, as the columns and the memo file show"}, false},
        {"version byte 0x03 with a memo column", [](std::string& dbf, std::string&) { dbf[0] = 0x03; },
         {"main.dbf in DIR: the version byte 0x03 is now 0x83, as the columns and the memo file show"}, false},
        {"header length 33", [](std::string& dbf, std::string&) { dbase::format::PutLe16(dbf.data() + 8, 33); },
         {"main.dbf in DIR: the header length 33 is now 385, where the column descriptors end"}, false},
        {"header length 65535", [](std::string& dbf, std::string&) { dbase::format::PutLe16(dbf.data() + 8, 65535); },
         {"main.dbf in DIR: the header length 65535 is now 385, where the column descriptors end"}, false},
        {"column terminator broken", [](std::string& dbf, std::string&) { dbf[kDescriptorEnd] = ' '; },
         {"main.dbf in DIR: the column descriptors did not end with 0x0D; they now end after the column INE_F"}, false},
        {"memo file missing", [](std::string&, std::string& dbt) { dbt = "<remove>"; },
         {"main.dbt in DIR: the memo file cannot be used (the file does not exist); the records are kept, their "
          "memos are lost and the memo file is new"},
         true},
        {"memo file empty", [](std::string&, std::string& dbt) { dbt.clear(); },
         {"main.dbt in DIR: the memo file cannot be used (the file is too short for a memo header (0 bytes)); the "
          "records are kept, their memos are lost and the memo file is new"},
         true},
        {"memo file of 100 bytes", [](std::string&, std::string& dbt) { dbt.resize(100); },
         {"main.dbt in DIR: the memo file cannot be used (the file is too short for a memo header (100 bytes)); the "
          "records are kept, their memos are lost and the memo file is new"},
         true},
    };
    // Each case gets a fresh catalogue, and list output taken before the damage is what the
    // repaired catalogue must show again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        MakeThreeDiscs(dir.Path());
        const RunResult before = RunCli({"list", dir.Path().string(), "--files"}, m_scratch);
        const RunResult beforeShort = RunCli({"list", dir.Path().string()}, m_scratch);
        std::string dbf = ReadBytes(dir.Path() / "main.dbf");
        std::string dbt = ReadBytes(dir.Path() / "main.dbt");
        c.change(dbf, dbt);
        WriteBytes(dir.Path() / "main.dbf", dbf);
        if (dbt == "<remove>")
            std::filesystem::remove(dir.Path() / "main.dbt");
        else
            WriteBytes(dir.Path() / "main.dbt", dbt);
        // Every one of these damages must make check exit 1 before repair runs.
        EXPECT_EQ(RunCli({"check", dir.Path().string()}, m_scratch).code, 1);

        RunResult r = RunCli({"repair", dir.Path().string()}, m_scratch);
        ASSERT_EQ(r.code, 0) << r.err;
        std::string out = r.out;
        for (size_t at; (at = out.find(dir.Path().string())) != std::string::npos;)
            out.replace(at, dir.Path().string().size(), "DIR");
        // Each expected line must appear as a whole line. Their order among the other output is
        // not checked.
        for (const std::string& line : c.said) EXPECT_NE(out.find(line + "\n"), std::string::npos) << out;
        // When the memo file cannot be used, the file lists of all three discs are lost and
        // counted in one summary line.
        if (c.listsLost) {
            EXPECT_NE(out.find("main.dbt in DIR: the SUBORY memos of 3 records could not be read and are now empty\n"),
                      std::string::npos)
                << out;
        }
        // The .broken copy of main.dbf holds the damaged bytes. A main.dbt copy exists only when
        // there was a memo file to copy.
        EXPECT_EQ(ReadBytes(dir.Path() / "main.dbf.broken"), dbf);
        EXPECT_EQ(std::filesystem::exists(dir.Path() / "main.dbt.broken"), dbt != "<remove>");

        r = RunCli({"check", dir.Path().string()}, m_scratch);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.out, "");
        // Every mended table ends with version byte 0x83, the value repair reports for a table
        // with a memo column.
        EXPECT_EQ(ReadBytes(dir.Path() / "main.dbf")[0], char(0x83));
        r = RunCli({"list", dir.Path().string()}, m_scratch);
        // Lost lists leave the short list equal to the earlier one with the counts set to 0.
        // Otherwise the full list, file lists included, is unchanged.
        EXPECT_EQ(r.out, c.listsLost ? WithoutLists(beforeShort.out) : beforeShort.out);
        if (!c.listsLost) {
            EXPECT_EQ(RunCli({"list", dir.Path().string(), "--files"}, m_scratch).out, before.out);
        }
    }
}

// Damage the column descriptors do not explain, and columns that are not the
// catalogue's: repair refuses before it writes anything (no copies either),
// rather than guess columns away.
TEST_F(CheckRepair, RepairRefusesWhatTheColumnsDoNotDescribe) {
    // Byte 32 + i*32 starts descriptor i (0-based). Offset 11 in a descriptor is its type, and
    // offset 7 lies inside its name, so the cases hit NAZOV_CD's type and the name at position 6,
    // POZNAMKA.
    const struct {
        const char* what;
        size_t at;
        char byte;
        const char* failure;
    } cases[] = {
        {"column type flipped", 32 + 1 * 32 + 11, 'X',
         "mavora-cli: main.dbf in DIR: the column NAZOV_CD has the type 'X', which the engine does not read\n"},
        {"damaged column name", 32 + 5 * 32 + 7, 'X',
         "mavora-cli: main.dbf in DIR: the column POZNAMKX at position 6 is not a column of the catalogue (POZNAMKA "
         "belongs there); repair leaves a table whose columns are not the catalogue's as it is\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        MakeThreeDiscs(dir.Path());
        std::string dbf = ReadBytes(dir.Path() / "main.dbf");
        dbf[c.at] = c.byte;
        WriteBytes(dir.Path() / "main.dbf", dbf);
        const std::string dbt = ReadBytes(dir.Path() / "main.dbt");
        const RunResult r = RunCli({"repair", dir.Path().string()}, m_scratch);
        // repair exits 1 with the reason on stderr. Both files are unchanged, and the folder holds
        // only them, so no copies were made.
        EXPECT_EQ(r.code, 1);
        std::string err = r.err;
        for (size_t at; (at = err.find(dir.Path().string())) != std::string::npos;)
            err.replace(at, dir.Path().string().size(), "DIR");
        EXPECT_EQ(err, c.failure);
        EXPECT_EQ(ReadBytes(dir.Path() / "main.dbf"), dbf);
        EXPECT_EQ(ReadBytes(dir.Path() / "main.dbt"), dbt);
        EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"main.dbf", "main.dbt"}));
    }
}

// A memo pointer that lands inside the list of another disc is not a list of
// its own: repair empties it and says so, instead of giving the disc the tail
// of the other's list and a count to match.
TEST_F(CheckRepair, AMemoPointerInsideAnotherMemoIsNotTheDiscsList) {
    MakeThreeDiscs(m_dir.Path());
    // The SUBORY cell is written as the block one past the start of disc 2's multi-block memo,
    // right-aligned in 10 characters, so disc 3's pointer lands inside disc 2's file list.
    const uint32_t second = MemoBlockOf(m_dir.Path(), 1);
    const std::string filesOf2 = Run({"files", Dir(), "2"}).out;
    std::string inside = std::to_string(second + 1);
    PokeCell(m_dir.Path() / "main.dbf", 2, "SUBORY", std::string(10 - inside.size(), ' ') + inside);
    EXPECT_EQ(Run({"check", Dir()}).code, 1);

    // repair clears the pointer instead of taking the tail of disc 2's list, sets disc 3's count
    // to 0 and reports the lost list. Disc 2's files are unchanged, and a later check prints
    // nothing.
    RunResult r = Run({"repair", Dir()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(Shown(r.out).find("main.dbt in DIR: record 3 (PORADIE 3): memo block " + inside +
                                " lies inside the memo that starts at block " + std::to_string(second) +
                                ", not at the start of a memo; that text is not this record's and the pointer is "
                                "cleared\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(Shown(r.out).find("main.dbf in DIR: record 3 (PORADIE 3): SUBOROV_CD 2 is now 0, the number of lines\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(Shown(r.out).find("main.dbt in DIR: the SUBORY memos of 1 record could not be read and are now empty\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Run({"files", Dir(), "3"}).out, "path,attributes,date,size\r\n");
    EXPECT_EQ(Run({"files", Dir(), "2"}).out, filesOf2);
    EXPECT_EQ(Run({"check", Dir()}).out, "");
}

// A running number that two discs share is a state the catalogue allows
// (a declined renumbering leaves it): check mentions it and exits 0, and
// repair, finding nothing to mend, changes nothing and copies nothing.
TEST_F(CheckRepair, ASharedRunningNumberIsANoteAndRepairLeavesACleanCatalogueAlone) {
    MakeThreeDiscs(m_dir.Path());
    // Disc 3's PORADIE is set to 1, right-aligned in its 8-character cell, so discs 1 and 3 share
    // a running number.
    PokeCell(m_dir.Path() / "main.dbf", 2, "PORADIE", "       1");
    const std::string dbf = ReadBytes(m_dir.Path() / "main.dbf");
    const std::string dbt = ReadBytes(m_dir.Path() / "main.dbt");
    // A shared running number is only a note: check exits 0, and repair, finding nothing to mend,
    // leaves both files and the folder as they were.
    RunResult r = Run({"check", Dir()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(Shown(r.out),
              "main.dbf in DIR: record 3 (PORADIE 1): its running number is also that of record 1 (PORADIE 1) (a "
              "note: running numbers may repeat; this is no fault)\n");
    r = Run({"repair", Dir()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Shown(r.out), "main.dbf in DIR: check finds nothing to repair; the catalogue is left as it is\n");
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbf"), dbf);
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbt"), dbt);
    EXPECT_EQ(FilesIn(m_dir.Path()), (std::vector<std::string>{"main.dbf", "main.dbt"}));
}

// What check finds that other commands then stumble over: each is a problem
// for check, and a command that reads the catalogue says it on stderr.
TEST_F(CheckRepair, CheckAndReadingCommandsReportWhatBreaksOtherCommands) {
    // Each damage is a problem for check. lent, search and list must each begin their stderr with
    // the same lines, prefixed "mavora-cli: ". Only that leading part of stderr is compared, so
    // more may follow.
    const struct {
        const char* what;
        std::function<void(std::string& dbf)> change;
        std::vector<std::string> found;
    } cases[] = {
        {"damaged column name", [](std::string& dbf) { dbf[32 + 5 * 32 + 7] = 'X'; },
         {"main.dbf in DIR: the column POZNAMKX at position 6 is not a column of the catalogue (POZNAMKA belongs "
          "there)"}},
        {"version byte 0x03 with a memo column", [](std::string& dbf) { dbf[0] = 0x03; },
         {"main.dbf in DIR: the version byte is 0x03 (a table without memos), but the table has the memo column "
          "SUBORY; other dBASE readers refuse it"}},
        {"level columns out of order",
         [](std::string& dbf) {
             // Swaps descriptors 9 and 10, the last two columns, MOV_FLAG and INE_F.
             const std::string movFlag = dbf.substr(32 + 9 * 32, 32);
             dbf.replace(32 + 9 * 32, 32, dbf.substr(32 + 10 * 32, 32));
             dbf.replace(32 + 10 * 32, 32, movFlag);
         },
         {"main.dbf in DIR: the column INE_F stands at position 10, where the catalogue has MOV_FLAG (the order of "
          "the schema levels)",
          "main.dbf in DIR: the column MOV_FLAG stands at position 11, where the catalogue has INE_F (the order of "
          "the schema levels)"}},
        {"file shorter than its count",
         [](std::string& dbf) { dbf.resize(dbase::format::GetLe16(dbf.data() + 8) + 524); },
         {"main.dbf in DIR: the header counts 3 records, but the file holds 1 complete records"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        MakeThreeDiscs(dir.Path());
        std::string dbf = ReadBytes(dir.Path() / "main.dbf");
        c.change(dbf);
        WriteBytes(dir.Path() / "main.dbf", dbf);
        const auto shown = [&](std::string text) {
            for (size_t at; (at = text.find(dir.Path().string())) != std::string::npos;)
                text.replace(at, dir.Path().string().size(), "DIR");
            return text;
        };
        RunResult r = RunCli({"check", dir.Path().string()}, m_scratch);
        EXPECT_EQ(r.code, 1);
        std::string stderrLines;
        for (const std::string& line : c.found) {
            EXPECT_NE(shown(r.out).find(line + "\n"), std::string::npos) << r.out;
            stderrLines += "mavora-cli: " + line + "\n";
        }
        for (const std::vector<std::string>& reader : {std::vector<std::string>{"lent", dir.Path().string()},
                                                        {"search", dir.Path().string(), "--name", "DISC"},
                                                        {"list", dir.Path().string()}}) {
            r = RunCli(reader, m_scratch);
            EXPECT_EQ(shown(r.err).substr(0, stderrLines.size()), stderrLines) << reader[0];
        }
    }
}

// An empty line inside a file list is a problem for check; repair drops it.
TEST_F(CheckRepair, AnEmptyLineInsideAFileListIsFoundAndDropped) {
    MakeThreeDiscs(m_dir.Path());
    {
        ResultSet query;
        query.SetDatabaseDir(m_dir.Path());
        query.SetSql(kCatalogueSql);
        query.Open();
        query.First();
        query.Edit();
        query.SetMemoLines(kSUBORY, {"\\d1\\a.txt,A---,2.1.2001,12", "", "\\d1\\b.txt,A---,2.1.2001,12"});
        query.Post();
    }
    RunResult r = Run({"check", Dir()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Shown(r.out), "main.dbt in DIR: record 1 (PORADIE 1): file list line 2 is empty\n");
    r = Run({"repair", Dir()});
    EXPECT_NE(Shown(r.out).find("main.dbt in DIR: record 1 (PORADIE 1): 1 empty file list line was dropped\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Run({"check", Dir()}).code, 0);
    r = Run({"stats", Dir()});
    EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
