/*
 * Checks the settings file against INI rules: case-insensitive names, the first of repeated
 * sections and keys wins, and integers in decimal or hexadecimal fall back to a default. Values
 * are cut on read, and counted lists are stored as Items plus numbered ItemN keys. A write must
 * change only the bytes of the key it touches and keep each line's own ending. It must go through
 * a link to its target, keep the file's mode, and either replace the file whole or throw Failure
 * naming it and leave it untouched. Each test works in its own folder, created in SetUp and
 * removed in TearDown.
 */
#include "shared/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "shared/ProgramInfo.h"
#include "../support/AsNobody.h"
#include "shared/WordedFailure.h"

using namespace mavora;
using namespace mavora::testing;
namespace fs = std::filesystem;

namespace {

// Fixture giving each test an empty folder and the path of mavora.ini inside it; Put and Get set
// and read the file's raw bytes.
class IniFileTest : public ::testing::Test {
protected:
    // The folder name joins the process id and the test's name, so different tests and runs do not
    // share files; leftovers from an earlier run are removed first.
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("mavora_ini_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = m_dir / "mavora.ini";
    }
    // Permissions are restored first, because a test may leave the folder without write access,
    // which would make remove_all fail.
    void TearDown() override {
        fs::permissions(m_dir, fs::perms::owner_all);
        fs::remove_all(m_dir);
    }

