#pragma once
// The mounted file systems, read from /proc/self/mountinfo. One line a mount:
//
//   36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw
//   (1)(2)(3)   (4)   (5)        (6)       (7)       (8)(9)   (10)     (11)
//
//   1 mount id, 2 parent id, 3 major:minor, 4 root within the file system,
//   5 mount point, 6 options, 7 optional fields ended by "-" (8), 9 file
//   system type, 10 source, 11 super options.
//
// Paths escape blank, tab, line feed and backslash as \040 \011 \012 \134;
// they are given back unescaped.
#include <string>
#include <string_view>
#include <vector>

namespace mavora {

struct MountEntry {
    std::string mountPoint;
    std::string fsType;
    std::string source;
};

class MountTable {
public:
    // Reads the table; a file that cannot be read gives an empty table.
    static MountTable Read(const std::string& mountinfoPath = "/proc/self/mountinfo");
    static MountTable Parse(std::string_view text);

    const std::vector<MountEntry>& Entries() const { return m_entries; }

    // The mount point of the volume holding an absolute, resolved path: the
    // longest mount point that is the path or a folder above it. "/" when
    // the table is empty or nothing else matches.
    std::string MountPointOf(std::string_view path) const;

private:
    std::vector<MountEntry> m_entries;
};

}  // namespace mavora
