// mavora-cli export and stats as a user runs them: the built binary on
// catalogues made here and by python3-dbf, checking files, stdout, stderr
// and the exit code.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include <regex>

#include "../catalogue/CatalogueFixture.h"
#include "../cli/CliRun.h"
#include "shared/Cp1250.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

using Lines = std::vector<std::string>;

// Runs the command through the shell with stdout and stderr sent to two files in the scratch
// folder, then reads both back. A command ended by a signal has no exit status, so WIFEXITED fails
// and the code is -1. Each call writes over the same two files.
RunResult RunCommand(const std::string& command, const TempDir& scratch) {
    const std::string outPath = (scratch.Path() / "stdout").string();
    const std::string errPath = (scratch.Path() / "stderr").string();
    const int status = std::system((command + " >" + Quote(outPath) + " 2>" + Quote(errPath)).c_str());
    RunResult result;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

// A file's CR LF lines as UTF-8.
Lines CrLfLines(const std::string& bytes) {
    Lines lines;
    size_t start = 0;
    // Splits at each CR LF and converts every piece from Windows-1250 to UTF-8. For example,
    // "a\r\nb\r\n" gives {"a", "b"} and leaves start at 6, the size, so the check below passes.
    // Empty input gives no lines and no failure.
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(Cp1250ToUtf8(bytes.substr(start, end - start)));
    // Bytes after the last CR LF are not returned as a line, so they are reported here instead of
    // being lost.
    EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
    return lines;
}

// m_dir holds the catalogue under test and m_scratch the captured output, so the capture files do
// not sit among the catalogue's files.
class ReportCommandsTest : public ::testing::Test {
protected:
    RunResult Cli(const std::vector<std::string>& args) { return RunCli(args, m_scratch); }
    std::string Dir() const { return m_dir.Path().string(); }

    TempDir m_dir;
    TempDir m_scratch;
};

// A catalogue that another tool wrote (python3-dbf: its own numeric and
// logical forms, a null logical, a deleted record) exports line by line as
// expected; only the two stamps depend on the moment.
TEST_F(ReportCommandsTest, ExportOfACatalogueMadeByPythonDbf) {
    // The script is given only the catalogue folder. It must exit 0 before anything is exported.
    const RunResult made = RunCommand(
        "/usr/bin/python3 " + Quote(std::string(MAVORA_SOURCE_DIR) + "/tests/maintenance/python_catalogue.py") + " " +
            Quote(Dir()),
        m_scratch);
    ASSERT_EQ(made.code, 0) << "python3-dbf (scripts/setup.sh installs it): " << made.err;
    // The file name holds "ó" and comes back in the head line. CrLfLines decodes each line from
    // Windows-1250, so that line only matches if the path survives the conversion.
    const std::string file = (m_dir / "katalóg.txt").string();
    const RunResult run = Cli({"export", Dir(), file});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");

    const std::string header = "PORADIE: NÁZOV:           MP3:  SÚBOROV: POZNÁMKA:";
    // Records numbered 1, 2 and 4 appear and there is no block for the deleted one. Titles are cut
    // to 16 characters ("Hudba_Žltý_kôň_a") and notes to 32 ("pesničky z chaty, rok 2003 a ešt").
    // The fourth record's null logical leaves spaces where True or False would stand.
    const Lines expected = {
        "Mavora",
        "...Database export: main.dbf  --> " + file,
        "Total records: 3.",
        "(stamp)",
        "",
        "",
        header,
        "1        Hudba_Žltý_kôň_a True  3        pesničky z chaty, rok 2003 a ešt",
        " Files:",
        "  \\Hudba, Attributes: ----, Date: 5.3.2003, Size: 0",
        "  \\Hudba\\Žltý_kôň.mp3, Attributes: A---, Date: 5.3.2003, Size: 4711",
        "  \\Hudba\\Staré, Attributes: A---, Date: 5.3.2003, Size: 2048",
        "",
        header,
        "2        PRÁZDNY          False 0                                        ",
        " Files:",
        "",
        header,
        "4        DVD                    1        film                            ",
        " Files:",
        "  \\image.iso, Attributes: A---, Date: 1.2.2024, Size: 4400000000",
        "",
        "(stamp)",
    };
    Lines lines = CrLfLines(ReadFileBytes(file));
    // The sizes are compared first so that the loop below cannot index past expected.
    ASSERT_EQ(lines.size(), expected.size());
    // This covers both stamp lines, the head and the trailer. Day, month and hour have one or two
    // digits; minutes and seconds have two.
    const std::regex stamp(R"((Date and time stamp: |\.\.\.Export end\. Stamp: )\d{1,2}\.\d{1,2}\.\d{4} \d{1,2}:\d\d:\d\d)");
    for (size_t i = 0; i < lines.size(); ++i) {
        // Placeholder lines are matched against the pattern; every other line must be equal.
        // Messages give a 1-based line number.
        if (expected[i] == "(stamp)") {
            EXPECT_TRUE(std::regex_match(lines[i], stamp)) << "line " << i + 1 << ": " << lines[i];
            continue;
        }
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
}

// A file named relative to the current folder is named by its full path in
// the head, as the save dialog of the program names it.
TEST_F(ReportCommandsTest, ExportHeadNamesARelativeFileByItsFullPath) {
    MakeCatalogue(m_dir.Path(), {{"A", "", {"\\a,A---,1.1.2001,1"}}});
    // The command runs inside the catalogue folder with "." as DIR and a bare file name, so both
    // arguments are relative.
    const std::string command = "cd " + Quote(m_dir.Path().string()) + " && " +
                          Quote(std::string(MAVORA_BIN_DIR) + "/mavora-cli") + " export . relative.txt";
    const RunResult run = RunCommand(command, m_scratch);
    ASSERT_EQ(run.code, 0) << run.err;
    const Lines lines = CrLfLines(ReadFileBytes(m_dir / "relative.txt"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "...Database export: main.dbf  --> " + (m_dir / "relative.txt").string());
}

TEST_F(ReportCommandsTest, StatsPrintsTheStatisticsFileOrWritesItWithOut) {
    // The catalogue has two .exe files whose names differ in letter case, a Windows-1250 name, and
    // a line whose size "abc" is not a number. The catalogue stores Windows-1250 bytes while
    // --type receives UTF-8.
    MakeCatalogue(m_dir.Path(), {{"A", "", {"\\setup.exe,A---,1.1.2001,700000", "\\hra.EXE,A---,1.1.2001,700000"}},
                                 {"B", "", {Utf8ToCp1250("\\Žltý.mp3,A---,1.1.2001,4400000000"), "\\x,A---,1.1.2001,abc"}}});
    // ".exe 2" counts setup.exe and hra.EXE, and "žltý 1" matches Žltý.mp3 inside its name. "nic"
    // matches nothing, and its count is blank rather than 0. 4197 MB comes from 700000 + 700000 +
    // 4400000000 = 4401400000 bytes divided by 1048576, about 4197.5, cut to the whole number.
    // That sum gives nothing for "abc", yet the line still counts toward the total of 4.
    const std::string expected =
        "Štatistika, Mavora\n"
        "Celkovo počet MB zaznamenaných v databáze: 4197\n"
        "------------------------------------\n"
        "\n"
        "Typ:                   Súborov:\n"
        "-------------------------------\n"
        ".exe                   2              \n"
        "žltý                   1              \n"
        "nic                                   \n"
        "\n"
        "Súborov celkom: 4\n";
    RunResult run = Cli({"stats", Dir(), "--type", ".exe", "--type", "žltý", "--type", "nic"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, expected);

    // With no type the list is its one empty row.
    run = Cli({"stats", Dir()});
    ASSERT_EQ(run.code, 0) << run.err;
    // 38 is the width of one row: a 23-character type column (".exe" plus 19 spaces) and a
    // 15-character count column.
    EXPECT_NE(run.out.find("-------------------------------\n" + std::string(38, ' ') + "\n\n"), std::string::npos)
        << run.out;

    const std::string out = (m_dir / "stat.txt").string();
    // An older file is already at --out, so a report appended to it would fail both the
    // trailing-text check and the exact compare.
    WriteFileBytes(out, "an older statistics file");
    run = Cli({"stats", Dir(), "--out", out, "--type", ".exe", "--type", "žltý", "--type", "nic"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::string crlf;
    // The file ends its lines with CR LF while stdout uses LF. Rejoining the lines with "\n" makes
    // the two comparable.
    for (const std::string& line : CrLfLines(ReadFileBytes(out))) crlf += line + "\n";
    EXPECT_EQ(crlf, expected);
    // The file holds Windows-1250 bytes, so the encoded word is searched for.
    EXPECT_NE(ReadFileBytes(out).find(Utf8ToCp1250("Štatistika")), std::string::npos);
}

TEST_F(ReportCommandsTest, FailuresExitOneAndUsageErrorsExitTwo) {
    // The file line of "BAD" has only two of its four fields.
    MakeCatalogue(m_dir.Path(), {{"OK", "", {"\\a,A---,1.1.2001,1"}}, {"BAD", "", {"\\b,A---"}}});
    const std::string dbt = ReadFileBytes(m_dir / "main.dbt");
    const std::string out = (m_dir / "out.txt").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string errFragment;
    };
    // Reading failures and a missing folder exit 1; argument errors exit 2. The first case writes
    // out.txt, which is examined after the loop.
    const std::vector<Case> cases = {
        {{"export", Dir(), out}, 1, "\\b,A---\" cannot be read"},
        {{"stats", Dir()}, 1, "\\b,A---\" has fewer than four fields"},
        {{"export", Dir()}, 2, "usage: mavora-cli export DIR FILE"},
        {{"export", Dir(), out, "extra"}, 2, "usage: mavora-cli export DIR FILE"},
        {{"stats"}, 2, "usage: mavora-cli stats DIR [--type TEXT]... [--out FILE]"},
        {{"stats", Dir(), "--type"}, 2, "--type needs a value"},
        {{"stats", Dir(), "--kind", "x"}, 2, "unknown option --kind"},
        {{"export", (m_dir / "none").string(), out}, 1, "main.dbf"},
    };
    for (const Case& c : cases) {
        const RunResult run = Cli(c.args);
        EXPECT_EQ(run.code, c.code) << c.args[0] << " " << c.errFragment;
        EXPECT_NE(run.err.find(c.errFragment), std::string::npos) << run.err;
    }
    // The failed export kept what it wrote, with the trailer that says so.
    const Lines lines = CrLfLines(ReadFileBytes(out));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4], " Files:");
    // rfind(prefix, 0) == 0 is a starts-with test. "1 of 2" counts the OK disc. The " Files:" four
    // lines from the end belongs to the unfinished block.
    EXPECT_EQ(lines[lines.size() - 2].rfind("...Export failed after 1 of 2 records: ", 0), 0u) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back().rfind("...Export end. Stamp: ", 0), 0u);

    // Neither report is written over the catalogue it reads.
    const std::filesystem::path good = m_scratch / "good";
    std::filesystem::create_directory(good);
    MakeCatalogue(good, {{"OK", "", {"\\a,A---,1.1.2001,1"}}});
    const std::string goodDbt = ReadFileBytes(good / "main.dbt");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"export", good.string(), (good / "main.dbt").string()},
                                                 {"stats", good.string(), "--out", (good / "MAIN.DBT").string()}}) {
        const RunResult run = Cli(args);
        EXPECT_EQ(run.code, 1) << args[0];
        EXPECT_NE(run.err.find("catalogue itself"), std::string::npos) << run.err;
    }
    // Equal memo bytes show that neither refused command, nor any earlier failing case, wrote into
    // a catalogue.
    EXPECT_EQ(ReadFileBytes(good / "main.dbt"), goodDbt);
    EXPECT_EQ(ReadFileBytes(m_dir / "main.dbt"), dbt);
}

