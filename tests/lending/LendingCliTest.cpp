// mavora-cli lend, return, lent and movies as a user runs them: the built
// binary on catalogues made here, its output, its exit code, the files it
// leaves, and what another dBASE reader (python3-dbfread) reads back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "../cli/CliRun.h"
#include "LendingTestSupport.h"
#include "search/MovieSearch.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Hex writes each byte as two lowercase hex digits, so "ab" becomes "6162". The dbfread dump is
// searched in this form, so Windows-1250 bytes are compared exactly, whatever the tool would print
// for non-ASCII text.
std::string Hex(const std::string& bytes) {
    std::string hex;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

// AddLendingDiscs numbers these 1, 2 and 3 in this order. Disc 3 ("Mapy") is already lent since
// 31.1.1999 with the note susedia_z_bloku. Discs 1 and 2 are not lent, and only disc 2 has the
// note "film".
const std::vector<LendingDisc> kShelf = {
    {"Hudba", "", 3, "XX_NM"},
    {"ACTION 2003", "film", 1, "MXHAPPAAKDNTIDrS"},
    {"Mapy", "", 0, "XX_NM", "", "susedia_z_bloku", {1999, 1, 31}},
};

class LendingCliTest : public ::testing::Test {
protected:
    // Each test starts from a new catalogue in m_dir holding kShelf. Run hands the separate
    // m_scratch directory to RunCli, so the catalogue directory holds only the catalogue.
    void SetUp() override { MakeShelf(m_dir.Path(), kShelf); }

    // MakeShelf creates the table, opens it through a ResultSet and appends the discs after any
    // records already there. Tests that need another shelf call it on their own directory.
    static void MakeShelf(const std::filesystem::path& dir, const std::vector<LendingDisc>& discs) {
        CreateCatalogue(dir);
        ResultSet query;
        OpenCatalogueIn(query, dir);
        AddLendingDiscs(query, discs);
    }

    RunResult Run(const std::vector<std::string>& args) { return RunCli(args, m_scratch); }

    // The table as python3-dbfread reads it, one line per record.
    std::string DbfRead() {
        // DbfRead runs the source tree's dbf_tool.py with "dump-dbfread". The 2>&1 folds the
        // tool's errors into the returned text, so a failed find shows them.
        const std::string tool = std::string(MAVORA_SOURCE_DIR) + "/tests/interop/dbf_tool.py";
        const std::string command = "/usr/bin/python3 " + Quote(tool) + " dump-dbfread " +
                                    Quote((m_dir / "main.dbf").string()) + " 2>&1";
        std::string text;
        FILE* pipe = ::popen(command.c_str(), "r");
        // If the pipe cannot be opened, this text is returned instead of a dump, so every find on
        // it fails with a readable message.
        if (pipe == nullptr) return "cannot run python3";
        char buffer[4096];
        // The loop reads until fread returns 0. The status from pclose is not checked, so a
        // failing tool shows only through its output.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        ::pclose(pipe);
        return text;
    }

    std::string Dir() const { return m_dir.Path().string(); }

    TempDir m_dir;
    TempDir m_scratch;
};

// The typed note "kolega, práca" is stored with its space turned into "_". In the CSV output of
// lent the note is quoted because it holds a comma, while "susedia_z_bloku" is not quoted.
TEST_F(LendingCliTest, LendLentAndReturnRoundTripThatAnotherReaderReads) {
    RunResult r = Run({"lend", Dir(), "2", "--date", "3.3.2004", "--note", "kolega, práca"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "lent disc 2 \"ACTION 2003\": D_POZIC=3.3.2004 POZIC=\"kolega,_práca\"\n");
    EXPECT_EQ(r.err, "");

    r = Run({"lent", Dir()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "name,date,note\r\nACTION 2003,3.3.2004,\"kolega,_práca\"\r\nMapy,31.1.1999,susedia_z_bloku\r\n");

    const std::string lentDump = DbfRead();
    // The dump gives POZIC as the hex of its Windows-1250 bytes and D_POZIC as YYYYMMDD, so
    // 3.3.2004 reads as 20040303 and 31.1.1999 as 19990131.
    EXPECT_NE(lentDump.find("|POZIC=" + Hex(Utf8ToCp1250("kolega,_práca")) + "|D_POZIC=20040303|"), std::string::npos)
        << lentDump;
    EXPECT_NE(lentDump.find("|POZIC=" + Hex("susedia_z_bloku") + "|D_POZIC=19990131|"), std::string::npos) << lentDump;

    r = Run({"return", Dir(), "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "returned disc 2 \"ACTION 2003\": D_POZIC and POZIC are empty\n");
    const std::string returnedDump = DbfRead();
    // After the return, the note's bytes must be absent from the whole dump, not only from disc 2.
    // Both of its fields must then read back empty.
    EXPECT_EQ(returnedDump.find(Hex(Utf8ToCp1250("kolega,_práca"))), std::string::npos) << returnedDump;
    EXPECT_NE(returnedDump.find("|POZIC=|D_POZIC=|"), std::string::npos) << returnedDump;

    // 29.2.2004 is accepted because 2004 is a leap year, whereas 30.2.2004 is a usage error below.
    // Without --note, the disc is lent with an empty POZIC.
    r = Run({"lend", Dir(), "1", "--date", "29.2.2004"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "lent disc 1 \"Hudba\": D_POZIC=29.2.2004 POZIC=\"\"\n");
}

// A note with characters Windows-1250 lacks is stored with "?" and says so;
// one longer than POZIC is cut and says so.
TEST_F(LendingCliTest, ANoteNotStoredAsGivenIsSaidOnStderr) {
    RunResult r = Run({"lend", Dir(), "2", "--date", "3.3.2004", "--note", "中文 😀"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "lent disc 2 \"ACTION 2003\": D_POZIC=3.3.2004 POZIC=\"??_?\"\n");
    EXPECT_EQ(r.err, "mavora-cli: --note holds 3 characters that Windows-1250 cannot store; each is stored as \"?\": "
                     "\"??_?\"\n");
    r = Run({"lend", Dir(), "1", "--date", "3.3.2004", "--note", std::string(70, 'n')});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "mavora-cli: --note was cut to 64 characters, the width of POZIC: \"" + std::string(64, 'n') + "\"\n");
    r = Run({"lent", Dir()});
    EXPECT_EQ(r.out, "name,date,note\r\nHudba,3.3.2004," + std::string(64, 'n') +
                         "\r\nACTION 2003,3.3.2004,??_?\r\nMapy,31.1.1999,susedia_z_bloku\r\n");
}

// Ten lendings and ten renames of the same ten discs, all twenty commands
// running at once: every command that says it succeeded has its change in
// the catalogue, and one that did not says why.
TEST_F(LendingCliTest, LendingsAndRenamesOfTheSameDiscsRunningAtOnceAreAllKept) {
    // All twenty commands are started in one shell script, each as a background subshell that
    // writes its stderr and exit status to files under m_scratch. "wait" makes std::system return
    // only after all of them end. Each command's own result is read from its .code file, not from
    // std::system.
    constexpr int kDiscs = 10;
    // This test uses its own catalogue: DISC 1 to DISC 10, each with one file and none lent.
    TempDir dir;
    std::vector<LendingDisc> discs;
    for (int i = 1; i <= kDiscs; ++i) discs.emplace_back("DISC " + std::to_string(i), "", 1, "XX_NM");
    MakeShelf(dir.Path(), discs);

    const std::string cli = Quote(std::string(MAVORA_BIN_DIR) + "/mavora-cli");
    const std::string out = m_scratch.Path().string() + "/";
    std::string script;
    for (int i = 1; i <= kDiscs; ++i) {
        const std::string n = std::to_string(i);
        // The lend and edit for the same n both change record n, so each pair competes for one
        // record. Their stdout is dropped.
        script += "(" + cli + " lend " + Quote(dir.Path().string()) + " " + n + " --date 1.2.2026 --note to_" + n +
                  " >/dev/null 2>" + out + "lend" + n + ".err; echo $? >" + out + "lend" + n + ".code) & ";
        script += "(" + cli + " edit " + Quote(dir.Path().string()) + " " + n + " --name RENAMED_" + n +
                  " >/dev/null 2>" + out + "edit" + n + ".err; echo $? >" + out + "edit" + n + ".code) & ";
    }
    script += "wait";
    ASSERT_EQ(std::system(("/bin/sh -c " + Quote(script)).c_str()), 0);

    ResultSet query;
    OpenCatalogueIn(query, dir.Path());
    ASSERT_EQ(query.RecordCount(), kDiscs);
    for (int i = 1; i <= kDiscs; ++i) {
        const std::string n = std::to_string(i);
        SCOPED_TRACE("disc " + n);
        // Disc i was appended i-th to the empty table, so position i holds it.
        query.MoveTo(i);
        for (const char* command : {"lend", "edit"}) {
            const std::string code = ReadBytes(out + command + n + ".code");
            const std::string err = ReadBytes(out + command + n + ".err");
            // Only 0 and 1 are allowed, so a usage error (2) or any other status fails the test. A
            // refusal must explain itself on stderr. A success must find its own field changed
            // even though the other command wrote the same record.
            ASSERT_TRUE(code == "0\n" || code == "1\n") << command << " exited " << code << err;
            if (code == "1\n") {
                EXPECT_NE(err, "") << command << " failed without a word";
                continue;
            }
            if (std::string(command) == "lend") {
                EXPECT_EQ(query.GetText(kPOZIC), "to_" + n);
                EXPECT_EQ(query.GetDate(kD_POZIC), (dbase::DbfDate{2026, 2, 1}));
            } else {
                EXPECT_EQ(query.GetText(kNAZOV_CD), "RENAMED_" + n);
            }
        }
    }
}

TEST_F(LendingCliTest, OnlyThePossibleActionIsTakenAndARefusalLeavesTheFilesAlone) {
    // Both files are kept byte for byte, memo file included, so every refusal below can be checked
    // to leave them identical.
    const std::string dbf = ReadBytes(m_dir / "main.dbf");
    const std::string dbt = ReadBytes(m_dir / "main.dbt");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Disc 3 is lent in kShelf, so lending it is refused. Disc 2 is not lent, so returning it is
    // refused. No disc has number 9.
    const std::vector<Case> cases = {
        {{"lend", Dir(), "3", "--date", "1.1.2005"}, "mavora-cli: main.dbf: disc 3 is already lent\n"},
        {{"return", Dir(), "2"}, "mavora-cli: main.dbf: disc 2 is not lent\n"},
        {{"lend", Dir(), "9", "--date", "1.1.2005"}, "mavora-cli: main.dbf: no record has PORADIE 9\n"},
        {{"return", Dir(), "9"}, "mavora-cli: main.dbf: no record has PORADIE 9\n"},
    };
    for (const Case& c : cases) {
        // c.args[2] is N, so each trace reads like "lend 3".
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(ReadBytes(m_dir / "main.dbf"), dbf);
        EXPECT_EQ(ReadBytes(m_dir / "main.dbt"), dbt);
    }
}

TEST_F(LendingCliTest, WrongCommandLinesExitTwoWithTheUsage) {
    // Each entry pairs a wrong command line with a fragment its stderr must contain. Every case
    // must exit 2 and print that subcommand's usage. "3.3.04" fails for its two-digit year and
    // "3/3/2004" for its separator. "hóror" is refused although "Horor, scifi" is accepted in a
    // later test.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"lend", Dir(), "2"}, "--date is required"},
        {{"lend", Dir(), "2", "--date", "30.2.2004"}, "--date takes a day as D.M.YYYY"},
        {{"lend", Dir(), "2", "--date", "3.3.04"}, "--date takes a day as D.M.YYYY"},
        {{"lend", Dir(), "2", "--date", "3/3/2004"}, "--date takes a day as D.M.YYYY"},
        {{"lend", Dir(), "dva", "--date", "3.3.2004"}, "N must be a whole number"},
        {{"return", Dir()}, "N is required"},
        {{"lent"}, "DIR is required"},
        {{"movies", Dir()}, "--genres is required"},
        {{"movies", Dir(), "--genres", "horor,western"}, "\"western\" is none of them"},
        {{"movies", Dir(), "--genres", ""}, "\"\" is none of them"},
        {{"movies", Dir(), "--genres", "hóror"}, "\"hóror\" is none of them"},
        {{"lend", Dir(), "2", "--date", "3.3.2004", "--note", "a\tb"}, "--note holds a tab (character 2)"},
    };
    for (const auto& [args, fragment] : cases) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.code, 2) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: mavora-cli " + args[0] + " "), std::string::npos) << r.err;
    }
    // --help after the subcommand exits 0 and prints to stdout a usage that mentions --note.
    const RunResult help = Run({"lend", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--note"), std::string::npos);
}

// A table cut to 7 columns lacks the lending columns. lend is refused with exit 1, naming the
// level 2 upgrade. lent still succeeds, printing only the header line. movies is refused, naming
// the level 3 upgrade.
TEST_F(LendingCliTest, ATableWithoutTheLendingColumnsSaysWhichUpgradeIsMissing) {
    TempDir old;
    CreateCatalogueWithColumns(old.Path(), 7);
    ResultSet query;
    OpenCatalogueIn(query, old.Path());
    AddLendingDiscs(query, {{"A", ""}});
    // The query is closed before the binary opens the same table.
    query.Close();

    RunResult r = Run({"lend", old.Path().string(), "1", "--date", "3.3.2004"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("run the service upgrade \"UPDATE DB: Pozicane\" (level 2) first"), std::string::npos) << r.err;
    r = Run({"lent", old.Path().string()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "name,date,note\r\n");
    r = Run({"movies", old.Path().string(), "--genres", "horor"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("\"UPDATE DB: Flags_movies_\" (level 3)"), std::string::npos) << r.err;
}

// The movie list is never written over the catalogue, under any name.
TEST_F(LendingCliTest, MoviesRefusesToWriteOverTheCatalogue) {
    // The four --out targets are the memo file, the table, the table's name in capitals and a
    // symlink in m_scratch pointing at main.dbt. Each must be refused with exit 1 and leave both
    // files as they were.
    const std::string pair = ReadBytes(m_dir / "main.dbf") + ReadBytes(m_dir / "main.dbt");
    std::filesystem::create_symlink(m_dir / "main.dbt", m_scratch / "link.csv");
    for (const std::filesystem::path& file :
         {m_dir / "main.dbt", m_dir / "main.dbf", m_dir / "MAIN.DBF", m_scratch / "link.csv"}) {
        SCOPED_TRACE(file);
        const RunResult r = Run({"movies", Dir(), "--genres", "horor", "--out", file.string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "mavora-cli: " + file.string() +
                             ": this is a file of the catalogue itself; nothing may be written over it\n");
        EXPECT_EQ(ReadBytes(m_dir / "main.dbf") + ReadBytes(m_dir / "main.dbt"), pair);
    }
    // MAIN.DBF must not exist afterwards, so the capitalised name is refused even where it would
    // only create a new file. A later list must still read the catalogue.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "MAIN.DBF"));
    EXPECT_EQ(Run({"list", Dir()}).code, 0);
}

TEST_F(LendingCliTest, MoviesWritesTheDialogsFileOrTheSameLinesInUtf8) {
    // These rows are expected after the first line. "Horor, scifi", with a capital and a space,
    // selects disc 2 just as "horor,scifi" does.
    const std::string rows =
        "Poradie;Názov;Dubbing CZ/SK;Poznámka;Žáner\r\n"
        "2;ACTION 2003;Dabované;film; Horror Sci-Fi\r\n";
    const auto file = m_scratch / "filmy.csv";
    RunResult r = Run({"movies", Dir(), "--genres", "Horor, scifi", "--out", file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The file is in Windows-1250. Only the start of its banner line is compared, and everything
    // after the first CRLF is compared whole.
    const std::string written = ReadBytes(file);
    const std::string banner = Utf8ToCp1250("Mavora: zoznam filmov, export dňa ");
    ASSERT_EQ(written.substr(0, banner.size()), banner);
    EXPECT_EQ(written.substr(written.find("\r\n") + 2), Utf8ToCp1250(rows));

    // Without --out, stdout carries the same lines, banner included, converted to UTF-8.
    r = Run({"movies", Dir(), "--genres", "horor,scifi"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, Cp1250ToUtf8(written));

    // No disc matches "koncert,ine", so only the header line follows the banner.
    r = Run({"movies", Dir(), "--genres", "koncert,ine"});
    EXPECT_EQ(r.out.substr(r.out.find("\r\n") + 2), "Poradie;Názov;Dubbing CZ/SK;Poznámka;Žáner\r\n");
}

}  // namespace
