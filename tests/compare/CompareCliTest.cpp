// diff, update and dupes of mavora-cli, run as a user runs them.
#include <gtest/gtest.h>

#include "../cli/CliRun.h"
#include "../support/SmallVolume.h"
#include "../support/TempDir.h"

using namespace mavora::testing;

namespace {

// Parent folders are created first, so a test can write straight into a subfolder such as Hudba/
// of an empty disc folder.
void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    WriteBytes(path, bytes);
}

// Splits on '\n' only, so each CSV row keeps its trailing '\r'. Text after the last newline is
// dropped, so "a\nb" gives just "a", and empty output gives no lines.
std::vector<std::string> OutputLines(const std::string& out) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    return lines;
}

}  // namespace

TEST(CompareCli, DiffThenUpdateBringsTheDiscUpToDate) {
    TempDir scratch, catalogue, disc;
    ASSERT_EQ(RunCli({"create", catalogue.Path()}, scratch).code, 0);
    Write(disc / "keep.txt", "k");
    Write(disc / "change.txt", "12");
    Write(disc / "Hudba/gone.txt", "g");
    ASSERT_EQ(RunCli({"scan", catalogue.Path(), disc.Path(), "--name", "Disk", "--note", "moja"}, scratch).code, 0);
    // The lending and its note "Jano" are set before any diff or update, so the end of the test
    // can show that update leaves them in place.
    ASSERT_EQ(RunCli({"lend", catalogue.Path(), "1", "--date", "3.4.2024", "--note", "Jano"}, scratch).code, 0);

    // An unchanged disc diffs as equal: exit 0 and only the totals line.
    RunResult equal = RunCli({"diff", catalogue.Path(), "1", disc.Path()}, scratch);
    EXPECT_EQ(equal.code, 0) << equal.err;
    EXPECT_EQ(equal.out, "added 0, removed 0, changed 0\n");

    std::filesystem::remove(disc / "Hudba/gone.txt");
    Write(disc / "Hudba/pieseň.mp3", "new");
    Write(disc / "change.txt", "12345");
    // gone.txt is removed, pieseň.mp3 is added and change.txt grows from 2 to 5 bytes, so diff
    // exits 4 with one line of each kind.
    const RunResult differ = RunCli({"diff", catalogue.Path(), "1", disc.Path()}, scratch);
    EXPECT_EQ(differ.code, 4) << differ.err;
    const std::vector<std::string> lines = OutputLines(differ.out);
    // The expected order is added (+), then removed (-), then changed (~), then the totals. Paths
    // are written with backslashes and followed by a comma.
    ASSERT_EQ(lines.size(), 4u) << differ.out;
    EXPECT_EQ(lines[0].rfind("+ ", 0), 0u);
    EXPECT_NE(lines[0].find("\\Hudba\\pieseň.mp3,"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("- ", 0), 0u);
    EXPECT_NE(lines[1].find("\\Hudba\\gone.txt,"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("~ ", 0), 0u);
    EXPECT_NE(lines[2].find("change.txt,"), std::string::npos);
    // The changed line gives the new size, 5, and ends with the stored size in brackets: ",2)".
    EXPECT_NE(lines[2].find(",5 (stored: "), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].substr(lines[2].size() - 3), ",2)");
    EXPECT_EQ(lines[3], "added 1, removed 1, changed 1");

    const RunResult update = RunCli({"update", catalogue.Path(), "1", disc.Path()}, scratch);
    EXPECT_EQ(update.code, 0) << update.err;
    // update prints the same totals as diff, then the stored summary. Here pieseň.mp3 is the only
    // .mp3 on the disc.
    EXPECT_EQ(update.out,
              "added 1, removed 1, changed 1\nupdated disc 1 \"Disk\": SUBOROV_CD=4 CONT_MP3=True\n");
    equal = RunCli({"diff", catalogue.Path(), "1", disc.Path()}, scratch);
    EXPECT_EQ(equal.code, 0) << equal.out;
    // A second update of an unchanged disc exits 0 and writes nothing.
    const RunResult again = RunCli({"update", catalogue.Path(), "1", disc.Path()}, scratch);
    EXPECT_EQ(again.code, 0);
    EXPECT_NE(again.out.find("up to date, nothing stored"), std::string::npos) << again.out;

    // The lending and the note stayed.
    const RunResult lent = RunCli({"lent", catalogue.Path()}, scratch);
    EXPECT_NE(lent.out.find("Jano"), std::string::npos) << lent.out;
    const RunResult list = RunCli({"list", catalogue.Path()}, scratch);
    EXPECT_NE(list.out.find("moja"), std::string::npos);
    EXPECT_EQ(RunCli({"check", catalogue.Path()}, scratch).code, 0);
}

// Each case gives its arguments, the exit code and a piece of stderr. Exit 1 is for an unknown
// disc (7) or a missing folder; exit 2 is for a wrong command line, such as a non-numeric disc, a
// negative --min-size or an empty --out.
TEST(CompareCli, FailuresAndWrongCommandLines) {
    TempDir scratch, catalogue, disc;
    ASSERT_EQ(RunCli({"create", catalogue.Path()}, scratch).code, 0);
    Write(disc / "a.txt", "a");
    ASSERT_EQ(RunCli({"scan", catalogue.Path(), disc.Path(), "--name", "Disk"}, scratch).code, 0);
    // Both catalogue files are read before the cases, so the comparison after the loop shows that
    // no failing run changed a byte.
    const std::string before = ReadBytes(catalogue / "main.dbf") + ReadBytes(catalogue / "main.dbt");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{"diff", catalogue.Path(), "7", disc.Path()}, 1, "7"},
        {{"update", catalogue.Path(), "1", (disc / "missing").string()}, 1, "missing"},
        {{"diff", catalogue.Path(), "1"}, 2, "PATH"},
        {{"update", catalogue.Path(), "x", disc.Path()}, 2, "x"},
        {{"dupes", catalogue.Path(), "--min-size", "-1"}, 2, "min-size"},
        {{"dupes", catalogue.Path(), "--out", ""}, 2, "--out"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunCli(c.args, scratch);
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadBytes(catalogue / "main.dbf") + ReadBytes(catalogue / "main.dbt"), before);
    const RunResult help = RunCli({"diff", "--help"}, scratch);
    EXPECT_EQ(help.code, 0);
    // diff's own help names exit code 4, the one returned above when the disc and catalogue
    // differ.
    EXPECT_NE(help.out.find("4 they differ"), std::string::npos) << help.out;
}

