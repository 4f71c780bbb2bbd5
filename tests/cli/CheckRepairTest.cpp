// mavora-cli check and repair on a catalogue with one of each kind of damage.
#include <gtest/gtest.h>

#include "../support/DamagedCatalogue.h"
#include "CliRun.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

class CheckRepair : public ::testing::Test {
protected:
    std::string Dir() const { return m_dir.Path().string(); }
    RunResult Run(const std::vector<std::string>& args) { return RunCli(args, m_scratch); }
    // Output with the catalogue's folder written DIR.
    std::string Shown(std::string text) const {
        for (size_t at; (at = text.find(Dir())) != std::string::npos;) text.replace(at, Dir().size(), "DIR");
        return text;
    }

    TempDir m_dir;
    TempDir m_scratch;
};

TEST_F(CheckRepair, ACleanCatalogueChecksCleanAndRepairChangesNoRecord) {
    CreateCatalogue(m_dir.Path());
    RunResult r = Run({"check", Dir()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = Run({"repair", Dir()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Shown(r.out), "main.dbf copied to DIR/main.dbf.broken\nmain.dbt copied to DIR/main.dbt.broken\n");
    EXPECT_EQ(Run({"check", Dir()}).code, 0);
}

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
              "main.dbf in DIR: record 6 (PORADIE 1): its running number is also that of record 1 (PORADIE 1)\n"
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
    EXPECT_EQ(Shown(r.out), "main.dbf in DIR: record 3 lies beyond the header's count of 2 records; it is whole and "
                            "is counted when a program next opens the catalogue for writing\n");
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbf"), dbf) << "check writes nothing";

    TempDir tree;
    WriteBytes(tree.Path() / "a.txt", "abc");
    r = Run({"scan", Dir(), tree.Path().string(), "--name", "DISC_4"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Run({"list", Dir()});
    ASSERT_EQ(r.code, 0) << r.err;
    for (int n = 1; n <= 4; ++n)
        EXPECT_NE(r.out.find("\r\n" + std::to_string(n) + ",DISC_" + std::to_string(n) + ","), std::string::npos)
            << r.out;
    EXPECT_EQ(Run({"check", Dir()}).code, 0);
}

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
              "main.dbf in DIR: record 6 (PORADIE 1): the running number 1 was taken by an earlier record; it is now 8\n"
              "main.dbt in DIR: record 7 (PORADIE 7): memo block 7 had no end marker; its text is kept up to the end "
              "of the file\n"
              "main.dbf in DIR: the header count 3 is now 7, the records the file holds\n");
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbf.broken"), dbf);
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbt.broken"), dbt);

    r = Run({"check", Dir()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    r = Run({"list", Dir(), "--files"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "PORADIE,NAZOV_CD,CONT_MP3,SUBOROV_CD,SUBORY,POZNAMKA,IN_DATE_1,POZIC,D_POZIC,MOV_FLAG,INE_F\r\n"
              "1,DISC_1,False,2,\"\\d1,----,1.1.2001,0\r\n\\d1\\a.txt,A---,2.1.2001,12\r\n\",,2026-01-15,,,,\r\n"
              "2,DISC_2,False,2,\"\\d2,----,1.1.2001,0\r\n\\d2\\a.txt,A---,2.1.2001,12\r\n\",,2026-01-15,,,,\r\n"
              "3,DISC_3,False,2,\"\\d3,----,1.1.2001,0\r\n\\d3\\a.txt,A---,2.1.2001,12\r\n\",,,,,,\r\n"
              "4,DISC_4,False,2,\"\\d4,----,1.1.2001,0\r\n\\d4\\a.txt,A---,2.1.2001,12\r\n\",,2026-01-15,,,,\r\n"
              "5,DISC_5,False,0,,,2026-01-15,,,,\r\n"
              "8,DISC_6,False,2,\"\\d6,----,1.1.2001,0\r\n\\d6\\a.txt,A---,2.1.2001,12\r\n\",,2026-01-15,,,,\r\n"
              "7,DISC_7,False,2,\"\\d7,----,1.1.2001,0\r\n\\d7\\a.txt,A---,2.1.2001,12\r\n\",,2026-01-15,,,,\r\n");

    // A second repair keeps the first pair of copies.
    r = Run({"repair", Dir()});
    EXPECT_EQ(Shown(r.out), "main.dbf copied to DIR/main.dbf.broken.2\nmain.dbt copied to DIR/main.dbt.broken.2\n");
    EXPECT_EQ(ReadBytes(m_dir.Path() / "main.dbf.broken"), dbf);
}

// list shows what cannot be read as stored, names it on stderr and goes on;
// files of another record is not stopped by it.
TEST_F(CheckRepair, OneDamagedByteDoesNotStopListOrFiles) {
    MakeDamagedCatalogue(m_dir.Path());
    RunResult r = Run({"list", Dir(), "--files"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\r\n3,DISC_3,False,2,\"\\d3,----,1.1.2001,0\r\n\\d3\\a.txt,A---,2.1.2001,12\r\n\",,2026AB15,"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\r\n5,DISC_5,False,2,,,2026-01-15,"), std::string::npos) << r.out;
    EXPECT_EQ(Shown(r.err),
              "mavora-cli: main.dbf in DIR: the header counts 3 records, but the file holds 7 complete records\n"
              "mavora-cli: main.dbf in DIR: record 3 (PORADIE 3): the column IN_DATE_1 holds \"2026AB15\", which is "
              "not a date\n"
              "mavora-cli: main.dbt in DIR: record 5 (PORADIE 5): memo block 99999 lies beyond the end of the file\n"
              "mavora-cli: main.dbt in DIR: record 7 (PORADIE 7): memo block 7 has no end marker before the end of "
              "the file\n");
    r = Run({"files", Dir(), "7"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Shown(r.err),
              "mavora-cli: main.dbt in DIR: record 7 (PORADIE 7): memo block 7 has no end marker before the end of "
              "the file\n");
    r = Run({"files", Dir(), "4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "path,attributes,date,size\r\n\\d4,----,1.1.2001,0\r\n\\d4\\a.txt,A---,2.1.2001,12\r\n");
}

}  // namespace
