/*
 * Tests reading the version stamp that the build places in the executable, and choosing the folder
 * for the catalogue and settings. SetUp reads the running program's own bytes and finds its
 * 16-byte stamp once. The tests then write patched or truncated copies into a per-test temporary
 * folder for FileVersionText to read. The patches hit ELF header and section header fields at
 * their standard 64-bit offsets, and every damaged or stampless file must give empty text rather
 * than a crash. ChooseProgramPlace is tested as a function of the folder's contents, whether it is
 * writable and the environment values passed in.
 */
#include "shared/ProgramInfo.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shared/Failure.h"
#include "shared/VersionStamp.h"

using namespace mavora;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps every byte as it is, which the stamp offsets and header patches below depend
// on.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Builds the version text from the build's version macros, using the same zero-filled format that
// is under test. The 32 bytes hold even four five-digit parts.
std::string Expected() {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d.%02d.%02d", MAVORA_VERSION_MAJOR, MAVORA_VERSION_MINOR,
                  MAVORA_VERSION_PATCH, MAVORA_VERSION_TWEAK);
    return text;
}

class ProgramInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id and the test name, so parallel runs and separate
        // tests never share files.
        m_dir = fs::temp_directory_path() /
                ("mavora_info_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_self = ReadAll(ProgramFile());
        // The stamp's 16 bytes as the build wrote them; they occur once.
        std::string stamp(reinterpret_cast<const char*>(&mavora_version_stamp), sizeof(VersionStamp));
        // Every patch below relies on this offset. Finding the stamp a second time would make the
        // offset ambiguous, so SetUp stops there.
        m_stampAt = m_self.find(stamp);
        ASSERT_NE(m_stampAt, std::string::npos);
        ASSERT_EQ(m_self.find(stamp, m_stampAt + 1), std::string::npos);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path Write(const std::string& name, const std::string& bytes) {
        fs::path file = m_dir / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    fs::path m_dir;
    std::string m_self;
    std::size_t m_stampAt = 0;
};

TEST_F(ProgramInfoTest, TheBuiltExecutableCarriesTheProjectVersion) {
    // The running test binary itself must carry the project version.
    EXPECT_EQ(FileVersionText(ProgramFile()), Expected());
    EXPECT_EQ(ProgramFolder(), ProgramFile().parent_path());
    EXPECT_TRUE(fs::exists(ProgramFile()));
}

TEST_F(ProgramInfoTest, VersionPartsAreZeroFilledToTwoDigits) {
    // Zero-filling pads to two digits but never cuts: 100 stays "100", 7 becomes "07", and 65535
    // keeps all five digits.
    struct Case {
        std::uint16_t parts[4];
        const char* text;
    } cases[] = {
        {{2004, 3, 26, 29}, "2004.03.26.29"},
        {{1, 0, 0, 0}, "1.00.00.00"},
        {{65535, 65535, 100, 7}, "65535.65535.100.07"},
    };
    for (const auto& c : cases) {
        std::string copy = m_self;
        // The four 16-bit parts fill the stamp's last eight bytes and are copied in the machine's
        // byte order.
        std::memcpy(copy.data() + m_stampAt + 8, c.parts, sizeof c.parts);
        EXPECT_EQ(FileVersionText(Write("stamped", copy)), c.text);
    }
}

TEST_F(ProgramInfoTest, FilesWithoutAGoodStampGiveEmptyText) {
    // A missing path and a directory must both give empty text, not an error.
    EXPECT_EQ(FileVersionText(m_dir / "missing"), "");
    EXPECT_EQ(FileVersionText(m_dir), "");
    EXPECT_EQ(FileVersionText(Write("empty", "")), "");
    EXPECT_EQ(FileVersionText(Write("text", "MavoraV1 is not a program\n")), "");
    EXPECT_EQ(FileVersionText("/bin/sh"), "");  // a program without our stamp

    std::string wrongMagic = m_self;
    // Flipping one bit of the stamp's first byte leaves everything else intact, so only the stamp
    // check itself can reject the file.
    wrongMagic[m_stampAt] ^= 0x20;
    EXPECT_EQ(FileVersionText(Write("magic", wrongMagic)), "");

    // Cut anywhere: inside the header, the section headers, the stamp.
    for (std::size_t size : {std::size_t{4}, std::size_t{63}, std::size_t{64}, m_stampAt + 8, m_self.size() / 2,
                             m_self.size() - 1}) {
        // A length of 4 stops inside the ELF identification, 63 is one short of the 64-byte
        // header, 64 ends exactly at it, and the stamp offset plus 8 stops right before the
        // version parts.
        EXPECT_EQ(FileVersionText(Write("cut", m_self.substr(0, size))), "") << size;
    }
}

TEST_F(ProgramInfoTest, DamagedHeadersGiveEmptyTextWithoutACrash) {
    // Writes the value low byte first over the given number of bytes, the order the file's own
    // header fields use.
    auto patch = [this](std::size_t offset, std::uint64_t value, int bytes) {
        std::string copy = m_self;
        for (int i = 0; i < bytes; ++i) copy[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return Write("damaged", copy);
    };
    // Offsets in the 64-bit ELF header: class at 4, data encoding at 5, section header offset at
    // 0x28, entry size at 0x3A, entry count at 0x3C and name-table index at 0x3E.
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint64_t value;
        int bytes;
    } cases[] = {
        {"32-bit class", 4, 1, 1},
        {"big endian", 5, 2, 1},
        {"section headers beyond the end", 0x28, 0xFFFFFFFFFFFFFF00ull, 8},
        {"no section headers", 0x28, 0, 8},
        {"short section header entries", 0x3A, 16, 2},
        {"count moved to an empty section 0", 0x3C, 0, 2},
        {"name section out of range", 0x3E, 0xFFF0, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileVersionText(patch(c.offset, c.value, c.bytes)), "") << c.what;
    }
    // Every section name offset and size pointing far away.
    std::uint64_t shoff = 0;
    // Read from the unpatched file to locate each section header.
    std::memcpy(&shoff, m_self.data() + 0x28, 8);
    std::uint16_t shnum = 0;
    std::memcpy(&shnum, m_self.data() + 0x3C, 2);
    std::string copy = m_self;
    for (std::uint16_t i = 0; i < shnum; ++i) {
        // 64 is the ELF64 section header size. Bytes 0x18 to 0x27 of each header hold the
        // section's offset and size, and both are set to all ones.
        std::memset(copy.data() + shoff + i * 64u + 0x18, 0xFF, 16);  // sh_offset, sh_size
    }
    EXPECT_EQ(FileVersionText(Write("far", copy)), "");
}

TEST_F(ProgramInfoTest, TheProgramFolderCanBeOverridden) {
    // The override replaces the folder derived from the program path, and an empty path restores
    // that folder.
    OverrideProgramFolder(m_dir);
    EXPECT_EQ(ProgramFolder(), m_dir);
    OverrideProgramFolder({});
    EXPECT_EQ(ProgramFolder(), ProgramFile().parent_path());
}

}  // namespace

