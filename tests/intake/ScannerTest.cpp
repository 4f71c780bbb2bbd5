#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "ScanTree.h"
#include "intake/LocalClock.h"
#include "shared/Cp1250.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

std::string LineOf(const std::vector<std::string>& lines, const std::string& path) {
    for (const auto& l : lines)
        if (l.substr(0, l.find(',')) == path) return l;
    return "(no line for " + path + ")";
}

std::string WithoutDate(const std::string& line) {
    static const std::regex date(",[0-9]{1,2}\\.[0-9]{1,2}\\.[0-9]{4},");
    return std::regex_replace(line, date, ",D,");
}

}  // namespace

TEST(Scanner, WalksBreadthFirstInNameOrderAndReportsFoldersAndDottedFiles) {
    ScanTree tree;
    tree.Folder("X/Z");
    tree.Folder("Y");
    tree.File("A.TXT");
    tree.File("readme");  // no dot: never reported
    tree.File("X/X1.TXT");
    tree.File("X/Z/Z1.TXT");
    tree.File("Y/Y1.TXT");
    tree.File("Y/Makefile");
    tree.Folder("Y/empty");

    const ScanRun run = Scan(tree.Root().string(), tree.MountInfo());
    EXPECT_TRUE(run.complete) << run.error;
    EXPECT_EQ(Paths(run.lines), (std::vector<std::string>{"\\A.TXT", "\\X", "\\Y", "\\X\\X1.TXT", "\\X\\Z",
                                                          "\\Y\\Y1.TXT", "\\Y\\empty", "\\X\\Z\\Z1.TXT"}));
    EXPECT_EQ(run.statisticsEvents, 1);
    EXPECT_EQ(run.statistics.files, 4);
    EXPECT_EQ(run.statistics.folders, 4);
    EXPECT_EQ(run.statistics.foldersWithFiles, 4);  // root, X, Y, Z
    ASSERT_FALSE(run.reports.empty());
    EXPECT_EQ(run.reports[0].path, "X:\\");
    EXPECT_EQ(run.reports[3].path, "X:\\X\\");
    EXPECT_EQ(run.reports[3].name, "X1.TXT");
}

TEST(Scanner, WritesAttributesSizesAndMaskedNamesAsLines) {
    ScanTree tree;
    tree.Folder("dir");
    tree.File(".hidden.cfg", "12345");
    tree.File("empty.txt", "");
    tree.File("ro.txt", "abc");
    chmod((tree.Root() / "ro.txt").c_str(), 0444);
    tree.File("My Song, live.mp3", "1234567");
    tree.File("Žltý kôň.txt", "ab");
    tree.File("日本.txt", "a");
    {
        // Sparse: 3 GiB of size, no blocks.
        const int fd = open((tree.Root() / "big.iso").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 3LL * 1024 * 1024 * 1024), 0);
        close(fd);
    }

    const ScanRun run = Scan(tree.Root().string(), tree.MountInfo());
    ASSERT_TRUE(run.complete) << run.error;
    struct Case {
        const char* path;  // UTF-8
        const char* line;  // with the date replaced by D
    };
    const Case cases[] = {
        {"\\.hidden.cfg", "\\.hidden.cfg,-A--,D,5"},
        {"\\dir", "\\dir,----,D,0"},
        {"\\empty.txt", "\\empty.txt,----,D,0"},
        {"\\ro.txt", "\\ro.txt,--A-,D,3"},
        {"\\My_Song@_live.mp3", "\\My_Song@_live.mp3,----,D,7"},
        {"\\Žltý_kôň.txt", "\\Žltý_kôň.txt,----,D,2"},
        {"\\??.txt", "\\??.txt,----,D,1"},
        {"\\big.iso", "\\big.iso,----,D,3221225472"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp1250ToUtf8(WithoutDate(LineOf(run.lines, Utf8ToCp1250(c.path)))), c.line);
    EXPECT_EQ(run.lines.size(), std::size(cases));
    // The name reaches the line in CP1250, one byte per Slovak letter.
    const std::string cp1250Name = "\\\x8Elt\xFD_k\xF4\xF2.txt,";
    EXPECT_NE(std::find_if(run.lines.begin(), run.lines.end(),
                           [&](const std::string& l) { return l.rfind(cp1250Name, 0) == 0; }),
              run.lines.end());
    EXPECT_TRUE(std::regex_search(run.lines[0], std::regex(",[1-9][0-9]?\\.[1-9][0-9]?\\.20[0-9]{2},")));
}

