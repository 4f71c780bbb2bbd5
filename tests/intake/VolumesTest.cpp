/*
 * Tests turning mountinfo text into a MountTable, and the offered volumes and their labels that
 * come out of it. MountTable::Parse reads the text, and ListVolumes takes that table, a by-label
 * folder, a home folder and optionally a proc folder, and yields entries with shownText, path and
 * label. Labels come from by-label links, or else ProbeLabel reads them from the medium. For a
 * fuseiso mount, FuseImageOf first finds the image through fake /proc cmdline, environ and cwd
 * entries. DefaultDiscName turns shownText back into a label.
 */
#include "intake/Volumes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "../support/TempDir.h"

using namespace mavora;
using namespace mavora::testing;

// Parse reads the mount point from the fifth field and the type and source from after the " - "
// separator.
TEST(MountTable, FindsTheLongestMountPointAboveAPath) {
    const MountTable table = MountTable::Parse(
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 11:0 / /media/u/MY\\040DISC ro master:2 - iso9660 /dev/sr0 ro\n"
        "41 22 0:5 / /media/u/MY rw - tmpfs tmpfs rw\n"
        "garbage line\n");
    // The line that does not parse is dropped, so three entries remain.
    ASSERT_EQ(table.Entries().size(), 3u);
    // The \040 escape in the mount point comes back as a space.
    EXPECT_EQ(table.Entries()[1].mountPoint, "/media/u/MY DISC");
    EXPECT_EQ(table.Entries()[1].fsType, "iso9660");
    EXPECT_EQ(table.Entries()[1].source, "/dev/sr0");
    struct Case {
        const char* path;
        const char* mountPoint;
    };
    // Matching is by whole path components: "/media/u/MYX" starts with "/media/u/MY" but falls
    // back to "/", and "/media/u/MY DISC/Music" takes the longer "/media/u/MY DISC".
    const Case cases[] = {
        {"/media/u/MY DISC/Music", "/media/u/MY DISC"},
        {"/media/u/MY DISC", "/media/u/MY DISC"},
        {"/media/u/MY", "/media/u/MY"},
        {"/media/u/MYX", "/"},
        {"/home", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(table.MountPointOf(c.path), c.mountPoint) << c.path;
    // With no entries at all, every path still answers "/".
    EXPECT_EQ(MountTable::Parse("").MountPointOf("/x"), "/");
}

TEST(Volumes, OffersRemovableMountsHomeAndRootWithTheirLabels) {
    TempDir dir;
    std::filesystem::create_directory(dir / "by-label");
    WriteBytes(dir / "sdb1", "");
    WriteBytes(dir / "sr0", "");
    WriteBytes(dir / "sda1", "");
    // by-label links point at plain files standing in for devices, so a mount source is matched to
    // its label by the link target.
    ASSERT_EQ(symlink((dir / "sdb1").c_str(), (dir / "by-label/DATA").c_str()), 0);
    // The link name carries the \x20 escape, and the shown label reads "MY FILMS" with a real
    // space.
    ASSERT_EQ(symlink((dir / "sr0").c_str(), (dir / "by-label/MY\\x20FILMS").c_str()), 0);
    const std::string d = dir.Path().string();
    const MountTable table = MountTable::Parse(
        "22 1 8:1 / / rw - ext4 " + d + "/sda1 rw\n"
        "23 22 0:21 / /proc rw - proc proc rw\n"
        "40 22 8:17 / /media/u/DATA rw - vfat " + d + "/sdb1 rw\n"
        "41 22 11:0 / /run/media/u/cd ro - iso9660 " + d + "/sr0 ro\n"
        "42 22 8:33 / /mnt/backup rw - ext4 /dev/none rw\n"
        "43 22 8:1 / /srv/x rw - ext4 /dev/sr1 rw\n");
    const auto volumes = ListVolumes(table, (dir / "by-label").string(), "/home/u");
    std::vector<std::string> shown;
    for (const auto& v : volumes) shown.push_back(v.shownText);
    // /proc is not offered. /mnt/backup and /srv/x have sources without links, so their last path
    // component becomes the label, and home and root follow at the end.
    EXPECT_EQ(shown, (std::vector<std::string>{"DATA (/media/u/DATA)", "MY FILMS (/run/media/u/cd)",
                                               "backup (/mnt/backup)", "x (/srv/x)", "u (/home/u)", "/ (/)"}));
    // For every entry, the label is recovered by stripping the " (path)" suffix from shownText.
    for (const auto& v : volumes) EXPECT_EQ(DefaultDiscName(v.shownText, v.path), v.label);
    EXPECT_EQ(DefaultDiscName("DATA (/media/u/DATA)", "/media/u/DATA"), "DATA");
    // Only the exact " (" + path + ")" suffix is removed, so parentheses inside the label survive.
    EXPECT_EQ(DefaultDiscName("A (B) (/mnt/a (b))", "/mnt/a (b)"), "A (B)");
    EXPECT_EQ(DefaultDiscName("plain", "/x"), "plain");
}

namespace {

// Builds an ISO image of the content folder with the given volume label through xorriso's mkisofs
// mode. The arguments are single-quoted, and a zero exit status means success.
bool MakeIso(const std::filesystem::path& image, const std::string& label, const std::filesystem::path& content) {
    const std::string command = "xorriso -as mkisofs -quiet -J -V '" + label + "' -o '" + image.string() + "' '" +
                                content.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace

// Without a /dev/disk/by-label link the label is read from the medium itself:
// a device or an image as the mount's source, and the image behind a fuseiso
// mount, whose source names no file.
TEST(Volumes, ReadsTheLabelFromTheMediumWhenNoLinkNamesIt) {
    if (std::system("command -v xorriso >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xorriso is missing (scripts/setup.sh installs it)";
    TempDir dir;
    std::filesystem::create_directories(dir / "content");
    WriteBytes(dir / "content/a.txt", "x");
    const std::filesystem::path image = dir / "moje data.iso";
    ASSERT_TRUE(MakeIso(image, "MOJE DATA", dir / "content"));
    EXPECT_EQ(ProbeLabel(image.string()), "MOJE DATA");
    // 64 KiB of zero bytes, a missing file and the bare "fuseiso" source all give an empty label.
    WriteBytes(dir / "blank.img", std::string(64 * 1024, '\0'));
    EXPECT_EQ(ProbeLabel((dir / "blank.img").string()), "");
    EXPECT_EQ(ProbeLabel((dir / "none.iso").string()), "");
    EXPECT_EQ(ProbeLabel("fuseiso"), "");

    // A fuseiso process as /proc shows it: its command line, NUL-separated.
    std::filesystem::create_directories(dir / "proc/4711");
    std::filesystem::create_directories(dir / "proc/self");
    // An explicit length keeps the embedded NULs, which would otherwise end the string;
    // "fuseiso\0-p\0" is 7+1+2+1 = 11 bytes.
    WriteBytes(dir / "proc/4711/cmdline",
               std::string("fuseiso\0-p\0", 11) + image.string() + std::string("\0", 1) + "/media/u/iso" +
                   std::string("\0", 1));
    std::filesystem::create_directories(dir / "by-label");
    const std::string escapedImage = image.string();
    std::string mountinfo = "22 1 8:1 / / rw - ext4 /dev/none rw\n"
                            "45 22 0:40 / /media/u/iso rw - fuse.fuseiso fuseiso rw\n"
                            "46 22 7:0 / /mnt/obraz ro - iso9660 ";
    // The image path contains a space, which is written as \040 the way mountinfo escapes it.
    for (char c : escapedImage) mountinfo += c == ' ' ? std::string("\\040") : std::string(1, c);
    mountinfo += " ro\n";
    const auto volumes =
        ListVolumes(MountTable::Parse(mountinfo), (dir / "by-label").string(), "/home/u", (dir / "proc").string());
    std::vector<std::string> shown;
    for (const auto& v : volumes) shown.push_back(v.shownText);
    EXPECT_EQ(shown, (std::vector<std::string>{"MOJE DATA (/media/u/iso)", "MOJE DATA (/mnt/obraz)", "u (/home/u)",
                                               "/ (/)"}));
    // No fake process mounts this folder, so no image is found.
    EXPECT_EQ(FuseImageOf("/media/u/elsewhere", (dir / "proc").string()), "");

    // Relative paths of a fuseiso that became a daemon: its working folder is
    // "/" by now, the folder it was started in is the PWD it inherited.
    std::filesystem::remove(dir / "proc/4711/cmdline");
    std::filesystem::create_directories(dir / "proc/4712");
    // 8 + 14 + 6 = 28 bytes: the program, the image and the mount folder, each ending in NUL.
    WriteBytes(dir / "proc/4712/cmdline", std::string("fuseiso\0moje data.iso\0obraz\0", 28));
    WriteBytes(dir / "proc/4712/environ", "HOME=/root" + std::string("\0PWD=", 5) + dir.Path().string() +
                                              std::string("\0", 1));
    // cwd points at "/", so the relative image name resolves against the PWD taken from environ.
    std::filesystem::create_directory_symlink("/", dir / "proc/4712/cwd");
    EXPECT_EQ(FuseImageOf((dir / "obraz").string(), (dir / "proc").string()), image.string());
    // Still in the folder it was started in (before it became a daemon).
    std::filesystem::remove(dir / "proc/4712/cwd");
    std::filesystem::create_directory_symlink(dir.Path(), dir / "proc/4712/cwd");
    // Here PWD is wrong but cwd is the start folder, and the image is still found.
    WriteBytes(dir / "proc/4712/environ", "PWD=/elsewhere" + std::string("\0", 1));
    EXPECT_EQ(FuseImageOf((dir / "obraz").string(), (dir / "proc").string()), image.string());
}
