// mavora-cli sql as a user runs it: the built binary on a catalogue made
// here, checking stdout, stderr, the exit code and the files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "../catalogue/CatalogueFixture.h"
#include "../cli/CliRun.h"
#include "shared/Cp1250.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

class SqlCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeCatalogue(m_dir.Path(),
                      {{Utf8ToCp1250("Ľudovky"), "zbierka, piesne", {"\\a.mp3,A---,1.1.2001,1"}, true, {2003, 3, 5}},
                       {"Beatles", "say \"hi\"", {}, false, {}},
                       {Utf8ToCp1250("ľudové tance"), "", {"\\x,----,2.2.2002,0", "\\x\\y.iso,A---,2.2.2002,9"},
                        false, {2005, 6, 30}}});
    }

    RunResult Run(const std::vector<std::string>& args) { return RunCli(args, m_scratch); }
    std::string Dir() const { return m_dir.Path().string(); }

    TempDir m_dir;
    TempDir m_scratch;
};

TEST_F(SqlCliTest, RecordsPrintAsListPrintsThemAndOtherRowsAsTheirValues) {
    const RunResult list = Run({"list", Dir(), "--files"});
    ASSERT_EQ(list.code, 0) << list.err;
    // The lines of list: header, then records 1, 2 and 3.
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = list.out.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(list.out.substr(start, end + 2 - start));
    // Record 1's memo holds a line break inside its quotes: join it back.
    ASSERT_EQ(lines.size(), 7u);
    const std::string header = lines[0];
    const std::string first = lines[1] + lines[2];
    const std::string third = lines[4] + lines[5] + lines[6];

    RunResult r = Run({"sql", Dir(), "select * from main.dbf where NAZOV_CD like '%ĽUD%' order by NAZOV_CD"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, header + third + first);

    r = Run({"sql", Dir(),
             "select upper(NAZOV_CD) as MENO, SUBORY, SUBOROV_CD * 1.5, IN_DATE_1, CONT_MP3, POZIC is null "
             "from main order by PORADIE limit 2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "MENO,SUBORY,SUBOROV_CD * 1.5,IN_DATE_1,CONT_MP3,POZIC is null\r\n"
              "ĽUDOVKY,\"\\a.mp3,A---,1.1.2001,1\r\n\",1.5,2003-03-05,1,0\r\n"
              "BEATLES,,0.0,,0,0\r\n");

    // NOCASE folds the Slovak letters as LIKE does: Ľ and ľ are one letter.
    r = Run({"sql", Dir(), "select PORADIE from main.dbf where NAZOV_CD = 'ĽUDOVKY' collate nocase or "
                           "NAZOV_CD = 'ĽUDOVÉ TANCE' collate nocase order by NAZOV_CD collate nocase"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "PORADIE\r\n1\r\n3\r\n");

    r = Run({"sql", Dir(), "select count(*), group_concat(POZNAMKA, '|') from main.dbf"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "count(*),\"group_concat(POZNAMKA, '|')\"\r\n3,\"zbierka, piesne|say \"\"hi\"\"|\"\r\n");
}

TEST_F(SqlCliTest, ErrorsPrintSQLitesMessageAndExitOne) {
    const std::string dbf = ReadFileBytes(m_dir.Path() / "main.dbf");
    const std::string dbt = ReadFileBytes(m_dir.Path() / "main.dbt");
    const struct {
        const char* sql;
        const char* err;
    } cases[] = {
        {"select * from nic", "mavora-cli: SQL: no such table: nic\n"},
        {"select NIC from main.dbf", "mavora-cli: SQL: no such column: NIC\n"},
        {"delete from main.dbf", "mavora-cli: SQL: table main.dbf may not be modified\n"},
        {"update main set POZNAMKA = ''", "mavora-cli: SQL: table main may not be modified\n"},
        {"", "mavora-cli: SQL: the command is empty\n"},
        {"select 1; select 2", "mavora-cli: SQL: only one statement can run\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = Run({"sql", Dir(), c.sql});
        EXPECT_EQ(r.code, 1) << c.sql;
        EXPECT_EQ(r.out, "") << c.sql;
        EXPECT_EQ(r.err, c.err) << c.sql;
    }
    EXPECT_EQ(ReadFileBytes(m_dir.Path() / "main.dbf"), dbf);
    EXPECT_EQ(ReadFileBytes(m_dir.Path() / "main.dbt"), dbt);

    const RunResult usage = Run({"sql", Dir()});
    EXPECT_EQ(usage.code, 2);
    EXPECT_NE(usage.err.find("usage: mavora-cli sql DIR COMMAND"), std::string::npos) << usage.err;
}

}  // namespace
