// mavora-cli scan, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "ScanTree.h"
#include "catalogue/Catalogue.h"
#include "shared/Cp1250.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Result RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = Quote(std::string(MAVORA_BIN_DIR) + "/mavora-cli");
    for (const auto& a : args) command += " " + Quote(a);
    command += " >" + Quote((dir / "out").string()) + " 2>" + Quote((dir / "err").string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(dir / "out"), ReadBytes(dir / "err")};
}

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

TEST_F(ScanCommand, StoresAndPrintsTheRecord) {
    ScanTree tree;
    tree.File("Song.MP3", "123");
    tree.File("notes.txt", "1");
    const Result r = RunCli(m_dir, {"scan", Cat(), tree.Root().string(), "--name", "Môj disk, 1", "--note", "hudba"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\r')),
              "PORADIE,NAZOV_CD,CONT_MP3,SUBOROV_CD,SUBORY,POZNAMKA,IN_DATE_1,POZIC,D_POZIC,MOV_FLAG,INE_F");
    EXPECT_NE(r.out.find("\r\n1,Môj_disk@_1,True,2,\""), std::string::npos) << r.out;
    auto q = Catalogue();
    ResultSet& query = *q;
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(Cp1250ToUtf8(query.GetText(kNAZOV_CD)), "Môj_disk@_1");
    EXPECT_EQ(query.GetText(kMOV_FLAG), "XX_NM");
    EXPECT_EQ(query.GetMemoLines(kSUBORY).size(), 2u);
}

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

TEST_F(ScanCommand, AnEarlyStopStoresWhatWasCollectedAndExitsWithThree) {
    const Result r = RunCli(m_dir, {"scan", Cat(), (m_dir / "missing").string(), "--name", "EMPTY"});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("stopped early"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
    auto q = Catalogue();
    ResultSet& query = *q;
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.GetInteger(kSUBOROV_CD), 0);
}

TEST_F(ScanCommand, WrongArgumentsStoreNothing) {
    ScanTree tree;
    const std::vector<std::vector<std::string>> cases = {
        {"scan", Cat(), tree.Root().string()},
        {"scan", Cat(), tree.Root().string(), "--name", "A", "--flags", "MXHA"},
        {"scan", Cat(), tree.Root().string(), "--name", "A", "--other", "x"},
        {"scan", Cat(), "--name", "A"},
        {"scan", Cat(), tree.Root().string(), "--name"},
    };
    for (const auto& args : cases) EXPECT_EQ(RunCli(m_dir, args).code, 2) << args.back();
    EXPECT_EQ(Catalogue()->RecordCount(), 0);
}
