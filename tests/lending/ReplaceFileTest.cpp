// Files written whole: the old content stays when the new one cannot be
// written, and nothing is left beside it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "../support/TempDir.h"
#include "lending/ReplaceFile.h"
#include "shared/Failure.h"
#include "shared/WordedFailure.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Counting what is in the folder shows that no temporary file is left beside the target.
size_t EntriesIn(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST(ReplaceFile, ReplacesTheContentKeepingPermissionsAndFollowingALink) {
    TempDir dir;
    const auto file = dir / "zoznam.csv";
    ReplaceFileContents(file, "prvý\r\n");
    EXPECT_EQ(ReadBytes(file), "prvý\r\n");

    ::chmod(file.c_str(), 0640);
    // The 0640 mode set on the old file must carry over to the replacement.
    ReplaceFileContents(file, "druhý");
    EXPECT_EQ(ReadBytes(file), "druhý");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);

    const auto link = dir / "odkaz.csv";
    std::filesystem::create_symlink(file, link);
    // Writing through the link changes the target's content and leaves the link a link; the two
    // entries are the file and the link.
    ReplaceFileContents(link, "tretí");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(file), "tretí");
    EXPECT_EQ(EntriesIn(dir.Path()), 2U);
}

TEST(ReplaceFile, AFailedWriteKeepsTheOldFileAndLeavesNothingBeside) {
    TempDir dir;
    const auto file = dir / "pozic.ini";
    WriteBytes(file, "stary obsah\r\n");

    // The write of the new content runs out of room (a file size limit, as
    // a full disc would) in a child process.
    const pid_t child = ::fork();
    if (child == 0) {
        // SIGXFSZ is ignored so that writing past the limit fails with an error instead of killing
        // the child; the 100000 bytes exceed the 4096-byte limit.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            ReplaceFileContents(file, std::string(100000, 'x'));
        } catch (const Failure& failure) {
            // The window says it in Slovak, error number included.
            const std::string shown = ShownText(failure);
            ::_exit(shown == file.string() + ": zápis zlyhal (súbor je príliš veľký)" ? 7 : 8);
        }
        ::_exit(0);
    }
    // Exit status 7 means the Slovak message was shown, 8 means the wording was wrong and 0 means
    // nothing was thrown.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7) << "the failure was not reported (0) or not in Slovak (8)";
    // The old content is intact and the folder holds only the one file.
    EXPECT_EQ(ReadBytes(file), "stary obsah\r\n");
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}

TEST(ReplaceFile, RefusesWhatItCannotReplace) {
    TempDir dir;
    std::filesystem::create_directory(dir / "pozic.ini");
    try {
        // A directory at the target path is refused; what() is in English, while ShownText gives
        // the Slovak wording.
        ReplaceFileContents(dir / "pozic.ini", "x");
        FAIL() << "a folder was replaced";
    } catch (const Failure& e) {
        EXPECT_EQ(std::string(e.what()), (dir / "pozic.ini").string() + ": not a regular file");
        EXPECT_EQ(ShownText(e), (dir / "pozic.ini").string() + ": nie je to obyčajný súbor");
    }
    try {
        // A missing parent folder fails at creating the new file beside the target.
        ReplaceFileContents(dir / "chyba" / "zoznam.csv", "x");
        FAIL() << "a file was written into a folder that does not exist";
    } catch (const Failure& e) {
        const std::string file = (dir / "chyba" / "zoznam.csv").string();
        EXPECT_EQ(std::string(e.what()), file + ": creating a new file beside it failed (No such file or directory)");
        EXPECT_EQ(ShownText(e), file + ": vytvorenie nového súboru vedľa neho zlyhalo (súbor alebo priečinok neexistuje)");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "pozic.ini"));
    // The refused directory is still there and nothing else was created.
    EXPECT_EQ(EntriesIn(dir.Path()), 1U);
}

}  // namespace