namespace {

// Where the catalogue and settings live, by what the executable's folder
// holds and may be written, and by the user's environment.
TEST_F(ProgramInfoTest, TheCatalogueLivesBesideTheProgramOrInTheUsersDataFolder) {
    // Stands in for the executable's folder and is rebuilt empty for each case.
    const fs::path bin = m_dir / "bin";
    struct Case {
        const char* name;
        const char* holds;  // a file in the executable's folder, or null
        bool writable;
        const char* xdgDataHome;
        const char* home;
        fs::path expected;
        bool userData;
    };
    // Rules pinned by the cases. A writable folder is used as it is. A read-only folder is still
    // used if it holds main.dbf in any letter case, or Mavora.INI, but not if it holds only
    // main.dbt. Otherwise an absolute XDG_DATA_HOME gives its mavora subfolder, and an unset,
    // empty or relative one falls back to .local/share/mavora under the home folder.
    const Case cases[] = {
        {"portable, writable and empty", nullptr, true, "/data", "/home/jan", bin, false},
        {"read-only with the catalogue", "main.dbf", false, "/data", "/home/jan", bin, false},
        {"read-only with the catalogue in capitals", "MAIN.DBF", false, "/data", "/home/jan", bin, false},
        {"read-only with the settings only", "Mavora.INI", false, "/data", "/home/jan", bin, false},
        {"read-only with only the memo file", "main.dbt", false, "/data", "/home/jan", "/data/mavora", true},
        {"installed, XDG_DATA_HOME set", nullptr, false, "/data", "/home/jan", "/data/mavora", true},
        {"installed, XDG_DATA_HOME unset", nullptr, false, nullptr, "/home/jan", "/home/jan/.local/share/mavora",
         true},
        {"installed, XDG_DATA_HOME empty", nullptr, false, "", "/home/jan", "/home/jan/.local/share/mavora", true},
        {"installed, XDG_DATA_HOME relative", nullptr, false, "data", "/home/jan", "/home/jan/.local/share/mavora",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(bin);
        fs::create_directories(bin);
        std::ofstream(bin / "mavora") << "program";
        if (c.holds != nullptr) std::ofstream(bin / c.holds) << "x";
        const ProgramPlace place = ChooseProgramPlace(bin, c.writable, c.xdgDataHome, c.home);
        EXPECT_EQ(place.folder, c.expected);
        EXPECT_EQ(place.userData, c.userData);
    }
    // No home at all: a clear failure, not a catalogue in the working directory.
    EXPECT_THROW(ChooseProgramPlace(bin, false, nullptr, nullptr), Failure);
    EXPECT_THROW(ChooseProgramPlace(bin, false, "relative", ""), Failure);
}

}  // namespace
