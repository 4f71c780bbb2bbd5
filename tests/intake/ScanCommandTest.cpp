// mavora-cli scan, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "../support/AsNobody.h"
#include "ScanTree.h"
#include "catalogue/Catalogue.h"
#include "shared/Cp1250.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Here code is the program's exit status, or -1 when the shell did not exit normally, for example
// when it was killed by a signal. out and err hold the bytes written to each stream.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// Wraps s in single quotes for the shell and writes each quote inside it as '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'. Tabs, CR and LF stay literal inside single quotes. An
// empty s gives '', which the shell passes as an empty argument.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Builds one shell command and runs it with std::system, which waits for it to finish. Every
// argument is quoted, and stdout and stderr go to the files "out" and "err" in dir. Each call
// overwrites those two files, and the Result keeps their contents as read at that moment.
Result RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = Quote(std::string(MAVORA_BIN_DIR) + "/mavora-cli");
    for (const auto& a : args) command += " " + Quote(a);
    command += " >" + Quote((dir / "out").string()) + " 2>" + Quote((dir / "err").string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(dir / "out"), ReadBytes(dir / "err")};
}

// Each test gets a fresh TempDir holding an empty catalogue in "cat". Catalogue() opens a new
// query over it after the command has run, so it reads back exactly what mavora-cli stored.
class ScanCommand : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(m_dir / "cat");
        CreateCatalogue(m_dir / "cat");
    }
    std::unique_ptr<ResultSet> Catalogue() {
        auto query = std::make_unique<ResultSet>();
        query->SetDatabaseDir(m_dir / "cat");
        query->SetSql(kCatalogueSql);
        query->Open();
        return query;
    }
    std::string Cat() const { return (m_dir / "cat").string(); }

    TempDir m_dir;
};

}  // namespace

