/*
 * Finds where the program keeps its catalogue and settings, and reads the version stamped into a
 * program file. ProgramFile resolves the running executable through /proc/self/exe.
 * CurrentProgramPlace gathers that file's folder, whether the folder can be written, and the HOME
 * and XDG_DATA_HOME variables; ChooseProgramPlace then decides between that folder and a per-user
 * data folder. A folder set by OverrideProgramFolder replaces the whole choice. FileVersionText
 * uses ElfReader to find a named section and formats the stamp it holds.
 */
#include "shared/ProgramInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "dbase/DbfIo.h"
#include "shared/ErrnoText.h"
#include "shared/Failure.h"
#include "shared/WordedFailure.h"
#include "shared/VersionStamp.h"

namespace mavora {
namespace {

// Empty means no override; CurrentProgramPlace checks it before anything else.
std::filesystem::path& FolderOverride() {
    static std::filesystem::path folder;
    return folder;
}

// ELF64 little endian, the parts we read:
//
//   file header    offset  size  meaning
//                  0       4     7F 'E' 'L' 'F'
//                  4       1     class, 2 = 64-bit
//                  5       1     data, 1 = little endian
//                  0x28    8     e_shoff, file offset of the section headers
//                  0x3A    2     e_shentsize, size of one section header (64)
//                  0x3C    2     e_shnum, number of sections (0: in section 0's sh_size)
//                  0x3E    2     e_shstrndx, section of the section names (0xFFFF: in section 0's sh_link)
//
//   section header offset  size  meaning
//                  0       4     sh_name, offset of the name in the name section
//                  0x18    8     sh_offset, file offset of the contents
//                  0x20    8     sh_size, size of the contents
//                  0x28    4     sh_link
//
// Every offset and size comes from the file and is checked against its
// length before use: a cut or damaged file gives no version, never a crash.
class ElfReader {
public:
    // m_size stays 0 when the file cannot be opened, is not a regular file or has no known size,
    // and every later Read then fails.
    explicit ElfReader(const std::filesystem::path& file) : m_in(file, std::ios::binary) {
        std::error_code ec;
        if (!m_in || !std::filesystem::is_regular_file(file, ec)) return;
        auto size = std::filesystem::file_size(file, ec);
        if (!ec) m_size = size;
    }

    // The first maxLength bytes (or fewer) of the named section.
    std::optional<std::vector<unsigned char>> Section(std::string_view wanted, std::uint64_t maxLength) {
        auto header = Read(0, 64);
        if (!header) return std::nullopt;
        const unsigned char* h = header->data();
        if (std::memcmp(h, "\x7F" "ELF", 4) != 0 || h[4] != 2 || h[5] != 1) return std::nullopt;
        std::uint64_t shoff = Le(h + 0x28, 8);
        std::uint64_t shentsize = Le(h + 0x3A, 2);
        std::uint64_t shnum = Le(h + 0x3C, 2);
        std::uint64_t shstrndx = Le(h + 0x3E, 2);
        // Entries shorter than 64 bytes are refused because SectionHeader always reads 64 bytes
        // per entry.
        if (shoff == 0 || shentsize < 64) return std::nullopt;
        auto first = SectionHeader(shoff, shentsize, 0);
        if (!first) return std::nullopt;
        if (shnum == 0) shnum = first->size;
        if (shstrndx == 0xFFFF) shstrndx = first->link;
        // Bounding the count by the file length keeps a damaged count from driving a long loop: a
        // 1 MB file with 64-byte entries allows at most 16384.
        if (shnum > m_size / shentsize || shstrndx >= shnum) return std::nullopt;
        auto names = SectionHeader(shoff, shentsize, shstrndx);
        if (!names) return std::nullopt;
        for (std::uint64_t i = 0; i < shnum; ++i) {
            auto section = SectionHeader(shoff, shentsize, i);
            if (!section) return std::nullopt;
            // The name and its terminating NUL must lie inside the name section; comparing with
            // the remaining size avoids overflowing the sum. For ".mavora_version" that is 16
            // bytes.
            if (section->name >= names->size || wanted.size() + 1 > names->size - section->name) continue;
            auto name = Read(names->offset + section->name, wanted.size() + 1);
            // Requiring a NUL right after the wanted characters keeps a longer name with the same
            // beginning from matching.
            if (!name || std::memcmp(name->data(), wanted.data(), wanted.size()) != 0 ||
                (*name)[wanted.size()] != 0) {
                continue;
            }
            return Read(section->offset, std::min(section->size, maxLength));
        }
        return std::nullopt;
    }

private:
    struct Header {
        std::uint64_t name;
        std::uint64_t offset;
        std::uint64_t size;
        std::uint64_t link;
    };

    static std::uint64_t Le(const unsigned char* p, int bytes) {
        std::uint64_t v = 0;
        // Bytes are taken from the highest address down, so the two bytes 40 00 give 64.
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    }

