// mavora-cli sql as a user runs it: the built binary on a catalogue made
// here, checking stdout, stderr, the exit code and the files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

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

// Text Windows-1250 lacks would reach the table as "?" and match a disc
// stored with "?" in its place: the command is refused, naming it.
TEST_F(SqlCliTest, ACommandWithCharactersWindows1250LacksIsRefused) {
    TempDir other;
    MakeCatalogue(other.Path(), {{"??_disk", "", {}, false, {}}, {"Beatles", "", {}, false, {}}});
    const struct {
        const char* sql;
        const char* named;
    } cases[] = {
        {"select * from main.dbf where NAZOV_CD = '中文_disk'", "\"中\" (U+4E2D), \"文\" (U+6587)"},
        {"select '中文😀'", "\"中\" (U+4E2D), \"文\" (U+6587), \"😀\" (U+1F600)"},
        {"select NAZOV_CD from main where NAZOV_CD like 'x\xff%'", "(U+FFFD)"},
    };
    for (const auto& c : cases) {
        const RunResult r = Run({"sql", other.Path().string(), c.sql});
        EXPECT_EQ(r.code, 2) << c.sql;
        EXPECT_EQ(r.out, "") << c.sql;
        EXPECT_NE(r.err.find("mavora-cli: the command holds characters that Windows-1250 lacks"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
    // A letter written decomposed is one the code page has.
    const RunResult composed = Run({"sql", Dir(), "select 'c\xcc\x8c' as X"});
    EXPECT_EQ(composed.code, 0) << composed.err;
    EXPECT_EQ(composed.out, "X\r\nč\r\n");
}

const char* const kRunaway =
    "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c";

// --timeout ends a command that would run for ever; its value is checked.
TEST_F(SqlCliTest, TimeoutEndsARunawayCommandWithExitOne) {
    const RunResult r = Run({"sql", Dir(), kRunaway, "--timeout", "0.2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "mavora-cli: SQL: interrupted, the command ran longer than --timeout 0.2 s\n");

    const RunResult quick = Run({"sql", Dir(), "--timeout", "60", "select count(*) as N from main"});
    EXPECT_EQ(quick.code, 0) << quick.err;
    EXPECT_EQ(quick.out, "N\r\n3\r\n");

    for (const char* bad : {"0", "-1", "x", "", "1e99", "nan"}) {
        const RunResult usage = Run({"sql", Dir(), kRunaway, "--timeout", bad});
        EXPECT_EQ(usage.code, 2) << bad;
        EXPECT_NE(usage.err.find("--timeout needs a number of seconds"), std::string::npos) << usage.err;
    }
    EXPECT_EQ(Run({"sql", Dir(), kRunaway, "--timeout"}).code, 2);
}

// Whether pid has a handler of its own for SIGINT (its SigCgt mask).
bool CatchesSigint(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
    return false;
}

// Ctrl+C ends the command as a failure of its own, not by killing the
// program: exit 1 and "interrupted".
TEST_F(SqlCliTest, CtrlCEndsARunawayCommandWithExitOne) {
    const std::string errPath = (m_scratch.Path() / "stderr").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        const std::string cli = std::string(MAVORA_BIN_DIR) + "/mavora-cli";
        const std::string dir = Dir();
        execl(cli.c_str(), cli.c_str(), "sql", dir.c_str(), kRunaway, static_cast<char*>(nullptr));
        _exit(127);
    }
    // The signal is sent once the command has taken it over, so that it
    // cannot come before and kill the program the ordinary way.
    // A program that never takes it over would run for ever: it is given
    // up on after a minute, far beyond the milliseconds it needs.
    int status = 0;
    for (int wait = 0; !CatchesSigint(pid); ++wait) {
        if (waitpid(pid, &status, WNOHANG) == pid) FAIL() << "ended before the signal, status " << status;
        if (wait == 6000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "Ctrl+C is not taken over";
        }
        usleep(10'000);
    }
    kill(pid, SIGINT);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFileBytes(errPath), "mavora-cli: SQL: interrupted\n");
}

}  // namespace