TEST(Scanner, NeverFollowsSymbolicLinks) {
    ScanTree tree;
    tree.Folder("a/b");
    ASSERT_EQ(symlink("..", (tree.Root() / "a/b/up.lnk").c_str()), 0);
    ASSERT_EQ(symlink(".", (tree.Root() / "a/self").c_str()), 0);
    ASSERT_EQ(symlink(tree.Root().c_str(), (tree.Root() / "a/b/root.dir").c_str()), 0);

    const ScanRun run = Scan(tree.Root().string(), tree.MountInfo());
    ASSERT_TRUE(run.complete) << run.error;
    // Links with a dot are reported as plain entries; "self" has none.
    EXPECT_EQ(Paths(run.lines),
              (std::vector<std::string>{"\\a", "\\a\\b", "\\a\\b\\root.dir", "\\a\\b\\up.lnk"}));
    EXPECT_EQ(run.statistics.folders, 2);
}

TEST(Scanner, StopsAtAnEmptyVolumeRootButNotAtAnEmptyFolder) {
    ScanTree tree;
    const ScanRun emptyRoot = Scan(tree.Root().string(), tree.MountInfo());
    EXPECT_FALSE(emptyRoot.complete);
    EXPECT_NE(emptyRoot.error.find(tree.Root().string()), std::string::npos) << emptyRoot.error;
    EXPECT_EQ(emptyRoot.statisticsEvents, 1);

    tree.Folder("sub/empty");
    const ScanRun emptyFolder = Scan((tree.Root() / "sub/empty").string(), tree.MountInfo());
    EXPECT_TRUE(emptyFolder.complete) << emptyFolder.error;
    EXPECT_TRUE(emptyFolder.lines.empty());

    const ScanRun missing = Scan((tree.Root() / "nothing").string(), tree.MountInfo());
    EXPECT_FALSE(missing.complete);
    EXPECT_NE(missing.error.find("nothing"), std::string::npos) << missing.error;
    EXPECT_EQ(missing.statisticsEvents, 1);

    const ScanRun noPath = Scan("", tree.MountInfo());
    EXPECT_FALSE(noPath.complete);
    EXPECT_EQ(noPath.statisticsEvents, 1);

    // Only a root that cannot be opened at all is unreadable; an empty volume
    // root was opened and read.
    tree.File("sub/file.txt");
    const ScanRun aFile = Scan((tree.Root() / "sub/file.txt").string(), tree.MountInfo());
    EXPECT_FALSE(aFile.complete);
    EXPECT_NE(aFile.error.find("file.txt: cannot list the folder"), std::string::npos) << aFile.error;
    EXPECT_FALSE(emptyRoot.rootUnreadable);
    EXPECT_FALSE(emptyFolder.rootUnreadable);
    EXPECT_TRUE(missing.rootUnreadable);
    EXPECT_TRUE(noPath.rootUnreadable);
    EXPECT_TRUE(aFile.rootUnreadable);
}

TEST(Scanner, ControlCharactersAndLettersCp1250LacksBecomeQuestionMarksDecomposedLettersAreComposed) {
    ScanTree tree;
    tree.Folder("tab\there");
    tree.File("tab\there/in.txt");
    tree.File("cr\r.txt");
    tree.File("lf\n.txt");
    tree.File("esc\x1B.txt");
    tree.File("eof\x1A.txt");
    tree.File("Pri\xCC\x81" "beh c\xCC\x8C" "ast\xCC\x8C.txt");  // as macOS writes "Príbeh časť"
    tree.File("\xE6\x97\xA5.txt");
    tree.File("plain?.txt");

    const ScanRun run = Scan(tree.Root().string(), tree.MountInfo());
    ASSERT_TRUE(run.complete) << run.error;
    EXPECT_EQ(Paths(run.lines),
              (std::vector<std::string>{"\\Pr\xED" "beh_\xE8" "as\x9D.txt", "\\cr?.txt", "\\eof?.txt",
                                        "\\esc?.txt", "\\lf?.txt", "\\plain?.txt", "\\tab?here", "\\?.txt",
                                        "\\tab?here\\in.txt"}));
    // The folder with the TAB and the name outside CP1250 count once each.
    EXPECT_EQ(run.replacedNames, 6);
    for (const auto& line : run.lines)
        for (unsigned char c : line) EXPECT_GE(c, 0x20) << line;
}