// Whether pid has a handler of its own for SIGINT (its SigCgt mask).
bool CatchesSigint(pid_t pid) {
    // SigCgt is a hex mask of caught signals, with bit n-1 standing for signal n, so SIGINT (2) is
    // mask 0x2. If the process or the line is gone, the result is false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
    return false;
}

// Ctrl+C is the export's Stop!: the file ends with the trailer that says how
// many records it holds, and the command exits 1 saying the same. The export
// goes into a pipe that is not read until the signal was sent, so the export
// (two megabytes) cannot end before it.
TEST_F(ReportCommandsTest, CtrlCStopsTheExportWithATrailerThatSaysSo) {
    std::vector<Disc> discs;
    // 200 discs with 150 file lines each. The count of blocks written must stay below 200, so the
    // export must still be running when the signal lands.
    for (int n = 1; n <= 200; ++n) {
        Disc disc{"DISK_" + std::to_string(n), "", {}};
        for (int f = 0; f < 150; ++f)
            disc.files.push_back("\\folder\\a_file_with_a_longer_name_" + std::to_string(f) + ".txt,A---,1.1.2001," +
                                 std::to_string(f));
        discs.push_back(std::move(disc));
    }
    MakeCatalogue(m_dir.Path(), discs);
    const std::string fifo = (m_dir / "export.txt").string();
    // Opening a FIFO for writing blocks until the test opens the read end, so the export cannot
    // run ahead.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string errPath = (m_scratch.Path() / "stderr").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only stderr is redirected; stdout is left as it was.
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        const std::string cli = std::string(MAVORA_BIN_DIR) + "/mavora-cli";
        const std::string dir = Dir();
        execl(cli.c_str(), cli.c_str(), "export", dir.c_str(), fifo.c_str(), static_cast<char*>(nullptr));
        // This is reached only if execl fails. _exit keeps the child from running the test
        // process's exit handlers.
        _exit(127);
    }
    // Sent once the export has taken Ctrl+C over, so that the signal cannot
    // kill it the ordinary way; given up on after a minute.
    int status = 0;
    // 6000 rounds of 10 ms make the minute.
    for (int wait = 0; !CatchesSigint(pid); ++wait) {
        // WNOHANG reaps a child that has already ended, and the test fails with its status.
        if (waitpid(pid, &status, WNOHANG) == pid) FAIL() << "ended before the signal, status " << status;
        if (wait == 6000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "Ctrl+C is not taken over";
        }
        usleep(10'000);
    }
    // The read end is opened only after SIGINT is caught. The loop drains the pipe until end of
    // file, which comes once the writer closes.
    const int reader = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    kill(pid, SIGINT);
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
    ::close(reader);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A normal exit with code 1 shows the handler ended the export, not the signal.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);

    const Lines lines = CrLfLines(bytes);
    ASSERT_GE(lines.size(), 8u);
    // The head counts all 200 records even though fewer were written.
    EXPECT_EQ(lines[2], "Total records: 200.");
    // Each block starts with the header, so counting headers counts the records written.
    const auto written = std::count(lines.begin(), lines.end(), "PORADIE: NÁZOV:           MP3:  SÚBOROV: POZNÁMKA:");
    EXPECT_LT(written, 200);
    const std::string counted = std::to_string(written) + " of 200 records written";
    EXPECT_EQ(lines[lines.size() - 2], "...Export stopped: " + counted + ".");
    EXPECT_EQ(lines.back().rfind("...Export end. Stamp: ", 0), 0u);
    // stderr repeats the count and names the FIFO's path.
    EXPECT_EQ(ReadFileBytes(errPath), "mavora-cli: export stopped: " + counted + " to " + fifo + "\n");
}

}  // namespace
