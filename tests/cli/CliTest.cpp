// mavora-cli as a user runs it: the built binary on catalogues made here,
// checking stdout, stderr and the exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../catalogue/CatalogueFixture.h"
#include "../support/DamagedCatalogue.h"
#include "CliRun.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Each test gets two fresh temporary folders. m_dir holds the catalogue under test, and m_scratch
// receives the program's captured stdout and stderr, so those files never land beside main.dbf.
class CliTest : public ::testing::Test {
protected:
    std::string Dir() const { return m_dir.Path().string(); }
    RunResult Run(const std::vector<std::string>& args) { return RunCli(args, m_scratch); }

    TempDir m_dir;
    TempDir m_scratch;
};

// This is the CSV header that list prints for a full catalogue, with the columns in table order
// and a CRLF ending. kHeaderWithFiles adds SUBORY after SUBOROV_CD, as list --files prints it.
const char* const kHeader = "PORADIE,NAZOV_CD,CONT_MP3,SUBOROV_CD,POZNAMKA,IN_DATE_1,POZIC,D_POZIC,MOV_FLAG,INE_F\r\n";
const char* const kHeaderWithFiles =
    "PORADIE,NAZOV_CD,CONT_MP3,SUBOROV_CD,SUBORY,POZNAMKA,IN_DATE_1,POZIC,D_POZIC,MOV_FLAG,INE_F\r\n";

// Every case must exit 2, print nothing on stdout and put its fragment on stderr. The label is
// only the first argument, so cases that share a command are told apart by the stderr text printed
// with the failure.
TEST_F(CliTest, UsageErrorsExitTwoWithAUsageLine) {
    struct Case {
        std::vector<std::string> args;
        std::string errFragment;
    };
    const std::vector<Case> cases = {
        {{}, "usage: mavora-cli create DIR"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"create"}, "usage: mavora-cli create DIR"},
        {{"list", "a", "b"}, "usage: mavora-cli list DIR [--files]"},
        {{"list", "--files"}, "usage: mavora-cli list DIR [--files]"},
        {{"files", "a"}, "usage: mavora-cli files DIR N"},
        {{"files", "a", "7x"}, "N must be a whole number"},
        {{"files", "a", ""}, "usage: mavora-cli files DIR N"},
        // An empty folder or file names nothing, not the current folder.
        {{"create", ""}, "DIR must not be empty"},
        {{"list", ""}, "DIR must not be empty"},
        {{"check", ""}, "DIR must not be empty"},
        {{"repair", ""}, "DIR must not be empty"},
        {{"files", "", "1"}, "DIR must not be empty"},
        {{"scan", "", "/", "--name", "A"}, "DIR must not be empty"},
        {{"edit", "", "1", "--name", "A"}, "DIR must not be empty"},
        {{"delete", "", "1"}, "DIR must not be empty"},
        {{"reindex", ""}, "DIR must not be empty"},
        {{"pack", ""}, "DIR must not be empty"},
        {{"upgrade", "", "4"}, "DIR must not be empty"},
        {{"search", "", "--name", "A"}, "DIR must not be empty"},
        {{"lend", "", "1", "--date", "1.1.2004"}, "DIR must not be empty"},
        {{"return", "", "1"}, "DIR must not be empty"},
        {{"lent", ""}, "DIR must not be empty"},
        {{"movies", "", "--genres", "horor"}, "DIR must not be empty"},
        {{"movies", "a", "--genres", "horor", "--out", ""}, "--out must not be empty"},
        {{"sql", "", "select 1"}, "DIR must not be empty"},
        {{"export", "", "x.txt"}, "DIR must not be empty"},
        {{"export", "a", ""}, "FILE must not be empty"},
        {{"stats", ""}, "DIR must not be empty"},
        {{"stats", "a", "--out", ""}, "--out must not be empty"},
    };
    // The child inherits this process's working folder. If an empty DIR were taken as the current
    // folder, create "" would leave main.dbf here, and the check at the end catches that.
    const std::filesystem::path here = std::filesystem::current_path();
    for (const auto& c : cases) {
        RunResult r = Run(c.args);
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.code, 2) << label;
        EXPECT_EQ(r.out, "") << label;
        EXPECT_NE(r.err.find(c.errFragment), std::string::npos) << label << ": " << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(here / "main.dbf"));
}

