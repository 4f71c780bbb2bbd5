// Adding discs when something else goes wrong at the same time: a full disk,
// other programs adding discs at the same moment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "../cli/CliRun.h"
#include "../support/SmallVolume.h"
#include "catalogue/Catalogue.h"
#include "intake/DiscIntake.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

class Yes : public IntakeChoices {
public:
    bool ConfirmStore() override { return true; }
    std::optional<std::string> ConfirmMovieFlags() override { return std::string("XX_NM"); }
};

void OpenCatalogue(ResultSet& query, const std::filesystem::path& dir) {
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
}

// Stores one scanned disc of a line or two the way the new-disc dialog does.
void StoreDisc(ResultSet& query, const std::string& name) {
    const std::vector<std::string> lines = {"\\" + name + ",----,1.1.2001,0"};
    ScannedDisc disc{name, "", 1, &lines, false};
    Yes yes;
    StoreScannedDisc(query, DetectSchemaLevel(query), disc, {2026, 12, 15}, yes);
}

std::vector<int64_t> Numbers(const std::filesystem::path& dir) {
    ResultSet query;
    OpenCatalogue(query, dir);
    std::vector<int64_t> numbers;
    for (query.First(); !query.Eof(); query.Next()) numbers.push_back(query.GetInteger(kPORADIE));
    return numbers;
}

}  // namespace

// Each process opened its result set before any of them stored, so each saw
// an empty catalogue; the number is taken again when the record is appended.
TEST(CatalogueTrust, TwelveScansAtOnceGetTwelveNumbers) {
    TempDir dir;
    CreateCatalogue(dir.Path());
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < 12; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(go[1]);
            int code = 0;
            try {
                ResultSet query;
                OpenCatalogue(query, dir.Path());
                char c;
                if (read(go[0], &c, 1) != 0) code = 3;  // all start when the pipe closes
                StoreDisc(query, "DISC_" + std::to_string(p));
            } catch (...) {
                code = 1;
            }
            _exit(code);
        }
        children.push_back(child);
    }
    close(go[0]);
    usleep(100000);
    close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<int64_t> numbers = Numbers(dir.Path());
    std::sort(numbers.begin(), numbers.end());
    std::vector<int64_t> expected(12);
    for (int i = 0; i < 12; ++i) expected[size_t(i)] = i + 1;
    EXPECT_EQ(numbers, expected);
}

// The program keeps its result set open while mavora-cli adds a disc beside
// it; the program's next disc does not get the number the CLI's got.
TEST(CatalogueTrust, TheProgramAndTheCommandLineNeverGiveTheSameNumber) {
    TempDir dir, tree, scratch;
    CreateCatalogue(dir.Path());
    ResultSet program;
    OpenCatalogue(program, dir.Path());
    StoreDisc(program, "FIRST");
    WriteBytes(tree / "a.txt", "a");
    const RunResult r = RunCli({"scan", dir.Path().string(), tree.Path().string(), "--name", "CLI"}, scratch);
    ASSERT_EQ(r.code, 0) << r.err;
    StoreDisc(program, "SECOND");
    EXPECT_EQ(program.GetInteger(kPORADIE), 3) << "the grid shows the number stored";
    EXPECT_EQ(Numbers(dir.Path()), (std::vector<int64_t>{1, 2, 3}));
}

// A scan that fills a small volume fails; both files are cut back to their
// sizes, so the disk is not left full and the next, small scan succeeds.
TEST(CatalogueTrust, AScanThatFillsTheDiskLeavesBothFilesAsTheyWere) {
    SmallVolume volume("1m");
    if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a 1 MB tmpfs here (needs root)";
    TempDir tree, scratch;
    const std::filesystem::path cat = volume.Path() / "cat";
    std::filesystem::create_directory(cat);
    CreateCatalogue(cat);
    {
        ResultSet query;
        OpenCatalogue(query, cat);
        StoreDisc(query, "BEFORE");
    }
    // 4,500 entries of some 280 bytes each: a file list of 1.2 MB.
    for (int i = 0; i < 4500; ++i) WriteBytes(tree / (std::to_string(i) + std::string(240, 'f') + ".txt"), "");
    const uintmax_t dbfSize = std::filesystem::file_size(cat / "main.dbf");
    const uintmax_t dbtSize = std::filesystem::file_size(cat / "main.dbt");
    const std::string dbf = ReadBytes(cat / "main.dbf");
    const std::string dbt = ReadBytes(cat / "main.dbt");

    RunResult r = RunCli({"scan", cat.string(), tree.Path().string(), "--name", "BIG"}, scratch);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "mavora-cli: main.dbt in " + cat.string() + ": writing failed: No space left on device\n");
    EXPECT_EQ(std::filesystem::file_size(cat / "main.dbf"), dbfSize);
    EXPECT_EQ(std::filesystem::file_size(cat / "main.dbt"), dbtSize);
    EXPECT_EQ(ReadBytes(cat / "main.dbf"), dbf);
    EXPECT_EQ(ReadBytes(cat / "main.dbt"), dbt);

    for (const auto& entry : std::filesystem::directory_iterator(tree.Path())) std::filesystem::remove(entry.path());
    WriteBytes(tree / "small.txt", "small");
    r = RunCli({"scan", cat.string(), tree.Path().string(), "--name", "SMALL"}, scratch);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Numbers(cat), (std::vector<int64_t>{1, 2}));
}
