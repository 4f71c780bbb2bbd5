// A real disc: an ISO 9660 image with Joliet names, mounted with fuseiso,
// scanned and stored the way the new-disc dialog does it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "ScanTree.h"
#include "catalogue/FileListLine.h"
#include "shared/Cp1250.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// "command -v" exits 0 only when the program is found; its output is discarded, so only the exit
// status of std::system counts.
bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class Mount {
public:
    // Mounted is true only if fuseiso exits with 0; the destructor relies on that to decide
    // whether to unmount.
    Mount(const std::filesystem::path& image, const std::filesystem::path& at) : m_at(at) {
        m_mounted = std::system(("fuseiso -p '" + image.string() + "' '" + at.string() + "'").c_str()) == 0;
    }
    // Tries fusermount -u first and falls back to umount if that fails; nothing is run when the
    // mount never succeeded.
    ~Mount() {
        if (m_mounted && std::system(("fusermount -u '" + m_at.string() + "'").c_str()) != 0)
            (void)std::system(("umount '" + m_at.string() + "'").c_str());
    }
    // Not copyable, so the unmount runs only once for each mount.
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    std::filesystem::path m_at;
    bool m_mounted = false;
};

// Sets both access and modification time to noon local time on the given day. tm_isdst = -1 lets
// mktime choose daylight saving, and noon keeps a one-hour shift from moving the date.
void SetLocalModificationTime(const std::filesystem::path& file, int year, int month, int day) {
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// The flags it returns do not reach this disc, which has no movie marks: the record stores "XX_NM"
// below.
class AcceptAll : public IntakeChoices {
public:
    bool ConfirmStore() override { return true; }
    std::optional<std::string> ConfirmMovieFlags() override { return std::string("MXHNPPAAKDNTIDrs"); }
};

}  // namespace

TEST(IsoDisc, AMountedImageIsCataloguedWithPathsBelowItsMountPoint) {
    // Skips rather than fails when FUSE or the tools are not there.
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "/dev/fuse is not available, so fuseiso cannot mount";
    if (!OnPath("xorriso") || !OnPath("fuseiso") || !OnPath("fusermount"))
        GTEST_SKIP() << "xorriso, fuseiso or fusermount is missing (scripts/setup.sh installs them)";

    TempDir dir;
    const auto source = dir / "src";
    std::filesystem::create_directories(source / "Music");
    std::filesystem::create_directories(dir / "mnt");
    WriteBytes(source / "Music/My Song.mp3", "12345");
    WriteBytes(source / "Žltý kôň, 2.txt", "ab");
    WriteBytes(source / "readme", "x");
    SetLocalModificationTime(source / "Music/My Song.mp3", 2003, 3, 5);
    const std::string make = "xorriso -outdev '" + (dir / "img.iso").string() + "' -volid DATA -joliet on -map '" +
                             source.string() + "' / -commit >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;

    Mount mount(dir / "img.iso", dir / "mnt");
    if (!mount.Mounted()) GTEST_SKIP() << "fuseiso could not mount the image (no FUSE permission here)";

    // The real mount table is used, so the scanner sees the FUSE mount at mnt.
    const ScanRun run = Scan((dir / "mnt").string(), "/proc/self/mountinfo");
    ASSERT_TRUE(run.complete) << run.error;
    ASSERT_EQ(run.lines.size(), 3u);
    // The folder and the second file keep whatever dates the image gives them, so their dates are
    // masked as "D".
    const std::regex anyDate(",[0-9]{1,2}\\.[0-9]{1,2}\\.[0-9]{4},");
    EXPECT_EQ(std::regex_replace(run.lines[0], anyDate, ",D,"), "\\Music,----,D,0");
    // Compares only the name part, in UTF-8, up to the first comma: the blank became "_" and the
    // comma "@".
    EXPECT_EQ(Cp1250ToUtf8(run.lines[1]).substr(0, Cp1250ToUtf8(run.lines[1]).find(',')), "\\Žltý_kôň@_2.txt");
    // The date is masked only after the name, so the first comma in the original line is still at
    // the same place in the masked one.
    EXPECT_EQ(std::regex_replace(run.lines[1], anyDate, ",D,").substr(run.lines[1].find(',')), ",----,D,2");
    // A CD keeps no birth time: the modification time is the creation date.
    EXPECT_EQ(run.lines[2], "\\Music\\My_Song.mp3,----,5.3.2003,5");

    // Stored as the dialog stores it.
    std::filesystem::create_directory(dir / "cat");
    CreateCatalogue(dir / "cat");
    ResultSet query;
    query.SetDatabaseDir(dir / "cat");
    query.SetSql(kCatalogueSql);
    query.Open();
    const SchemaFlags flags = DetectSchemaLevel(query);
    // A second walk with a Scanner and no mount-info path, as the dialog does it; the stored memo
    // must equal the lines of the first scan.
    RecordingCollector collector;
    Scanner scanner;
    scanner.SetRootPath((dir / "mnt").string());
    collector.BeginScan();
    ASSERT_TRUE(scanner.Execute(collector));
    AcceptAll yes;
    ASSERT_TRUE(StoreScannedDisc(query, flags,
                                 {"DATA", "", int64_t(collector.Lines().size()), &collector.Lines(),
                                  collector.HasMusic()},
                                 {2026, 12, 15}, yes));
    query.First();
    EXPECT_EQ(query.GetText(kNAZOV_CD), "DATA");
    EXPECT_TRUE(query.GetBool(kCONT_MP3));
    EXPECT_EQ(query.GetInteger(kSUBOROV_CD), 3);
    EXPECT_EQ(query.GetMemoLines(kSUBORY), run.lines);
    EXPECT_EQ(query.GetText(kMOV_FLAG), "XX_NM");
}