TEST(Scanner, TreesDeeperThanAPathCanHoldAreWalkedWhole) {
    ScanTree tree;
    // 40 folders of 120-byte names: paths of about 4,900 bytes, beyond the
    // 4,096 one system call takes. Made relative to each parent, for the same
    // reason.
    const std::string name(120, 'd');
    int at = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    constexpr int kDepth = 40;
    for (int level = 0; level < kDepth; ++level) {
        ASSERT_EQ(mkdirat(at, name.c_str(), 0755), 0) << level;
        const int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(at);
        ASSERT_GE(next, 0);
        at = next;
        const int file = openat(at, "f.txt", O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(file, 0);
        close(file);
    }
    close(at);

    const ScanRun run = Scan(tree.Root().string(), tree.MountInfo());
    // Removed with rm, which walks deep trees; the test folder's own clean-up
    // goes by whole paths.
    const int removed = std::system(("rm -rf '" + (tree.Root() / name).string() + "'").c_str());
    ASSERT_TRUE(run.complete) << run.error;
    ASSERT_EQ(run.lines.size(), size_t(2 * kDepth));
    std::string deepest;
    for (int level = 0; level < kDepth; ++level) deepest += "\\" + name;
    EXPECT_EQ(Paths(run.lines).back(), deepest + "\\f.txt");
    EXPECT_GT(deepest.size(), 4096u);
    EXPECT_EQ(run.statistics.folders, kDepth);
    EXPECT_EQ(removed, 0);
}

TEST(Scanner, ABirthTimeOfZeroIsNoBirthTime) {
    struct Case {
        unsigned mask;
        int64_t birth;
        uint32_t birthNs;
        int64_t expected;
    } cases[] = {
        {STATX_BTIME | STATX_MTIME, 1049500000, 0, 1049500000},
        {STATX_BTIME | STATX_MTIME, 0, 0, 1700000000},   // reported, but 0
        {STATX_BTIME | STATX_MTIME, 0, 5, 0},            // 0 s and 5 ns is a time
        {STATX_MTIME, 1049500000, 0, 1700000000},        // not reported
        {STATX_BTIME | STATX_MTIME, -86400, 0, -86400},  // before 1970
    };
    for (const auto& c : cases) {
        struct statx sx {};
        sx.stx_mask = c.mask;
        sx.stx_btime.tv_sec = c.birth;
        sx.stx_btime.tv_nsec = c.birthNs;
        sx.stx_mtime.tv_sec = 1700000000;
        EXPECT_EQ(CreationTimestamp(sx).tv_sec, c.expected) << c.birth;
    }

    // A file here: its date is its birth date where one is recorded, else its
    // modification date (5.3.2003), never 1.1.1970.
    ScanTree tree;
    tree.File("old.txt");
    const struct timespec times[2] = {{1046858400, 0}, {1046858400, 0}};  // 5.3.2003 10:00 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, (tree.Root() / "old.txt").c_str(), times, 0), 0);
    struct statx sx {};
    ASSERT_EQ(statx(AT_FDCWD, (tree.Root() / "old.txt").c_str(), 0, STATX_BTIME | STATX_MTIME, &sx), 0);
    const bool born = (sx.stx_mask & STATX_BTIME) && sx.stx_btime.tv_sec != 0;
    const ScanRun run = Scan(tree.Root().string(), tree.MountInfo());
    ASSERT_EQ(run.reports.size(), 1u);
    const LocalTimeFields date = run.reports[0].creationTime;
    EXPECT_NE(date.year, 1970);
    if (!born) {
        EXPECT_EQ(std::to_string(date.day) + "." + std::to_string(date.month) + "." + std::to_string(date.year),
                  "5.3.2003");
    }
}

TEST(Scanner, APathBelowTheMountPointKeepsItsFoldersInTheLines) {
    ScanTree tree;
    tree.Folder("Music/Rock");
    tree.File("Music/Rock/Song 1.mp3");
    const ScanRun run = Scan((tree.Root() / "Music").string(), tree.MountInfo());
    ASSERT_TRUE(run.complete) << run.error;
    EXPECT_EQ(Paths(run.lines), (std::vector<std::string>{"\\Music\\Rock", "\\Music\\Rock\\Song_1.mp3"}));
}

TEST(Scanner, AFolderThatCannotBeListedStopsTheWalk) {
    ScanTree tree;
    tree.Folder("locked/inner");
    tree.Folder("open");
    tree.File("A.TXT");
    tree.File("locked/L.TXT");
    tree.File("open/B.TXT");
    chmod((tree.Root() / "locked").c_str(), 0);
    for (const auto& p : {tree.Root(), tree.Root() / "open", tree.Root().parent_path()}) chmod(p.c_str(), 0755);
    chmod((tree.Root().parent_path() / "mountinfo").c_str(), 0644);

    // Root reads every folder, so the walk runs in a child as nobody.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        const ScanRun run = Scan(tree.Root().string(), tree.MountInfo());
        std::string report = std::string(run.complete ? "complete" : "stopped") + "|" +
                             std::to_string(run.statistics.files) + "|" + std::to_string(run.statisticsEvents);
        for (const auto& p : Paths(run.lines)) report += "|" + p;
        report += "|" + run.error;
        if (write(pipeFds[1], report.data(), report.size()) < 0) _exit(101);
        _exit(0);
    }
    close(pipeFds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    chmod((tree.Root() / "locked").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot switch to user nobody to make a folder unreadable";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The root's three entries are reported; "locked" stops the walk before "open".
    const std::string expectedStart = "stopped|1|1|\\A.TXT|\\locked|\\open|";
    EXPECT_EQ(report.substr(0, expectedStart.size()), expectedStart) << report;
    EXPECT_NE(report.find("locked: cannot list the folder"), std::string::npos) << report;
}

TEST(LocalClock, AgreesWithTheSystemAcrossDaylightSavingChanges) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Bratislava", 1);
    LocalClock clock;
    // Around the spring and autumn changes of 2024, a leap day, before 1970.
    const int64_t times[] = {1711846799, 1711846800, 1711850400, 1729990799, 1729990800, 1729994400,
                             1709164800, 0,          -1,         -86401,     1049500000, 4102444799};
    for (int64_t t : times) {
        const time_t tt = static_cast<time_t>(t);
        struct tm expected {};
        localtime_r(&tt, &expected);
        const LocalTimeFields got = clock.Convert(t, 250000000);
        EXPECT_EQ(got.year, expected.tm_year + 1900) << t;
        EXPECT_EQ(got.month, expected.tm_mon + 1) << t;
        EXPECT_EQ(got.day, expected.tm_mday) << t;
        EXPECT_EQ(got.dayOfWeek, expected.tm_wday) << t;
        EXPECT_EQ(got.hour, expected.tm_hour) << t;
        EXPECT_EQ(got.minute, expected.tm_min) << t;
        EXPECT_EQ(got.second, expected.tm_sec) << t;
        EXPECT_EQ(got.millisecond, 250) << t;
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

namespace {

// Stops the walk from inside an event, as the new-disc dialog does for Storno.
struct StopAfter : ScanCollector {
    struct Stop {};
    int64_t left;
    explicit StopAfter(int64_t n) : left(n) {}
    void OnFileFound(const TFileInformations& info) override {
        if (left-- == 0) throw Stop{};
        ScanCollector::OnFileFound(info);
    }
};

}  // namespace

// Folders of hundreds of entries, whose metadata is fetched beside the walk:
// the lines come in name order with each entry's own size, files without a
// dot cost nothing and give nothing, and a walk stopped by an event in the
// middle of such a folder leaves a scanner that walks the tree whole again,
// on any number of fetching threads.
TEST(Scanner, LargeFoldersKeepTheirOrderAndSizesAndAStopInsideOneEndsCleanly) {
    ScanTree tree;
    std::vector<std::string> expected;
    for (const std::string folder : {"a", "b b"}) {
        tree.Folder(folder);
        expected.push_back("\\" + std::string(folder == "a" ? "a" : "b_b") + ",----,D,0");
    }
    for (const std::string folder : {"a", "b b"})
        for (int i = 0; i < 300; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%03d.txt", i);
            tree.File(folder + "/" + name, std::string(size_t(i % 7), 'x'));
            tree.File(folder + "/plain" + std::to_string(i));
            expected.push_back("\\" + std::string(folder == "a" ? "a" : "b_b") + "\\" + name + ",----,D," +
                               std::to_string(i % 7));
        }
    // The metadata is fetched by the walking thread alone and with one, two
    // and four others, whatever the machine has.
    for (const int threads : {-1, 0, 1, 2, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " fetching threads");
        const ScanRun run = Scan(tree.Root().string(), tree.MountInfo(), threads);
        ASSERT_TRUE(run.complete) << run.error;
        std::vector<std::string> lines;
        for (const auto& l : run.lines) lines.push_back(WithoutDate(l));
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(run.statistics.files, 600);
        EXPECT_EQ(run.statistics.folders, 2);

        Scanner scanner;
        scanner.SetWorkerThreads(threads);
        scanner.SetRootPath(tree.Root().string());
        scanner.SetMountInfoPath(tree.MountInfo());
        for (const int64_t stopAt : {2, 150, 302, 450}) {
            StopAfter stopping(stopAt);
            stopping.BeginScan();
            EXPECT_THROW(scanner.Execute(stopping), StopAfter::Stop) << stopAt;
            EXPECT_EQ(stopping.LineCount(), stopAt);
            RecordingCollector again;
            again.BeginScan();
            EXPECT_TRUE(scanner.Execute(again)) << stopAt;
            EXPECT_EQ(again.Lines(), run.lines) << stopAt;
        }
    }
}

// A walk stopped by an event leaves nothing behind: the tree is moved away
// and made again with other files under the same path, and the same scanner
// then reports the new files, not those of the folder that was moved, and the
// stopped walk still had its statistics.
TEST(Scanner, AWalkAfterAStopByAnEventSeesTheTreeAsItIsNow) {
    ScanTree tree;
    tree.Folder("d");
    for (const char* name : {"old1.txt", "old2.txt", "old3.txt"}) tree.File(std::string("d/") + name);
    Scanner scanner;
    scanner.SetRootPath(tree.Root().string());
    scanner.SetMountInfoPath(tree.MountInfo());

    struct CountingStop : StopAfter {
        using StopAfter::StopAfter;
        int statisticsEvents = 0;
        void OnStatistics(const TStatistics& statistics) override {
            ++statisticsEvents;
            StopAfter::OnStatistics(statistics);
        }
    } stopping(2);  // "\d", "\d\old1.txt", then the stop inside d
    stopping.BeginScan();
    EXPECT_THROW(scanner.Execute(stopping), StopAfter::Stop);
    EXPECT_EQ(stopping.statisticsEvents, 1);

    const std::filesystem::path moved = tree.Root().string() + ".moved";
    std::filesystem::rename(tree.Root(), moved);
    tree.Folder("d");
    tree.File("d/new.txt");

    RecordingCollector again;
    again.BeginScan();
    ASSERT_TRUE(scanner.Execute(again)) << scanner.LastError();
    std::vector<std::string> lines;
    for (const auto& l : again.Lines()) lines.push_back(WithoutDate(l));
    EXPECT_EQ(lines, (std::vector<std::string>{"\\d,----,D,0", "\\d\\new.txt,----,D,1"}));
}