    // Binary mode keeps the bytes, \r\n included, exactly as given.
    void Put(const std::string& bytes) {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Gives an empty string when the file is missing.
    std::string Get() const {
        std::ifstream in(m_path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    fs::path m_dir;
    fs::path m_path;
};

// A file as a person or an older version left it: odd spacing, comments,
// keys the program does not know, a second [Main] that the system ignores,
// a last line without a line break.
const std::string kHandWritten =
    "; settings of Mavora\r\n"
    "stray=before any section\r\n"
    "\r\n"
    "[ main ]\r\n"
    "  PosX   =   0x20  \r\n"
    "posy=abc\r\n"
    "Width=-17\r\n"
    "Height = 12abc\r\n"
    "ZP=7\r\n"
    "Maximized=0\r\n"
    "Unknown = keep me\r\n"
    "empty=\r\n"
    "\r\n"
    "[HLADAJ_F]\r\n"
    "E5=  .mp3 \r\n"
    "P1=0X1f\r\n"
    "C9=0\r\n"
    "[Main]\r\n"
    "Width=999\r\n"
    "Extra=1\r\n"
    "[Pozic_f]\r\n"
    "Items=3\r\n"
    "Item0=Peter\r\n"
    "Item2=\x8Eofia k\xF4\xF2\r\n"
    "[Statistics]\r\n"
    "Items=2";

TEST_F(IniFileTest, ReadsAHandWrittenFileLikeTheSystem) {
    Put(kHandWritten);
    // One reader answers every query below, working from the bytes Put wrote.
    IniFile ini(m_path);
    struct Case {
        const char* section;
        const char* key;
        int def;
        int expected;
    } ints[] = {
        {"Main", "PosX", 1, 32},          // hexadecimal, blanks around key and value
        {"MAIN", "posx", 1, 32},          // names ignore letter case
        {"Main", "PosY", 1, 1},           // not a number: default
        {"Main", "Width", 795, -17},      // first [Main] wins over the later one
        {"Main", "Height", 559, 559},     // text after the digits: default
        {"Main", "Extra", 5, 5},          // only in the ignored second [Main]
        {"Main", "Missing", 42, 42},      // missing key
        {"Nowhere", "PosX", 3, 3},        // missing section
        {"Main", "empty", 8, 8},          // empty value
        {"HLADAJ_F", "P1", 2, 31},        // 0X upper case
        {"Main", "Unknown", -1, -1},
        {"", "stray", 6, 6},              // lines before any section belong to none
    };
    for (const auto& c : ints) {
        EXPECT_EQ(ini.ReadInteger(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    }
    // A bool is read as an integer, so any non-zero number is true; a value that is no number
    // gives the default, as the two PosY reads show.
    EXPECT_TRUE(ini.ReadBool("Main", "ZP", false));  // any non-zero number
    EXPECT_FALSE(ini.ReadBool("Main", "Maximized", true));
    EXPECT_FALSE(ini.ReadBool("HLADAJ_F", "C9", true));
    EXPECT_TRUE(ini.ReadBool("HLADAJ_F", "Missing", true));
    EXPECT_FALSE(ini.ReadBool("Main", "PosY", false));  // "abc" falls back to the default
    EXPECT_TRUE(ini.ReadBool("Main", "PosY", true));

    // Blanks around a value are dropped, so "  .mp3 " gives ".mp3".
    EXPECT_EQ(ini.ReadString("HLADAJ_F", "E5", ".WAV"), ".mp3");
    EXPECT_EQ(ini.ReadString("main", "unknown", ""), "keep me");
    EXPECT_EQ(ini.ReadString("Main", "empty", "def"), "");  // present but empty is not missing
    EXPECT_EQ(ini.ReadString("Main", "Nope", "def"), "def");

    // Items=3 yields three entries starting at Item0; the missing Item1 takes the default, an
    // empty string, and the CP1250 bytes come back unchanged.
    EXPECT_EQ(ini.ReadCountedList("Pozic_f", 0, ""),
              (std::vector<std::string>{"Peter", "", "\x8Eofia k\xF4\xF2"}));
    // Items on the unterminated last line; no entry keys at all.
    EXPECT_EQ(ini.ReadCountedList("Statistics", 1, ".exe"), (std::vector<std::string>{".exe", ".exe"}));
    // A missing section gives an empty list, not a list of defaults.
    EXPECT_TRUE(ini.ReadCountedList("Mov_Flag_INE", 0, "").empty());
}

// Values outside the int range give the default, e.g. 2147483648. A hexadecimal value is taken as
// 32 bits, so 0xFFFFFFFF reads as -1, while 0x1FFFFFFFF is too large and gives 1. A sign before
// 0x, a decimal point or an inner blank also give the default.
TEST_F(IniFileTest, IntegerForms) {
    struct Case {
        const char* value;
        int expected;  // default is 1
    } cases[] = {
        {"0", 0},          {"-5", -5},        {"+5", 5},          {"2147483647", 2147483647},
        {"-2147483648", INT_MIN},             {"2147483648", 1},  {"99999999999999999999", 1},
        {"0x", 1},         {"0x10", 16},      {"0xFFFFFFFF", -1}, {"0x1FFFFFFFF", 1},
        {"0xg", 1},        {"-0x10", 1},      {"1.5", 1},         {"1 2", 1},
        {"", 1},           {"x", 1},          {"-", 1},           {"00012", 12},
    };
    for (const auto& c : cases) {
        // Each value gets a fresh file and a fresh reader, so nothing from an earlier case carries
        // over.
        Put(std::string("[S]\r\nK=") + c.value + "\r\n");
        EXPECT_EQ(IniFile(m_path).ReadInteger("S", "K", 1), c.expected) << '"' << c.value << '"';
    }
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsCreatedOnWrite) {
    IniFile ini(m_path);
    EXPECT_EQ(ini.ReadInteger("Main", "Width", 795), 795);
    EXPECT_EQ(ini.ReadString("HLADAJ_F", "E5", ".WAV"), ".WAV");
    EXPECT_TRUE(ini.ReadBool("Main", "ZP", true));
    EXPECT_TRUE(ini.ReadCountedList("Pozic_f", 0, "").empty());

    // The first write creates the file; sections appear in the order they are first written, and
    // each line ends with \r\n.
    ini.WriteInteger("Main", "PosX", -3);
    ini.WriteBool("Main", "Maximized", true);
    ini.WriteString("HLADAJ_F", "E5", ".ogg");
    EXPECT_EQ(Get(), "[Main]\r\nPosX=-3\r\nMaximized=1\r\n[HLADAJ_F]\r\nE5=.ogg\r\n");
    // The same object sees its own writes without reopening the file.
    EXPECT_EQ(ini.ReadInteger("Main", "PosX", 0), -3);
}

TEST_F(IniFileTest, WritingOneKeyKeepsEveryOtherByte) {
    Put(kHandWritten);
    IniFile ini(m_path);
    ini.WriteInteger("MAIN", "posx", 5);          // updated in place, spelling and spacing before "=" kept
    ini.WriteInteger("Main", "Width", 800);       // the first [Main], not the second
    ini.WriteString("Main", "New", "v");          // after the last line of the first [Main]
    ini.WriteString("Statistics", "LastMB", "7"); // section ends on an unterminated line
    ini.WriteString("SQL", "1", "select * from main.dbf where NAZOV_CD = 'x'");

    // The expected bytes are the original with only these spans edited; the lambda's ASSERT fails
    // the test if a span is not found.
    std::string expected = kHandWritten;
    auto replace = [&expected](const std::string& from, const std::string& to) {
        auto at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("  PosX   =   0x20  \r\n", "  PosX   =5\r\n");
    replace("Width=-17\r\n", "Width=800\r\n");
    replace("empty=\r\n", "empty=\r\nNew=v\r\n");
    // The unterminated last line gets a \r\n before the new key is added after it.
    replace("Items=2", "Items=2\r\nLastMB=7\r\n");
    // A missing section is appended at the end of the file.
    expected += "[SQL]\r\n1=select * from main.dbf where NAZOV_CD = 'x'\r\n";
    EXPECT_EQ(Get(), expected);
    EXPECT_EQ(ini.ReadInteger("Main", "Width", 0), 800);
    EXPECT_EQ(ini.ReadString("SQL", "1", ""), "select * from main.dbf where NAZOV_CD = 'x'");
}

TEST_F(IniFileTest, LinesEndedByLineFeedAloneReadAndKeepTheirEnds) {
    Put("[Main]\nPosX=3\n[SQL]\n1=select 1\n");
    IniFile ini(m_path);
    EXPECT_EQ(ini.ReadInteger("Main", "PosX", 0), 3);
    EXPECT_EQ(ini.ReadString("SQL", "1", ""), "select 1");
    // The updated key keeps its \n ending, while the new key inserted into the section ends with
    // \r\n.
    ini.WriteInteger("Main", "PosX", 4);
    ini.WriteInteger("Main", "PosY", 5);
    EXPECT_EQ(Get(), "[Main]\nPosX=4\nPosY=5\r\n[SQL]\n1=select 1\n");
}

TEST_F(IniFileTest, StringsAreCutOnReadAndKeptOnOneLine) {
    IniFile ini(m_path);
    std::string longText(3000, 'a');
    // The 'b' at index 2046 marks the last character kept: a read stops at 2047 characters, so it
    // must be read.back().
    longText[2046] = 'b';
    ini.WriteString("SQL", "1", longText);
    std::string read = ini.ReadString("SQL", "1", "");
    EXPECT_EQ(read.size(), 2047u);
    EXPECT_EQ(read.back(), 'b');
    // A default longer than the limit is cut to the same 2047 characters.
    EXPECT_EQ(ini.ReadString("SQL", "2", std::string(2100, 'd')).size(), 2047u);

    // A line break in a value must not start a line, and so a key or a
    // section, of its own.
    ini.WriteString("Pozic_f", "Item0", "a\r\n[Main]\nMaximized=1");
    // Each \r and \n became a blank, so "a\r\n" turned into "a" plus two blanks; no [Main] line
    // reached the file, and the Maximized read below gets its default.
    EXPECT_EQ(ini.ReadString("Pozic_f", "Item0", ""), "a  [Main] Maximized=1");
    EXPECT_FALSE(ini.ReadBool("Main", "Maximized", false));
}

TEST_F(IniFileTest, CountedListsKeepEntriesBeyondTheNewCount) {
    IniFile ini(m_path);
    // The shorter list rewrites only Items and Item1; Item2 and Item3 stay in the file beyond the
    // count, so a read returns the single entry.
    ini.WriteCountedList("Statistics", 1, {".exe", ".mp3", ".avi"});
    ini.WriteCountedList("Statistics", 1, {".doc"});
    EXPECT_EQ(Get(), "[Statistics]\r\nItems=1\r\nItem1=.doc\r\nItem2=.mp3\r\nItem3=.avi\r\n");
    EXPECT_EQ(ini.ReadCountedList("Statistics", 1, ".exe"), (std::vector<std::string>{".doc"}));

    ini.WriteCountedList("Pozic_f", 0, {"Ján", "", "x"});
    EXPECT_EQ(ini.ReadCountedList("Pozic_f", 0, "?"), (std::vector<std::string>{"Ján", "", "x"}));
    EXPECT_EQ(ini.ReadString("Pozic_f", "Item0", ""), "Ján");
    // Even an empty list writes Items=0.
    ini.WriteCountedList("Mov_Flag_INE", 0, {});
    EXPECT_EQ(ini.ReadInteger("Mov_Flag_INE", "Items", -1), 0);
}

// A list is written in one pass over the file; the result must be the bytes
// that writing Items and then each entry key by key gives.
TEST_F(IniFileTest, AListWrittenInOnePassEqualsWritingItsKeysOneByOne) {
    struct Case {
        const char* name;
        std::string before;
        int firstIndex;
        std::vector<std::string> items;
    } cases[] = {
        {"no file", "", 0, {"a", "b"}},
        {"section missing, file ends without a break", "[Main]\r\nPosX=1", 0, {"x"}},
        {"longer list over a shorter one, keys in other case and spacing",
         "[Pozic_f]\r\n ITEMS = 1 \r\nitem0=old\r\n[Main]\r\nPosX=1\r\n", 0, {"Ján", "Eva", "Peter"}},
        {"shorter list: old entries stay", "[Statistics]\r\nItems=3\r\nItem1=.a\r\nItem2=.b\r\nItem3=.c\r\n", 1,
         {".doc"}},
        {"entries scattered between other keys, comments and blank lines",
         "[Mov_Flag_INE]\r\nItem1=b\r\n;Item0=comment\r\nLastMB=4\r\n\r\nItem0=a\r\n\r\n\r\n[SQL]\r\n1=x\r\n",
         0, {"A", "B", "C", "D"}},
        {"section twice: only the first changes, new keys after its last line",
         "[Pozic_f]\r\nItems=0\r\n\r\n[Pozic_f]\r\nItem0=hidden\r\n", 0, {"n"}},
        {"duplicate key in the section: the first one changes", "[Pozic_f]\r\nItem0=1\r\nItem0=2\r\n", 0, {"z", "y"}},
        {"unterminated last line of the section", "[Pozic_f]\r\nItems=1\r\nItem0=q", 0, {"q", "r"}},
        {"header alone at the end", "[Main]\r\nPosX=1\r\n[Pozic_f]", 0, {"s"}},
        {"line feeds only", "[Pozic_f]\nItems=1\nItem0=a\n[Main]\nPosX=1\n", 0, {"a", "b"}},
        {"empty list", "[Pozic_f]\r\nItems=2\r\nItem0=a\r\nItem1=b\r\n", 0, {}},
        {"values with breaks and NUL", "", 0, {std::string("a\r\nb"), std::string("c\0d", 3), ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path oneByOne = m_dir / "one_by_one.ini";
        // Both files are removed first, so no case starts from the previous one's result.
        fs::remove(oneByOne);
        fs::remove(m_path);
        if (!c.before.empty()) {
            // With no starting bytes neither file exists, which covers creation.
            Put(c.before);
            std::ofstream(oneByOne, std::ios::binary) << c.before;
        }
        // The section comes from the case: Statistics when the name says so, Mov_Flag_INE when the
        // file holds it, otherwise Pozic_f.
        const std::string section = std::string(c.name).find("Statistics") != std::string::npos ? "Statistics"
                                    : c.before.find("Mov_Flag_INE") != std::string::npos      ? "Mov_Flag_INE"
                                                                                               : "Pozic_f";
        // The one-pass write and the key-by-key reference start from identical bytes and must end
        // byte for byte alike.
        IniFile(m_path).WriteCountedList(section, c.firstIndex, c.items);
        IniFile reference(oneByOne);
        reference.WriteInteger(section, "Items", static_cast<int>(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i)
            reference.WriteString(section, "Item" + std::to_string(c.firstIndex + int(i)), c.items[i]);
        std::ifstream in(oneByOne, std::ios::binary);
        std::ostringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(Get(), expected.str());
    }
}

TEST_F(IniFileTest, TheLongestListIsWrittenAndReadWhole) {
    Put("[Main]\r\nPosX=3\r\n[Pozic_f]\r\nItems=2\r\nItem0=old\r\n[SQL]\r\n1=select * from main.dbf\r\n");
    std::vector<std::string> items;
    // 65535 entries with CP1250 letters; every seventh, starting at 0, ends with " x", and entry
    // 100 is emptied to show that empty entries survive.
    for (int i = 0; i < 65535; ++i) items.push_back("pozi\xE8" "an\xE9_" + std::to_string(i) + (i % 7 ? "" : " x"));
    items[100].clear();
    IniFile ini(m_path);
    ini.WriteCountedList("Pozic_f", 0, items);
    EXPECT_EQ(ini.ReadCountedList("Pozic_f", 0, "?"), items);
    EXPECT_EQ(ini.ReadInteger("Main", "PosX", 0), 3);
    EXPECT_EQ(ini.ReadString("SQL", "1", ""), "select * from main.dbf");
    const std::string text = Get();
    // The new keys follow the old ones, before the next section.
    EXPECT_NE(text.find("Item0=pozi\xE8" "an\xE9_0 x\r\nItem1="), std::string::npos);
    // The last entry, Item65534, is followed directly by the next section, so the whole list stays
    // inside Pozic_f.
    EXPECT_NE(text.find("Item65534=pozi\xE8" "an\xE9_65534 x\r\n[SQL]\r\n"), std::string::npos);
}

TEST_F(IniFileTest, DamagedCountsStayBounded) {
    Put("[Pozic_f]\r\nItems=-4\r\n[Statistics]\r\nItems=2000000000\r\n");
    IniFile ini(m_path);
    // A negative count gives an empty list, and a huge one is clamped to 65535 defaults.
    EXPECT_TRUE(ini.ReadCountedList("Pozic_f", 0, "").empty());
    EXPECT_EQ(ini.ReadCountedList("Statistics", 1, ".exe").size(), 65535u);
}

TEST_F(IniFileTest, WriteKeepsThePermissionsAndLeavesNoTemporaryFile) {
    Put("[Main]\r\nPosX=1\r\n");
    fs::permissions(m_path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    IniFile(m_path).WriteInteger("Main", "PosX", 2);
    EXPECT_EQ(fs::status(m_path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only the ini file remains, so nothing from the replacement is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir)) ++files;
    EXPECT_EQ(files, 1);

    // A new file: what the umask allows, not the private mode of a temporary.
    mode_t old = ::umask(027);
    // With umask 027 a new file gets 0666 & ~027 = 0640: owner read and write, group read.
    IniFile(m_dir / "new.ini").WriteInteger("Main", "PosX", 2);
    ::umask(old);
    EXPECT_EQ(fs::status(m_dir / "new.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileTest, WritingThroughASymlinkUpdatesItsTarget) {
    fs::path real = m_dir / "real.ini";
    {
        std::ofstream(real, std::ios::binary) << "[Main]\r\nPosX=1\r\n";
    }
    // m_path is a link to real.ini; after the write it must still be a link, and the new value
    // must be in real.ini.
    fs::create_symlink(real, m_path);
    IniFile(m_path).WriteInteger("Main", "PosX", 9);
    EXPECT_TRUE(fs::is_symlink(m_path));
    EXPECT_EQ(IniFile(real).ReadInteger("Main", "PosX", 0), 9);
}

TEST_F(IniFileTest, AFailedWriteNamesTheFileAndLeavesItAsItWas) {
    fs::path inMissingFolder = m_dir / "no" / "such" / "mavora.ini";
    try {
        IniFile(inMissingFolder).WriteInteger("Main", "PosX", 1);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), "Unable to write to " + inMissingFolder.string());
        // The windows show it in Slovak.
        EXPECT_EQ(ShownText(f), "Do súboru " + inMissingFolder.string() + " sa nedá zapisovať");
    }

    // A regular file used as a folder, so the write cannot create anything there.
    fs::path underAFile = m_path / "mavora.ini";  // m_path is a regular file
    Put("[Main]\r\nPosX=1\r\n");
    EXPECT_THROW(IniFile(underAFile).WriteInteger("Main", "PosX", 2), Failure);
    fs::path aFolder = m_dir / "folder.ini";
    fs::create_directory(aFolder);
    // A folder in the file's place also fails; m_path, written by Put, must still hold its bytes
    // afterwards.
    EXPECT_THROW(IniFile(aFolder).WriteBool("Main", "ZP", true), Failure);
    EXPECT_EQ(Get(), "[Main]\r\nPosX=1\r\n");
}

// Permissions hold only for a user other than root, so these run in a child
// as nobody, in a folder given to nobody.
TEST_F(IniFileTest, AFileThatCannotBeReadOrWrittenFailsEveryWriteAndStaysAsItWas) {
    const std::string original = "[Main]\r\nPosX=7\r\n[SQL]\r\n1=select * from main.dbf\r\n";
    ASSERT_TRUE(HandToNobody(m_dir));
    const fs::path path = m_path;
    const fs::path dir = m_dir;
    // Everything runs in the child as nobody, and its text report comes back here; each mismatch
    // adds one line.
    const std::optional<std::string> report = RunAsNobody([&] {
        std::string out;
        // put and get first give the folder back its permissions, because the folder-0500 state
        // takes write access away.
        auto put = [&](mode_t mode) {
            fs::permissions(dir, fs::perms::owner_all);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
            ::chmod(path.c_str(), mode);
        };
        auto get = [&] {
            fs::permissions(dir, fs::perms::owner_all);
            ::chmod(path.c_str(), 0600);
            std::ifstream in(path, std::ios::binary);
            std::ostringstream all;
            all << in.rdbuf();
            return all.str();
        };
        const std::vector<std::pair<const char*, std::function<void()>>> writes = {
            {"string", [&] { IniFile(path).WriteString("HLADAJ_F", "E5", ".MP3"); }},
            {"integer", [&] { IniFile(path).WriteInteger("Main", "PosX", 2); }},
            {"boolean", [&] { IniFile(path).WriteBool("Main", "Maximized", true); }},
            {"list", [&] { IniFile(path).WriteCountedList("Mov_Flag_INE", 0, {"Dokument"}); }},
        };
        // Write only (0200): it cannot be read, so a write would lose the
        // sections it cannot see. Read only (0400), and a folder without
        // write permission: nothing can be written.
        const std::vector<std::pair<const char*, std::function<void()>>> states = {
            {"0200", [&] { put(0200); }},
            {"0400", [&] { put(0400); }},
            {"folder 0500", [&] { put(0600); fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec); }},
        };
        // The state is set up again before every write, so each write meets the original file with
        // the wanted mode.
        for (const auto& [state, make] : states) {
            for (const auto& [kind, write] : writes) {
                make();
                std::string outcome = "no failure";
                try {
                    write();
                } catch (const Failure& f) {
                    outcome = f.what();
                }
                // Every combination must fail with a message naming the file, and the content read
                // back with mode 0600 must be the original.
                if (outcome != "Unable to write to " + path.string())
                    out += std::string(state) + " " + kind + ": " + outcome + "\n";
                if (get() != original) out += std::string(state) + " " + kind + ": the file changed\n";
            }
        }
        // Reading the unreadable file gives the defaults, as for a missing one.
        put(0200);
        // An unreadable file reads like a missing one: the default 1, not the stored 7.
        if (IniFile(path).ReadInteger("Main", "PosX", 1) != 1) out += "0200 read: not the default\n";
        get();
        return out;
    });
    if (!report) GTEST_SKIP() << "cannot switch to user nobody";
    EXPECT_EQ(*report, "");
}

TEST_F(IniFileTest, ProgramSettingsLiveInTheProgramFolder) {
    // The override makes ProgramSettings write m_path; the empty path afterwards restores the
    // default, whose settings file must sit beside the program file.
    OverrideProgramFolder(m_dir);
    ProgramSettings().WriteString("Main", "ZP", "0");
    OverrideProgramFolder({});
    EXPECT_EQ(Get(), "[Main]\r\nZP=0\r\n");
    EXPECT_EQ(ProgramSettings().Path(), ProgramFile().parent_path() / "mavora.ini");
}

}  // namespace