// help2man and the bash completion read --help and --version: every command
// of the table with its usage, and the version stamped into the program.
TEST_F(CliTest, HelpListsEveryCommandWithItsUsageAndVersionGivesTheStampedVersion) {
    RunResult r = Run({"--help"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // rfind with position 0 only matches at the start, so the help text must begin with this line.
    EXPECT_EQ(r.out.rfind("Usage: mavora-cli COMMAND", 0), 0u) << r.out;
    const std::size_t commands = r.out.find("\nCommands:\n");
    ASSERT_NE(commands, std::string::npos) << r.out;
    // The usage lines a bare mavora-cli prints come from the same table.
    const std::string usage = Run({}).err;
    int listed = 0;
    // listed counts the usage lines walked, and at moves past each match so that the next find
    // starts after it.
    for (std::size_t at = 0; (at = usage.find("usage: mavora-cli ", at)) != std::string::npos; ++listed) {
        at += std::strlen("usage: mavora-cli ");
        const std::string line = usage.substr(at, usage.find('\n', at) - at);
        const std::string name = line.substr(0, line.find(' '));
        // A command that takes no arguments, such as where, has a usage line holding only its
        // name, and --help must say (no arguments) for it.
        const std::string arguments = name.size() < line.size() ? line.substr(name.size() + 1) : "(no arguments)";
        // The search starts at the Commands: heading and looks for the name indented by two spaces
        // and followed by two spaces, so a name inside another command's text does not match.
        const std::size_t item = r.out.find("\n  " + name + "  ", commands);
        ASSERT_NE(item, std::string::npos) << name << "\n" << r.out;
        const std::size_t end = r.out.find('\n', item + 1);
        // The arguments must end the help line. For list, the 13 characters before the newline
        // must read DIR [--files].
        EXPECT_EQ(r.out.substr(end - arguments.size(), arguments.size()), arguments) << name;
    }
    // Requiring more than 15 lines keeps the loop from passing with nothing checked if the usage
    // text stops matching the prefix.
    EXPECT_GT(listed, 15);
    EXPECT_NE(r.out.find("\n  --version  "), std::string::npos) << r.out;

    r = Run({"--version"});
    ASSERT_EQ(r.code, 0) << r.err;
    char version[64];
    // The MAVORA_VERSION_* numbers are compiled into the test. Minor, patch and tweak are padded
    // to two digits, so 1, 2, 3, 4 is expected as mavora-cli 1.02.03.04.
    std::snprintf(version, sizeof version, "mavora-cli %d.%02d.%02d.%02d\n", MAVORA_VERSION_MAJOR, MAVORA_VERSION_MINOR,
                  MAVORA_VERSION_PATCH, MAVORA_VERSION_TWEAK);
    EXPECT_EQ(r.out, version);

    // Anything after them is a wrong command line, not help.
    r = Run({"--help", "list"});
    EXPECT_EQ(r.code, 2);
}

// The folder of the built program may be written: it is the program's folder,
// whatever XDG_DATA_HOME says, and where makes nothing.
TEST_F(CliTest, WherePrintsTheFolderTheProgramWouldUse) {
    // XDG_DATA_HOME names a folder that does not exist yet. The child inherits it through
    // std::system, and the folder must still be absent after the run.
    const std::string data = (m_dir.Path() / "share").string();
    ASSERT_EQ(::setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
    RunResult r = Run({"where"});
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(r.code, 0) << r.err;
    // The expected folder is MAVORA_BIN_DIR after lexical normalisation, so dot components in the
    // configured path do not break the comparison.
    EXPECT_EQ(r.out, std::filesystem::path(MAVORA_BIN_DIR).lexically_normal().string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(data));

    // where takes no arguments, so a folder after it is a usage error.
    r = Run({"where", Dir()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("usage: mavora-cli where\n"), std::string::npos) << r.err;
}

// Numbers stored with leading zeros or a sign, as some dBASE writers store
// them, are the numbers every other reader takes them for: 0000000012 is 12
// in the list, the search report, the export and the movie list, and a count
// search for "00" does not find it.
TEST_F(CliTest, NumbersStoredWithLeadingZerosOrASignAreTheirValue) {
    std::vector<std::string> twelve;
    // Twelve distinct file lines, \f0 to \f11, make the disc's real count 12, matching the padded
    // SUBOROV_CD written below.
    for (int i = 0; i < 12; ++i) twelve.push_back("\\f" + std::to_string(i) + ",A---,1.1.2001,1");
    MakeCatalogue(m_dir.Path(), {{"ZEROS", "film", twelve}, {"SIGNED", "film", {"\\a,A---,1.1.2001,1"}}});
    const auto dbf = m_dir.Path() / "main.dbf";
    // Record 0 gets zero-padded numbers and record 1 gets signed numbers padded with spaces. The
    // list must still show 7, 12, 8 and 1.
    PokeCell(dbf, 0, "PORADIE", "00000007");
    PokeCell(dbf, 0, "SUBOROV_CD", "0000000012");
    PokeCell(dbf, 1, "PORADIE", "      +8");
    PokeCell(dbf, 1, "SUBOROV_CD", "        +1");
    // Positions 3-4 hold HA, which is Horor set, so movies --genres horor must list SIGNED.
    PokeCell(dbf, 1, "MOV_FLAG", "MXHAPPAAKDNTIDrS");

    RunResult r = Run({"list", Dir()});
    EXPECT_EQ(r.out, std::string(kHeader) + "7,ZEROS,False,12,film,2003-03-05,,,,\r\n"
                                            "8,SIGNED,False,1,film,2003-03-05,,,MXHAPPAAKDNTIDrS,\r\n");
    // check must accept the padded and signed cells as well-formed numbers.
    EXPECT_EQ(Run({"check", Dir()}).code, 0);

    // A text match on the raw cell would find 00 inside 0000000012. A search by value must not.
    r = Run({"search", Dir(), "--count", "00"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("ZEROS"), std::string::npos) << r.out;
    r = Run({"search", Dir(), "--count", "12"});
    EXPECT_NE(r.out.find("ZEROS"), std::string::npos) << r.out;
    // The report shows values, so neither padded form appears in it.
    EXPECT_EQ(r.out.find("00000007"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("0000000012"), std::string::npos) << r.out;

    const std::string file = (m_scratch / "export.txt").string();
    r = Run({"export", Dir(), file});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string exported = ReadBytes(file);
    // In the export, each number starts its column without padding or sign: 7, 8, and a count of
    // 12 before the note.
    EXPECT_NE(exported.find("\r\n7        ZEROS"), std::string::npos) << exported;
    EXPECT_NE(exported.find("\r\n8        SIGNED"), std::string::npos) << exported;
    EXPECT_NE(exported.find(" 12       film"), std::string::npos) << exported;

    r = Run({"movies", Dir(), "--genres", "horor"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Movie lines are separated by semicolons and start with the disc number as a value, 8 rather
    // than +8.
    EXPECT_NE(r.out.find("\r\n8;SIGNED;"), std::string::npos) << r.out;
}

TEST_F(CliTest, CreateMakesAnEmptyCatalogueAndRefusesToOverwrite) {
    RunResult r = Run({"create", Dir()});
    ASSERT_EQ(r.code, 0) << r.err;
    // A successful create prints nothing on stderr.
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() / "main.dbf"));
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() / "main.dbt"));

    r = Run({"list", Dir()});
    EXPECT_EQ(r.code, 0) << r.err;
    // A fresh catalogue lists as the header alone.
    EXPECT_EQ(r.out, kHeader);

    // The bytes are saved so the refused second create can be shown to leave main.dbf untouched.
    const std::string dbf = ReadFileBytes(m_dir.Path() / "main.dbf");
    r = Run({"create", Dir()});
    EXPECT_EQ(r.code, 1);
    // The error only has to name one of the main. files; either one existing is enough to refuse.
    EXPECT_NE(r.err.find("main."), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(m_dir.Path() / "main.dbf"), dbf);
}

TEST_F(CliTest, CreateRefusesWhenEitherFileExistsInAnyLetterCase) {
    // A single file of either name blocks create even in another letter case. The error must be
    // one line, that file unchanged, and the folder must still hold only it, so nothing was
    // written.
    for (const char* existing : {"MAIN.DBT", "Main.dbf", "main.dbt"}) {
        TempDir dir;
        WriteFileBytes(dir.Path() / existing, "keep");
        RunResult r = Run({"create", dir.Path().string()});
        EXPECT_EQ(r.code, 1) << existing;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(ReadFileBytes(dir.Path() / existing), "keep") << existing;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << existing;
    }
}

TEST_F(CliTest, ListWritesEveryRecordAsCsvInUtf8) {
    // Names and notes are stored as Windows-1250 bytes and listed in UTF-8. Disc 1 is an MP3 disc
    // with a date, disc 2 has neither and no files, and disc 3 has two file lines, one with quotes
    // in it.
    MakeCatalogue(m_dir.Path(), {
                                    {"\x8Elt\x9D_k\xF4\xF2", "plain", {"\\a,A---,1.1.2001,1"}, true, {2003, 3, 5}},
                                    {"A@B", "say \"hi\", ok", {}, false, {}},
                                    {"\x80 \x81\x9A", "", {"\\\"q\xE9\",A---,1.1.2001,1", "\\b,A---,1.1.2001,2"}},
                                });
    const std::string dbf = ReadFileBytes(m_dir.Path() / "main.dbf");
    const std::string dbt = ReadFileBytes(m_dir.Path() / "main.dbt");
    // One line a disc; the file lists only with --files, in either place.
    RunResult r = Run({"list", Dir()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A note holding a quote and a comma is wrapped in quotes with each inner quote doubled, so
    // say "hi", ok becomes "say ""hi"", ok".
    EXPECT_EQ(r.out, std::string(kHeader) +
                         "1,\xC5\xBDlt\xC5\xA5_k\xC3\xB4\xC5\x88,True,1,plain,2003-03-05,,,,\r\n"
                         "2,A@B,False,0,\"say \"\"hi\"\", ok\",,,,,\r\n"
                         "3,\xE2\x82\xAC \xC2\x81\xC5\xA1,False,2,,2003-03-05,,,,\r\n");
    // With --files the whole memo goes into one quoted cell, each file line keeping its CRLF
    // inside the quotes. An empty list leaves the cell empty.
    const std::string withFiles =
        std::string(kHeaderWithFiles) +
        "1,\xC5\xBDlt\xC5\xA5_k\xC3\xB4\xC5\x88,True,1,\"\\a,A---,1.1.2001,1\r\n\",plain,2003-03-05,,,,\r\n"
        "2,A@B,False,0,,\"say \"\"hi\"\", ok\",,,,,\r\n"
        "3,\xE2\x82\xAC \xC2\x81\xC5\xA1,False,2,\"\\\"\"q\xC3\xA9\"\",A---,1.1.2001,1\r\n\\b,A---,1.1.2001,2\r\n\""
        ",,2003-03-05,,,,\r\n";
    // --files is accepted either before or after DIR.
    for (const auto& args : {std::vector<std::string>{"list", Dir(), "--files"},
                             std::vector<std::string>{"list", "--files", Dir()}}) {
        r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, withFiles);
    }
    // Reading writes nothing.
    EXPECT_EQ(ReadFileBytes(m_dir.Path() / "main.dbf"), dbf);
    EXPECT_EQ(ReadFileBytes(m_dir.Path() / "main.dbt"), dbt);
}

TEST_F(CliTest, ListOfALevelTwoTableHasItsOwnColumns) {
    // Keeping the first nine catalogue columns, SUBORY among them, makes a table without MOV_FLAG
    // and INE_F. list prints only the columns that table has.
    std::vector<dbase::FieldDef> columns = CatalogueColumns();
    columns.resize(9);
    dbase::DbfTable::Create(m_dir.Path() / "main.dbf", columns);
    RunResult r = Run({"list", Dir()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "PORADIE,NAZOV_CD,CONT_MP3,SUBOROV_CD,POZNAMKA,IN_DATE_1,POZIC,D_POZIC\r\n");
    r = Run({"list", Dir(), "--files"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "PORADIE,NAZOV_CD,CONT_MP3,SUBOROV_CD,SUBORY,POZNAMKA,IN_DATE_1,POZIC,D_POZIC\r\n");
}

TEST_F(CliTest, FilesListsTheEntriesOfTheFirstRecordWithThatNumber) {
    MakeCatalogue(m_dir.Path(), {
                                    {"ONE", "", {"\\x,----,1.1.2000,0"}},
                                    {"TWO", "",
                                     {"\\Music", "", "\\Music\\My_Song.mp3,A-A-,5.3.2003,4711",
                                      "\\Old,A---,5. 3. 2003,12", "\\big.iso,----,1.6.2020,5000000000",
                                      "\\\xE8\x9A,----,2.2.2002,1"}},
                                });
    // Make the first line a folder line; the second, empty, is skipped.
    {
        // The memo of disc 2 is rewritten through ResultSet, and the block ends so the query is
        // destroyed before the program runs.
        ResultSet query;
        OpenCatalogue(query, m_dir.Path());
        query.MoveTo(2);
        std::vector<std::string> lines = query.GetMemoLines(kSUBORY);
        lines[0] = "\\Music,----,5.3.2003,0";
        query.SetMemoLines(kSUBORY, lines);
        query.Post();
    }
    RunResult r = Run({"files", Dir(), "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The empty line is dropped, the date 5. 3. 2003 is written without spaces, the size
    // 5000000000 is kept whole although it exceeds 32 bits, and the last name is converted to
    // UTF-8.
    EXPECT_EQ(r.out,
              "path,attributes,date,size\r\n"
              "\\Music,----,5.3.2003,0\r\n"
              "\\Music\\My_Song.mp3,A-A-,5.3.2003,4711\r\n"
              "\\Old,A---,5.3.2003,12\r\n"
              "\\big.iso,----,1.6.2020,5000000000\r\n"
              "\\\xC4\x8D\xC5\xA1,----,2.2.2002,1\r\n");

    r = Run({"files", Dir(), "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Disc 1's single line is listed on its own after the header.
    EXPECT_EQ(r.out, "path,attributes,date,size\r\n\\x,----,1.1.2000,0\r\n");
}

TEST_F(CliTest, FilesFailuresNameTheFileAndTheProblem) {
    MakeCatalogue(m_dir.Path(), {
                                    {"A", "", {}},
                                    {"B", "", {}},
                                    {"C", "", {"\\ok,----,1.1.2000,0", "", "\\bad,----,1.1.2000"}},
                                });
    {
        ResultSet query;
        OpenCatalogue(query, m_dir.Path());
        query.MoveTo(3);
        // The third disc is renumbered 7. files 3 then finds no record, while files 7 reaches the
        // third record and its broken memo.
        query.SetInteger(kPORADIE, 7);
        query.Post();
    }
    const std::string missingDir = (m_dir.Path() / "nowhere").string();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"files", Dir(), "7"}, "mavora-cli: main.dbt in " + Dir() + ": record 3 (PORADIE 7), file list line 3 cannot be read\n"},
        {{"files", Dir(), "3"}, "mavora-cli: main.dbf in " + Dir() + ": no record has PORADIE 3\n"},
        {{"files", Dir(), "-1"}, "mavora-cli: main.dbf in " + Dir() + ": no record has PORADIE -1\n"},
    };
    for (const auto& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.code, 1) << c.args[2];
        EXPECT_EQ(r.out, "") << c.args[2];
        EXPECT_EQ(r.err, c.err);
    }
    // A missing folder is reported against main.dbf, in a single stderr line, by both commands.
    for (const std::string& command : std::vector<std::string>{"list", "files"}) {
        std::vector<std::string> args = {command, missingDir};
        if (command == "files") args.push_back("1");
        RunResult r = Run(args);
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err, "mavora-cli: main.dbf in " + missingDir + ": the folder does not exist\n");
    }
    // A record with an empty list gives the header only.
    RunResult r = Run({"files", Dir(), "2"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "path,attributes,date,size\r\n");
}

// The windows show the engine's failures in Slovak; mavora-cli keeps the
// English text that scripts read, error numbers included.
TEST_F(CliTest, FailuresStayInEnglishForScripts) {
    const std::filesystem::path folderAsTable = m_dir.Path() / "a";
    // A folder named main.dbf makes the open fail with the system's error text. A main.dbf cut to
    // 20 bytes is too short to hold a header.
    std::filesystem::create_directories(folderAsTable / "main.dbf");
    const std::filesystem::path cut = m_dir.Path() / "b";
    std::filesystem::create_directory(cut);
    MakeCatalogue(cut, {{"A", "", {}}});
    std::filesystem::resize_file(cut / "main.dbf", 20);
    const struct {
        std::filesystem::path folder;
        std::string err;
    } cases[] = {
        {folderAsTable, "mavora-cli: main.dbf in " + folderAsTable.string() + ": opening failed: Is a directory\n"},
        {cut, "mavora-cli: main.dbf in " + cut.string() + ": the file is too short for a dBASE header (20 bytes)\n"},
    };
    for (const auto& c : cases) {
        RunResult r = Run({"list", c.folder.string()});
        EXPECT_EQ(r.code, 1) << c.folder;
        EXPECT_EQ(r.err, c.err);
    }
}

// Every command names a missing table main.dbf, as the engine finds it
// under any letter case.
TEST_F(CliTest, AMissingTableIsNamedAlikeByEveryCommand) {
    // m_dir is empty here, so every command meets the same missing table and must report it in the
    // same words as list.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list", Dir()}, {"pack", Dir()}, {"upgrade", Dir(), "4"}, {"delete", Dir(), "1"}, {"reindex", Dir()}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_EQ(r.err, "mavora-cli: main.dbf in " + Dir() + ": the table does not exist\n") << args[0];
    }
}

// The table-changing commands: a catalogue of three discs, the second one
// not a movie disc.
class CliTableTest : public CliTest {
protected:
    // Disc 2 gets MOV_FLAG XX_NM, the mark that upgrade gives discs whose note lacks film, so edit
    // refuses movie flags for it.
    void SetUp() override {
        MakeCatalogue(m_dir.Path(), {{"PRVY", "a", {"\\a,A---,1.1.2001,1"}},
                                     {"DRUHY", "koncert", {"\\b,A---,1.1.2001,2"}},
                                     {"TRETI", "film", {}}});
        ResultSet query;
        OpenCatalogue(query, m_dir.Path());
        query.MoveTo(2);
        query.SetText(kMOV_FLAG, "XX_NM");
        query.Post();
    }
    // Joins the column's text for every record in table order, each followed by ;, so three discs
    // give PRVY;DRUHY;TRETI;.
    std::string Column(const char* column) {
        ResultSet query;
        OpenCatalogue(query, m_dir.Path());
        std::string values;
        for (query.First(); !query.Eof(); query.Next()) values += query.GetText(column) + ";";
        return values;
    }
    // Both files' bytes are joined, so comparing a before and an after value catches a write to
    // either file.
    std::string Files() { return ReadFileBytes(m_dir.Path() / "main.dbf") + ReadFileBytes(m_dir.Path() / "main.dbt"); }
};

TEST_F(CliTableTest, WrongArgumentsExitTwoAndChangeNothing) {
    // Every case must be rejected while the arguments are checked: exit 2, nothing on stdout, and
    // both files unchanged at the end.
    const std::string before = Files();
    struct Case {
        std::vector<std::string> args;
        std::string errFragment;
    };
    const std::vector<Case> cases = {
        {{"edit", Dir(), "2"}, "edit needs --name, --note or --flags"},
        {{"edit", Dir(), "x", "--name", "A"}, "N must be a whole number"},
        {{"edit", Dir(), "2", "--other", "A"}, "--other goes with --flags"},
        {{"edit", Dir(), "2", "--flags", "MXHA"}, "--flags takes a movie flag string of 16 characters"},
        {{"edit", Dir(), "2", "--name", std::string(33, 'a')}, "--name takes at most 32 characters"},
        {{"edit", Dir(), "2", "--note", std::string(65, 'a')}, "--note takes at most 64 characters"},
        // The flags as scan checks them, position by position.
        {{"edit", Dir(), "3", "--flags", "MXZZZZZZZZZZZZZZ"},
         "--flags: positions 3-4 hold \"ZZ\"; Horor is HA (set) or HN (clear)"},
        {{"edit", Dir(), "3", "--flags", "MXHNPPAAKDNTIDrs", "--other", "Dokument"},
         "--other needs In\xC3\xA9 set in --flags (IJ at positions 13-14)"},
        // A name or note is one line without control characters.
        {{"edit", Dir(), "1", "--name", "a\tb"}, "--name holds a tab (character 2)"},
        {{"edit", Dir(), "1", "--note", "line\nbreak"}, "--note holds a line feed (character 5)"},
        {{"edit", Dir(), "1", "--note", "a\rb"}, "--note holds a carriage return"},
        {{"edit", Dir(), "1", "--name", "x\xC2\x85"}, "--name holds the control character U+0085 (character 2)"},
        {{"edit", Dir(), "3", "--flags", "MXHNPPAAKDNTIJrs", "--other", "\x1B[1m"},
         "--other holds the control character U+001B (character 1)"},
        {{"delete", Dir()}, "usage: mavora-cli delete DIR N [--reindex]"},
        {{"delete", Dir(), "2", "--pack"}, "unknown option --pack"},
        {{"reindex"}, "usage: mavora-cli reindex DIR"},
        {{"pack", Dir(), "2"}, "usage: mavora-cli pack DIR"},
        {{"upgrade", Dir(), "5"}, "LEVEL must be 1, 2, 3 or 4"},
        {{"upgrade", Dir()}, "usage: mavora-cli upgrade DIR LEVEL"},
    };
    // Character positions in the messages count from 1, so the tab in a\tb is character 2.
    for (const auto& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.code, 2) << c.errFragment;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.errFragment), std::string::npos) << r.err;
    }
    EXPECT_EQ(Files(), before);
}

TEST_F(CliTableTest, EditStoresWhatItIsGivenAndFollowsTheFilmRule) {
    RunResult r = Run({"edit", Dir(), "1", "--name", "MY DISC, 2", "--note", "film o ko\xC5\x88och"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "edited disc 1: NAZOV_CD=\"MY DISC, 2\" POZNAMKA=\"film o ko\xC5\x88och\"\n");
    EXPECT_EQ(Column(kNAZOV_CD), "MY DISC, 2;DRUHY;TRETI;");
    // POZNAMKA is read back in Windows-1250, so the two-byte UTF-8 letter given is stored as one
    // byte.
    EXPECT_EQ(Column(kPOZNAMKA), "film o ko\xF2och;koncert;film;");

    // Disc 2 is not a movie disc and its note lacks "film": refused whole.
    const std::string before = Files();
    r = Run({"edit", Dir(), "2", "--flags", "MXHAPPAAKDNTIDrs", "--name", "X"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not a movie disc"), std::string::npos) << r.err;
    // Disc 9 does not exist. This error names main.dbf without the folder, unlike the errors
    // raised when the table is opened.
    r = Run({"edit", Dir(), "9", "--name", "X"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "mavora-cli: main.dbf: no record has PORADIE 9\n");
    EXPECT_EQ(Files(), before);

    // IJ at positions 13-14 sets the other-genre flag that --other requires.
    r = Run({"edit", Dir(), "3", "--flags", "MXHNPPAAKDNTIJrS", "--other", "Dokument"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "edited disc 3: MOV_FLAG=\"MXHNPPAAKDNTIJrS\" INE_F=\"Dokument\"\n");
    EXPECT_EQ(Column(kMOV_FLAG), ";XX_NM;MXHNPPAAKDNTIJrS;");
    EXPECT_EQ(Column(kINE_F), ";;Dokument;");
}

// What is stored other than given is said on stderr, and the line printed
// shows what the record holds.
TEST_F(CliTableTest, EditSaysWhatItStoredOtherThanGiven) {
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {{"edit", Dir(), "1", "--name", "\xE4\xB8\xAD\xE6\x96\x87 disk"},
         "edited disc 1: NAZOV_CD=\"?? disk\"\n",
         "mavora-cli: --name holds 2 characters that Windows-1250 cannot store; each is stored as \"?\": "
         "\"?? disk\"\n"},
        {{"edit", Dir(), "1", "--note", "a\xFF\xFE b \xF0\x9F\x98\x80"},
         "edited disc 1: POZNAMKA=\"a?? b ?\"\n",
         "mavora-cli: --note holds 1 character that Windows-1250 cannot store and 2 bytes that are not UTF-8; "
         "each is stored as \"?\": \"a?? b ?\"\n"},
        {{"edit", Dir(), "3", "--flags", "MXHNPPAAKDNTIJrs", "--other", std::string(100, 'x')},
         "edited disc 3: MOV_FLAG=\"MXHNPPAAKDNTIJrs\" INE_F=\"" + std::string(64, 'x') + "\"\n",
         "mavora-cli: --other was cut to 64 characters, the width of INE_F: \"" + std::string(64, 'x') + "\"\n"},
        {{"edit", Dir(), "1", "--name", "Ľudovky"}, "edited disc 1: NAZOV_CD=\"Ľudovky\"\n", ""},
    };
    for (const auto& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // Disc 1 was edited twice by name, so the last name given is kept, with its first letter
    // stored as one Windows-1250 byte.
    EXPECT_EQ(Column(kNAZOV_CD), "\xBCudovky;DRUHY;TRETI;");
    EXPECT_EQ(Column(kPOZNAMKA), "a?? b ?;koncert;film;");
    EXPECT_EQ(Column(kINE_F), ";;" + std::string(64, 'x') + ";");
}

TEST_F(CliTableTest, DeletePacksAndRenumbersWhenAsked) {
    // delete packs at once, and without --reindex the remaining numbers keep their gap, 1;3.
    RunResult r = Run({"delete", Dir(), "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "deleted disc 2 \"DRUHY\"; packed, 2 discs remain\n");
    EXPECT_EQ(Column(kPORADIE), "1;3;");
    r = Run({"delete", Dir(), "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "mavora-cli: main.dbf: no record has PORADIE 2\n");
    // With --reindex the remaining disc 3 is renumbered 1, so the range is printed as 1 to 1.
    r = Run({"delete", Dir(), "1", "--reindex"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "deleted disc 1 \"PRVY\"; packed, 1 discs remain; renumbered 1 to 1\n");
    EXPECT_EQ(Column(kNAZOV_CD), "TRETI;");
    EXPECT_EQ(Column(kPORADIE), "1;");
    // The table opened afresh from disk holds a single record after the pack.
    EXPECT_EQ(dbase::DbfTable::Open(m_dir.Path() / "main.dbf", dbase::OpenMode::Shared)->RecordCount(), 1u);
}

// delete --reindex stopped after the delete (the disc marked deleted, or
// packed away) and before the renumbering: the same command run again
// finishes the job. A number that is not the only one missing is still
// refused.
TEST_F(CliTableTest, DeleteWithReindexRunAgainFinishesAnInterruptedOne) {
    // Both files are saved once and restored before each case, so each case starts from the
    // three-disc catalogue.
    const std::string dbf = ReadFileBytes(m_dir.Path() / "main.dbf");
    const std::string dbt = ReadFileBytes(m_dir.Path() / "main.dbt");
    struct Case {
        const char* stoppedAfter;
        std::function<void()> stop;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"the mark",
         [&] {
             ResultSet query;
             OpenCatalogue(query, m_dir.Path());
             query.MoveTo(2);
             query.Delete();
         },
         "disc 2 is deleted already (the numbers lack only it); packed, 2 discs remain; renumbered 1 to 2\n"},
        {"the pack", [&] { ASSERT_EQ(Run({"delete", Dir(), "2"}).code, 0); },
         "disc 2 is deleted already (the numbers lack only it); renumbered 1 to 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stoppedAfter);
        WriteFileBytes(m_dir.Path() / "main.dbf", dbf);
        WriteFileBytes(m_dir.Path() / "main.dbt", dbt);
        c.stop();
        // Only 2 is missing from the remaining numbers 1 and 3, so 4 is refused as a disc that
        // never existed.
        RunResult r = Run({"delete", Dir(), "4", "--reindex"});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "mavora-cli: main.dbf: no record has PORADIE 4\n");
        r = Run({"delete", Dir(), "2", "--reindex"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(Column(kNAZOV_CD), "PRVY;TRETI;");
        EXPECT_EQ(Column(kPORADIE), "1;2;");
        EXPECT_EQ(dbase::DbfTable::Open(m_dir.Path() / "main.dbf", dbase::OpenMode::Shared)->RecordCount(), 2u);
        // The finished catalogue must pass check with exit 0.
        r = Run({"check", Dir()});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
    }
}

TEST_F(CliTableTest, ReindexPackAndUpgradeSayWhatTheyChanged) {
    {
        // Disc 2 is marked deleted without a pack. reindex renumbers the 2 remaining discs 1 to 2,
        // and pack then removes the marked record.
        ResultSet query;
        OpenCatalogue(query, m_dir.Path());
        query.MoveTo(2);
        query.Delete();
    }
    RunResult r = Run({"reindex", Dir()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "renumbered 2 discs 1 to 2\n");
    EXPECT_EQ(Column(kPORADIE), "1;2;");
    r = Run({"pack", Dir()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "packed main.dbf: 2 discs\n");
    EXPECT_EQ(dbase::DbfTable::Open(m_dir.Path() / "main.dbf", dbase::OpenMode::Shared)->RecordCount(), 2u);
    // Upgrading this catalogue to level 4 prints the engine's message unchanged and leaves no
    // main.dbf.bak, unlike the upgrade from a nine-column table below.
    r = Run({"upgrade", Dir(), "4"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "DB: Datab\xC3\xA1za u\xC5\xBE je updatovan\xC3\xA1 na re\xC5\xBEim 4\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "main.dbf.bak"));
}

TEST_F(CliTableTest, UpgradeAddsTheLevelsColumnsAndKeepsTheOldTable) {
    TempDir dir;
    std::vector<dbase::FieldDef> columns = CatalogueColumns();
    columns.resize(9);
    dbase::DbfTable::Create(dir.Path() / "main.dbf", columns);
    {
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        // Only A's note holds film in lower case. B's note is Film, and B is the record expected
        // to be marked XX_NM, so the match is case-sensitive.
        AddDisc(query, {"A", "film", {}});
        AddDisc(query, {"B", "Film", {}});
    }
    // main.dbf.bak must hold exactly the bytes the table had before the upgrade.
    const std::string old = ReadFileBytes(dir.Path() / "main.dbf");
    RunResult r = Run({"upgrade", dir.Path().string(), "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "upgraded to level 3: added MOV_FLAG, discs whose note lacks film marked XX_NM; the old table "
                     "is in main.dbf.bak and main.dbt.bak\n");
    EXPECT_EQ(ReadFileBytes(dir.Path() / "main.dbf.bak"), old);
    ResultSet query;
    OpenCatalogue(query, dir.Path());
    EXPECT_EQ(DetectSchemaLevel(query).Level(), 3);
    query.MoveTo(2);
    EXPECT_EQ(query.GetText(kMOV_FLAG), "XX_NM");
}

// Another process holding the catalogue open (here: this test process, as
// the program would) makes pack, delete and upgrade fail, and no file changes.
TEST_F(CliTableTest, ATableHeldByAnotherProcessMakesPackDeleteAndUpgradeFailWithNothingChanged) {
    const std::string before = Files();
    // program keeps the catalogue open in this process for the whole loop, so every exclusive open
    // by the child fails.
    ResultSet program;
    OpenCatalogue(program, m_dir.Path());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"pack", Dir()}, {"delete", Dir(), "2"}, {"delete", Dir(), "2", "--reindex"}, {"upgrade", Dir(), "4"}}) {
        TempDir scratch;
        // Each run writes its captured output into its own new scratch folder.
        RunResult r = RunCli(args, scratch);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "mavora-cli: main.dbf in " + Dir() +
                             ": the table is open in another program, so it cannot be opened exclusively\n");
    }
    program.Close();
    EXPECT_EQ(Files(), before);
    // Only main.dbf and main.dbt remain in the catalogue folder, so no .bak or other file was left
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 2);
}

}  // namespace