    std::optional<Header> SectionHeader(std::uint64_t shoff, std::uint64_t shentsize, std::uint64_t index) {
        // Bounding the index by the bytes after shoff keeps shoff + index * shentsize from
        // overflowing; Read then checks that the 64 bytes fit. Example: a 1000-byte file, shoff
        // 800 and 64-byte entries allow index 3, and its read at 992 fails.
        if (index > (m_size - std::min(m_size, shoff)) / shentsize) return std::nullopt;
        auto bytes = Read(shoff + index * shentsize, 64);
        if (!bytes) return std::nullopt;
        const unsigned char* s = bytes->data();
        return Header{Le(s, 4), Le(s + 0x18, 8), Le(s + 0x20, 8), Le(s + 0x28, 4)};
    }

    std::optional<std::vector<unsigned char>> Read(std::uint64_t offset, std::uint64_t length) {
        // Written as a subtraction so that a huge offset plus length cannot wrap round and pass
        // the check.
        if (offset > m_size || length > m_size - offset) return std::nullopt;
        std::vector<unsigned char> buffer(length);
        // clear() resets the fail and end-of-file state left by an earlier short read; without it,
        // seekg and read would fail.
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        if (!m_in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(length))) {
            return std::nullopt;
        }
        return buffer;
    }

    std::ifstream m_in;
    std::uint64_t m_size = 0;
};

}  // namespace

std::filesystem::path ProgramFile() {
    std::error_code ec;
    auto file = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw WordedFailure("/proc/self/exe: cannot read the path of the program file (" + ec.message() + ")",
                            "/proc/self/exe: cesta k súboru programu sa nedá zistiť (" +
                                ErrnoText(ec.value(), Language::Slovak) + ")");
    return file;
}

ProgramPlace ChooseProgramPlace(const std::filesystem::path& executableFolder, bool executableFolderWritable,
                                const char* xdgDataHome, const char* home) {
    // The executable's folder is kept when it can be written, or when it already holds a catalogue
    // or settings file under any letter case.
    if (executableFolderWritable || !dbase::io::FindNoCase(executableFolder, "main.dbf").empty() ||
        !dbase::io::FindNoCase(executableFolder, "mavora.ini").empty()) {
        return {executableFolder, false};
    }
    std::filesystem::path dataHome;
    // Relative values are ignored, as the XDG base directory rules ask. With only HOME=/home/u
    // set, the place becomes /home/u/.local/share/mavora.
    if (xdgDataHome != nullptr && std::filesystem::path(xdgDataHome).is_absolute()) {
        dataHome = xdgDataHome;
    } else if (home != nullptr && std::filesystem::path(home).is_absolute()) {
        dataHome = std::filesystem::path(home) / ".local" / "share";
    } else {
        throw WordedFailure(executableFolder.string() +
                                ": the program's folder cannot be written and holds no catalogue, and neither "
                                "XDG_DATA_HOME nor HOME names a folder for the user's catalogue",
                            executableFolder.string() +
                                ": do priečinka programu sa nedá zapisovať a nie je v ňom katalóg, a ani "
                                "XDG_DATA_HOME, ani HOME neurčuje priečinok pre katalóg používateľa");
    }
    return {dataHome / "mavora", true};
}

ProgramPlace CurrentProgramPlace() {
    if (!FolderOverride().empty()) return {FolderOverride(), false};
    const std::filesystem::path folder = ProgramFile().parent_path();
    const char* home = std::getenv("HOME");
    std::string accountHome;
    // An empty HOME counts as missing. accountHome holds a copy because home then points into it,
    // and the record getpwuid returns may be overwritten by a later call.
    if (home == nullptr || *home == '\0') {
        // A session without HOME (a service, su without -l): the account's home.
        if (const passwd* account = ::getpwuid(::getuid()); account != nullptr && account->pw_dir != nullptr) {
            accountHome = account->pw_dir;
            home = accountHome.c_str();
        }
    }
    return ChooseProgramPlace(folder, ::access(folder.c_str(), W_OK) == 0, std::getenv("XDG_DATA_HOME"), home);
}

std::filesystem::path ProgramFolder() {
    return CurrentProgramPlace().folder;
}

void OverrideProgramFolder(const std::filesystem::path& folder) {
    FolderOverride() = folder;
}

std::string FileVersionText(const std::filesystem::path& programFile) {
    ElfReader elf(programFile);
    // At most sizeof(VersionStamp) bytes are read. A shorter section, or one without the marker
    // checked below, gives an empty text.
    auto section = elf.Section(".mavora_version", sizeof(VersionStamp));
    if (!section || section->size() < sizeof(VersionStamp)) return {};
    VersionStamp stamp;
    std::memcpy(&stamp, section->data(), sizeof stamp);
    if (std::memcmp(stamp.magic, "MavoraV1", sizeof stamp.magic) != 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d.%02d.%02d", stamp.major, stamp.minor, stamp.patch, stamp.tweak);
    return text;
}

}  // namespace mavora