// Čaj.txt and x/čaj.TXT are both 10 bytes and differ only in letter case and in their bytes, yet
// they form one group across the two discs. solo.txt has no match and is not listed.
TEST(CompareCli, DupesWritesGroupsAsCsv) {
    TempDir scratch, catalogue, one, two;
    ASSERT_EQ(RunCli({"create", catalogue.Path()}, scratch).code, 0);
    Write(one / "Čaj.txt", "0123456789");
    Write(one / "solo.txt", "s");
    Write(two / "x/čaj.TXT", "9876543210");
    ASSERT_EQ(RunCli({"scan", catalogue.Path(), one.Path(), "--name", "Prvý"}, scratch).code, 0);
    ASSERT_EQ(RunCli({"scan", catalogue.Path(), two.Path(), "--name", "Druhý"}, scratch).code, 0);

    const RunResult r = RunCli({"dupes", catalogue.Path()}, scratch);
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> rows = OutputLines(r.out);
    ASSERT_EQ(rows.size(), 3u) << r.out;
    // The CSV header ends in '\r' here because rows end with "\r\n" and OutputLines splits only on
    // '\n'.
    EXPECT_EQ(rows[0], "group,wasted,name,size,disc,disc_name,path\r");
    // For two copies of 10 bytes the group's wasted column is 10.
    EXPECT_EQ(rows[1].rfind("1,10,Čaj.txt,10,1,Prvý,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("1,10,Čaj.txt,10,2,Druhý,", 0), 0u) << rows[2];
    EXPECT_NE(rows[2].find("\\x\\čaj.TXT"), std::string::npos) << rows[2];
    EXPECT_NE(r.err.find("1 group on more than one disc, 10 bytes"), std::string::npos) << r.err;

    // With --min-size 11 both 10-byte files are left out, so the file holds only the header. With
    // --out, stdout stays empty.
    const RunResult toFile = RunCli({"dupes", catalogue.Path(), "--min-size", "11", "--out", scratch / "d.csv"}, scratch);
    EXPECT_EQ(toFile.code, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadBytes(scratch / "d.csv"), "group,wasted,name,size,disc,disc_name,path\r\n");
}

// An update whose new file list does not fit on the disk fails with the
// system's reason; the catalogue keeps the old list byte for byte (the memo
// file is cut back, so the disk is not left full), a diff still sees every
// difference, and an update that fits then succeeds.
TEST(CompareCli, AnUpdateThatFillsTheDiskKeepsTheOldListWhole) {
    // A 1 MB tmpfs gives a disk that fills up for certain. Without root it cannot be mounted, so
    // the test is skipped.
    SmallVolume volume("1m");
    if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a 1 MB tmpfs here (needs root)";
    TempDir disc, scratch;
    const std::filesystem::path catalogue = volume.Path() / "cat";
    std::filesystem::create_directory(catalogue);
    ASSERT_EQ(RunCli({"create", catalogue}, scratch).code, 0);
    Write(disc / "a.txt", "a");
    ASSERT_EQ(RunCli({"scan", catalogue, disc.Path(), "--name", "Disk"}, scratch).code, 0);
    // 4,500 entries of some 280 bytes each: a file list of 1.2 MB.
    for (int i = 0; i < 4500; ++i) WriteBytes(disc / (std::to_string(i) + std::string(240, 'f') + ".txt"), "");
    const std::string dbf = ReadBytes(catalogue / "main.dbf");
    const std::string dbt = ReadBytes(catalogue / "main.dbt");

    // The counts still reach stdout; the write failure goes to stderr with the system's reason,
    // and the exit code is 1.
    const RunResult full = RunCli({"update", catalogue, "1", disc.Path()}, scratch);
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.out, "added 4500, removed 0, changed 0\n");
    EXPECT_EQ(full.err, "mavora-cli: disc 1 \"Disk\" was not updated: main.dbt in " + catalogue.string() +
                            ": writing failed: No space left on device\n");
    // The old list is kept byte for byte in both files, so the diff below still reports all 4,500
    // new entries.
    EXPECT_EQ(ReadBytes(catalogue / "main.dbf"), dbf);
    EXPECT_EQ(ReadBytes(catalogue / "main.dbt"), dbt);
    const RunResult diff = RunCli({"diff", catalogue, "1", disc.Path()}, scratch);
    EXPECT_EQ(diff.code, 4) << diff.err;
    EXPECT_EQ(OutputLines(diff.out).back(), "added 4500, removed 0, changed 0");

    // With the long names gone and only b.txt added, the new list is small enough to fit.
    for (int i = 0; i < 4500; ++i) std::filesystem::remove(disc / (std::to_string(i) + std::string(240, 'f') + ".txt"));
    Write(disc / "b.txt", "bb");
    const RunResult fits = RunCli({"update", catalogue, "1", disc.Path()}, scratch);
    EXPECT_EQ(fits.code, 0) << fits.err;
    // SUBOROV_CD=2 after a.txt and b.txt; there is no .mp3, so CONT_MP3 is False.
    EXPECT_EQ(fits.out, "added 1, removed 0, changed 0\nupdated disc 1 \"Disk\": SUBOROV_CD=2 CONT_MP3=False\n");
    EXPECT_EQ(RunCli({"check", catalogue}, scratch).code, 0);
}