// The header ends at the first CR, and records follow after CR LF. The name "Môj disk, 1" is
// stored as "Môj_disk@_1": the space becomes "_" and the comma becomes "@". It is stored in
// CP1250, so it is converted before comparing. An MP3 disc gets "XX_NM" in MOV_FLAG, and SUBORY
// holds one line for each of the two dotted files.
TEST_F(ScanCommand, StoresAndPrintsTheRecord) {
    ScanTree tree;
    tree.File("Song.MP3", "123");
    tree.File("notes.txt", "1");
    const Result r = RunCli(m_dir, {"scan", Cat(), tree.Root().string(), "--name", "Môj disk, 1", "--note", "hudba"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')),
              "PORADIE,NAZOV_CD,CONT_MP3,SUBOROV_CD,SUBORY,POZNAMKA,IN_DATE_1,POZIC,D_POZIC,MOV_FLAG,INE_F");
    // After "1" (the first record) and "True" for the MP3 comes 2, the number of files on the
    // disc, and then a field that opens with a quote.
    EXPECT_NE(r.out.find("\r\n1,Môj_disk@_1,True,2,\""), std::string::npos) << r.out;
    auto q = Catalogue();
    ResultSet& query = *q;
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(Cp1250ToUtf8(query.GetText(kNAZOV_CD)), "Môj_disk@_1");
    EXPECT_EQ(query.GetText(kMOV_FLAG), "XX_NM");
    EXPECT_EQ(query.GetMemoLines(kSUBORY).size(), 2u);
}

// The line printed after storing is the stored record as list gives it, the
// file list with quotes, commas and Slovak letters included.
TEST_F(ScanCommand, PrintsTheRecordAsListShowsIt) {
    // The names carry a quote and a comma, a precomposed letter, letters written with combining
    // carons, and a carriage return. A nested folder adds a second level.
    ScanTree tree;
    for (const char* name : {"say \"hi\", 2.txt", "s\xC3\xBA" "bor.mp3", "Pies\xCC\x8C" "en\xCC\x8C.wma", "cr\rx.txt"})
        tree.File(name, "12345");
    tree.Folder("Zlo\xC5\xBEka 1");
    tree.File("Zlo\xC5\xBEka 1/a.txt");
    const Result r = RunCli(m_dir, {"scan", Cat(), tree.Root().string(), "--name", "Odd", "--note", "a \"b\", c"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The same catalogue is listed with --files, and the two outputs must match byte for byte.
    const Result listed = RunCli(m_dir, {"list", Cat(), "--files"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_EQ(r.out, listed.out);
    // The precomposed letter comes back in UTF-8 and is followed by a comma.
    EXPECT_NE(r.out.find("s\xC3\xBA" "bor.mp3,"), std::string::npos) << r.out;
}

// Disc A is stored with --flags and --other as given. Disc B gives neither, so it gets the
// 16-character default "MXHNPPAAKDNTIDrs" and an empty INE_F. POZNAMKA gets "film" on its own, or
// after the given note and a comma. First and Next read the records in the order they were stored.
TEST_F(ScanCommand, AMovieDiscTakesTheGivenFlagsOrNone) {
    ScanTree tree;
    tree.File("film.avi", "123");
    ASSERT_EQ(RunCli(m_dir, {"scan", Cat(), tree.Root().string(), "--name", "A", "--flags", "MXHAPPAAKDNTIJrs",
                             "--other", "Dokument"})
                  .code,
              0);
    ASSERT_EQ(RunCli(m_dir, {"scan", Cat(), tree.Root().string(), "--name", "B", "--note", "Alien"}).code, 0);
    auto q = Catalogue();
    ResultSet& query = *q;
    query.First();
    EXPECT_EQ(query.GetText(kMOV_FLAG), "MXHAPPAAKDNTIJrs");
    EXPECT_EQ(query.GetText(kINE_F), "Dokument");
    EXPECT_EQ(query.GetText(kPOZNAMKA), "film");
    query.Next();
    EXPECT_EQ(query.GetText(kMOV_FLAG), "MXHNPPAAKDNTIDrs");
    EXPECT_EQ(query.GetText(kINE_F), "");
    EXPECT_EQ(query.GetText(kPOZNAMKA), "Alien, film");
}

// Three roots that cannot be listed: a missing path, a regular file, and an empty argument. Each
// one exits with 1, names its cause, says "nothing was stored" and prints nothing on stdout, and
// the catalogue stays at zero records afterwards.
TEST_F(ScanCommand, AFolderThatCannotBeOpenedStoresNothingAndExitsWithOne) {
    WriteBytes(m_dir / "a file.txt", "x");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {(m_dir / "missing").string(), "missing: No such file or directory"},
        {(m_dir / "a file.txt").string(), "a file.txt: cannot list the folder: Not a directory"},
        {"", "no folder to scan was given"},
    };
    for (const auto& [path, says] : cases) {
        const Result r = RunCli(m_dir, {"scan", Cat(), path, "--name", "EMPTY"});
        EXPECT_EQ(r.code, 1) << path;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was stored"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << path;
    }
    EXPECT_EQ(Catalogue()->RecordCount(), 0);
}

TEST_F(ScanCommand, AnEarlyStopStoresWhatWasCollectedAndExitsWithThree) {
    // A folder inside that cannot be listed stops the walk; permissions hold
    // only for a user other than root, so mavora-cli runs as nobody.
    ScanTree tree;
    tree.File("A.TXT");
    tree.Folder("locked");
    tree.File("locked/L.TXT");
    // Mode 0 locks the folder. Root and its parent get 0755 so that nobody can still reach the
    // rest of the tree.
    chmod((tree.Root() / "locked").c_str(), 0);
    for (const auto& p : {tree.Root(), tree.Root().parent_path()}) chmod(p.c_str(), 0755);
    // The empty suffix hands over the catalogue folder itself, then main.dbf and main.dbt. The
    // temp dir is handed over as well, so nobody can write out and err there.
    for (const char* file : {"", "/main.dbf", "/main.dbt"}) ASSERT_TRUE(HandToNobody(Cat() + file));
    ASSERT_TRUE(HandToNobody(m_dir.Path()));
    const std::optional<std::string> ran = RunAsNobody([&] {
        const Result r = RunCli(m_dir, {"scan", Cat(), tree.Root().string(), "--name", "PART"});
        return std::to_string(r.code) + "|" + r.err;
    });
    // The lock is lifted before any skip or assertion can return, so the tree can still be deleted
    // at the end.
    chmod((tree.Root() / "locked").c_str(), 0755);
    if (!ran) GTEST_SKIP() << "cannot switch to user nobody";
    EXPECT_EQ(ran->substr(0, 2), "3|") << *ran;
    EXPECT_NE(ran->find("stopped early"), std::string::npos) << *ran;
    EXPECT_NE(ran->find("locked: cannot list the folder"), std::string::npos) << *ran;
    auto q = Catalogue();
    ASSERT_EQ(q->RecordCount(), 1);
    q->First();
    EXPECT_EQ(q->GetMemoLines(kSUBORY).size(), 2u);  // \A.TXT and \locked
}

// Each bad argument list must exit with 2 and print its message, and no record may be stored.
// --flags needs exactly 16 characters starting with MX, each position from its own pair of values,
// and IJ at 13-14 before --other is allowed. A tab, CR or LF is reported with its 1-based
// position, so the tab in "A\tB" is character 2.
TEST_F(ScanCommand, WrongArgumentsStoreNothing) {
    ScanTree tree;
    tree.File("film.avi");
    const std::string root = tree.Root().string();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"scan", Cat(), root}, "scan needs --name"},
        {{"scan", Cat(), "--name", "A"}, "a catalogue folder and a path"},
        {{"scan", Cat(), root, "--name"}, "--name needs a value"},
        {{"scan", Cat(), root, "--name", "A", "--flags", "MXHA"}, "16 characters (MXHNPPAAKDNTIDrs with none set), not 4"},
        {{"scan", Cat(), root, "--name", "A", "--flags", "MXHNPPAAKDNTIDrsS"}, "not 17"},
        {{"scan", Cat(), root, "--name", "A", "--flags", "XXHNPPAAKDNTIDrs"},
         "positions 1-2 hold \"XX\"; the string starts with MX"},
        {{"scan", Cat(), root, "--name", "A", "--flags", "MXhaPPAAKDNTIDrs"},
         "positions 3-4 hold \"ha\"; Horor is HA (set) or HN (clear)"},
        {{"scan", Cat(), root, "--name", "A", "--flags", "MXHNPPAAKDNTIDrz"},
         "position 16 holds \"z\"; Sci-Fi is S (set) or s (clear)"},
        {{"scan", Cat(), root, "--name", "A", "--flags", "MXHNPPAAKDNTIDčs"},
         "position 15 holds \"č\"; Rozprávka is R (set) or r (clear)"},
        {{"scan", Cat(), root, "--name", "A", "--flags", "MXHNPPAAKDNTIDrs", "--other", "x"},
         "--other needs Iné set in --flags (IJ at positions 13-14)"},
        {{"scan", Cat(), root, "--name", "A", "--other", "x"}, "--other needs Iné set"},
        {{"scan", Cat(), root, "--name", "A\tB"}, "--name holds a tab (character 2)"},
        {{"scan", Cat(), root, "--name", "A", "--note", "one\r\ntwo"}, "--note holds a carriage return (character 4)"},
        {{"scan", Cat(), root, "--name", "A", "--flags", "MXHNPPAAKDNTIJrs", "--other", "x\ny"},
         "--other holds a line feed (character 2)"},
    };
    for (const auto& [args, says] : cases) {
        const Result r = RunCli(m_dir, args);
        EXPECT_EQ(r.code, 2) << says;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    }
    EXPECT_EQ(Catalogue()->RecordCount(), 0);
}

// This test makes three runs. A 70-character --other is cut to 64 with a warning but still exits
// 0. --flags on a tree with no movie is ignored, and two of the three names warn: the tab and the
// character outside CP1250 become "?". The decomposed letter composes into one byte, with no "?"
// and no warning. The last run, with plain arguments, leaves stderr empty.
TEST_F(ScanCommand, SaysWhatWasGivenButNotStoredAsGiven) {
    ScanTree movie;
    movie.File("film.avi");
    ScanTree plain;
    plain.File("a\tb.txt");
    plain.File("\xE6\x97\xA5.txt");
    plain.File("c\xCC\x8C.txt");  // decomposed: composes, no "?"

    const std::string longText(70, 'x');
    Result r = RunCli(m_dir, {"scan", Cat(), movie.Root().string(), "--name", "A", "--flags", "MXHNPPAAKDNTIJrs",
                              "--other", longText});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("--other was cut to 64 characters, the width of INE_F"), std::string::npos) << r.err;

    r = RunCli(m_dir, {"scan", Cat(), plain.Root().string(), "--name", "B", "--flags", "MXHAPPAAKDNTIDrs"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("not recognised as a movie disc; --flags was not used"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 names hold characters that Windows-1250 cannot store"), std::string::npos) << r.err;

    r = RunCli(m_dir, {"scan", Cat(), movie.Root().string(), "--name", "C"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");

    auto q = Catalogue();
    ResultSet& query = *q;
    ASSERT_EQ(query.RecordCount(), 3);
    query.First();
    EXPECT_EQ(query.GetText(kINE_F), std::string(64, 'x'));
    query.Next();
    EXPECT_EQ(query.GetText(kMOV_FLAG), "XX_NM");
    std::vector<std::string> names;
    // Keeps only what follows the last backslash of each path, which is the bare file name.
    for (const auto& path : Paths(query.GetMemoLines(kSUBORY))) names.push_back(path.substr(path.rfind('\\') + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"a?b.txt", "\xE8.txt", "?.txt"}));
}

TEST_F(ScanCommand, ANameOrNoteNotStoredAsGivenIsSaidOnStderr) {
    ScanTree tree;
    tree.File("a.txt");
    const Result r = RunCli(m_dir, {"scan", Cat(), tree.Root().string(), "--name", "中文 disk " + std::string(250, 'n'),
                                    "--note", "😀"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string name = "??_disk_" + std::string(246, 'n');
    EXPECT_EQ(r.err, "mavora-cli: --name holds 2 characters that Windows-1250 cannot store; each is stored as \"?\": \"" +
                         name + "\"\n"
                         "mavora-cli: --name was cut to 254 characters, the width of NAZOV_CD: \"" + name + "\"\n"
                         "mavora-cli: --note holds 1 character that Windows-1250 cannot store; each is stored as \"?\": "
                         "\"?\"\n");
    auto q = Catalogue();
    q->First();
    EXPECT_EQ(q->GetText(kNAZOV_CD), name);
    EXPECT_EQ(q->GetText(kPOZNAMKA), "?");
}

// The catalogue table is rebuilt with only the columns up to and including D_POZIC. In the printed
// header order that drops MOV_FLAG and INE_F. The scan must still store a whole record with name,
// note and file list, and warn that --flags was not stored.
TEST_F(ScanCommand, AnOlderCatalogueGetsAWholeRecordWithoutTheColumnsItLacks) {
    std::filesystem::remove(m_dir / "cat/main.dbf");
    std::filesystem::remove(m_dir / "cat/main.dbt");
    std::vector<dbase::FieldDef> columns;
    for (const auto& c : CatalogueColumns()) {
        columns.push_back(c);
        // The break comes after push_back, so D_POZIC is kept as the last column.
        if (c.name == kD_POZIC) break;
    }
    dbase::DbfTable::Create(m_dir / "cat/main.dbf", columns);
    ScanTree tree;
    tree.File("film.avi", "123");
    const Result r = RunCli(m_dir, {"scan", Cat(), tree.Root().string(), "--name", "OLD", "--flags",
                                    "MXHAPPAAKDNTIJrs", "--other", "Dokument"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("no MOV_FLAG column; --flags was not stored"), std::string::npos) << r.err;
    auto q = Catalogue();
    ASSERT_EQ(q->RecordCount(), 1);
    q->First();
    EXPECT_EQ(q->GetText(kNAZOV_CD), "OLD");
    EXPECT_EQ(q->GetText(kPOZNAMKA), "film");
    EXPECT_EQ(q->GetMemoLines(kSUBORY).size(), 1u);
}
