// The one check every writer of a file makes before writing: never over the
// catalogue's own files, under whatever name they are reached.
#include "shared/WriteTarget.h"

#include <gtest/gtest.h>

#include <functional>

#include "../catalogue/CatalogueFixture.h"
#include "dbase/DbfTable.h"
#include "dbase/FileCopy.h"
#include "lending/ReplaceFile.h"
#include "search/RtfWriter.h"
#include "search/SearchRequest.h"
#include "shared/Failure.h"
#include "shared/IniFile.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Each test gets a temporary folder holding a one-record catalogue in cat, plus a separate folder
// for links and other targets.
class WriteTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_catalogue = m_dir / "cat";
        std::filesystem::create_directory(m_catalogue);
        // Writes main.dbf and main.dbt into the folder, and Pair later reads both back.
        MakeCatalogue(m_catalogue, {{"A", "", {"\\a,A---,1.1.2001,1"}}});
        m_elsewhere = m_dir / "elsewhere";
        std::filesystem::create_directory(m_elsewhere);
    }
    // Both catalogue files are joined, so a change to either one shows up in a single comparison.
    std::string Pair() const { return ReadFileBytes(m_catalogue / "main.dbf") + ReadFileBytes(m_catalogue / "main.dbt"); }

    TempDir m_dir;
    std::filesystem::path m_catalogue;
    std::filesystem::path m_elsewhere;
};

TEST_F(WriteTargetTest, TheCataloguesFilesAreRefusedUnderEveryName) {
    // A link with an unrelated name still resolves to the memo file, so the check must follow
    // links.
    std::filesystem::create_symlink(m_catalogue / "main.dbt", m_elsewhere / "report.csv");
    // A link to a file not there yet: writing through it would create
    // MAIN.DBT beside main.dbf, which the engine takes for the memo.
    std::filesystem::create_symlink(m_catalogue / "MAIN.DBT", m_elsewhere / "new.csv");
    // Reaches the catalogue through a linked folder, and next through a chain of two links.
    std::filesystem::create_directory_symlink(m_catalogue, m_elsewhere / "folder");
    std::filesystem::create_symlink("report.csv", m_elsewhere / "chain.csv");
    std::filesystem::create_directory(m_dir / "empty");
    struct Case {
        std::filesystem::path target;
        bool refused;
    };
    // Refused cases cover names in other letter case, links to files, links to absent files,
    // linked folders and ".." paths. Allowed cases are other names in the catalogue folder, a name
    // that only begins like a catalogue file, a catalogue name where no catalogue exists, and an
    // empty path.
    const Case cases[] = {
        {m_catalogue / "main.dbf", true},
        {m_catalogue / "main.dbt", true},
        {m_catalogue / "MAIN.DBF", true},
        {m_catalogue / "Main.Dbt", true},
        {m_elsewhere / "report.csv", true},
        {m_elsewhere / "new.csv", true},
        {m_elsewhere / "chain.csv", true},
        {m_elsewhere / "folder" / "main.dbt", true},
        {m_elsewhere / ".." / "cat" / "main.dbf", true},
        {m_catalogue / "report.csv", false},
        {m_catalogue / "main.dbf.bak", false},
        {m_dir / "empty" / "main.dbf", false},  // no catalogue there to damage
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(IsCatalogueTarget(c.target), c.refused);
        if (c.refused) {
            try {
                RefuseCatalogueTarget(c.target);
                ADD_FAILURE() << "not refused";
            } catch (const Failure& failure) {
                // The message holds the target path as given, not as resolved, followed by a fixed
                // sentence.
                EXPECT_EQ(std::string(failure.what()),
                          c.target.string() + ": this is a file of the catalogue itself; nothing may be written over it");
            }
        }
    }
}

// A table under any name, reached through a hard link or by its name in
// another letter case, is protected while it is open, and only then.
TEST_F(WriteTargetTest, AnOpenTableIsRefusedThroughAHardLinkAndItsNameInAnyCase) {
    // A table with a memo field, so both data.dbf and data.dbt exist.
    dbase::DbfTable::Create(m_elsewhere / "data.dbf", {{"NAME", dbase::FieldType::Character, 10, 0},
                                                       {"TEXT", dbase::FieldType::Memo, 10, 0}});
    // The hard link shares the memo's file under another name, so only the file's identity
    // connects the two.
    std::filesystem::create_hard_link(m_elsewhere / "data.dbt", m_dir / "copy.txt");
    const std::filesystem::path targets[] = {m_dir / "copy.txt", m_elsewhere / "DATA.DBF", m_elsewhere / "Data.dbt"};
    for (const auto& target : targets) EXPECT_FALSE(IsCatalogueTarget(target)) << target;
    {
        // While the table is open in shared mode, its files are protected under every name. Once
        // the scope closes it, none of them are.
        auto table = dbase::DbfTable::Open(m_elsewhere / "data.dbf", dbase::OpenMode::Shared);
        for (const auto& target : targets) EXPECT_TRUE(IsCatalogueTarget(target)) << target;
        // A file with the same stem but another extension is not one of the table's files.
        EXPECT_FALSE(IsCatalogueTarget(m_elsewhere / "data.txt"));
    }
    for (const auto& target : targets) EXPECT_FALSE(IsCatalogueTarget(target)) << target;
}

// Each writer of a file refuses the memo file and leaves it whole.
TEST_F(WriteTargetTest, EveryWriterRefusesTheCatalogue) {
    // Taken once: every refused write must leave both files byte for byte the same.
    const std::string before = Pair();
    SearchReport report;
    report.Add("line");
    // Each writer reaches the file by its own means, so each must make the check itself.
    const std::vector<std::pair<const char*, std::function<void(const std::filesystem::path&)>>> writers = {
        {"ReplaceFileContents", [](const std::filesystem::path& p) { ReplaceFileContents(p, "x"); }},
        {"SaveReportRtf", [&](const std::filesystem::path& p) { SaveReportRtf(p, report, ReportRtfFont("Sans")); }},
        {"IniFile", [](const std::filesystem::path& p) { IniFile(p).WriteString("S", "K", "V"); }},
        {"CopyFileChecked", [&](const std::filesystem::path& p) { dbase::CopyFileChecked(m_dir / "source", p); }},
    };
    WriteFileBytes(m_dir / "source", "copy");
    for (const auto& [name, write] : writers) {
        for (const char* file : {"main.dbt", "MAIN.DBF"}) {
            SCOPED_TRACE(std::string(name) + " " + file);
            try {
                write(m_catalogue / file);
                ADD_FAILURE() << "written";
            } catch (const Failure& failure) {
                EXPECT_NE(std::string(failure.what()).find("catalogue itself"), std::string::npos) << failure.what();
            }
            EXPECT_EQ(Pair(), before);
            // Trying the capitalised name must not create a second file beside main.dbf.
            EXPECT_FALSE(std::filesystem::exists(m_catalogue / "MAIN.DBF"));
        }
    }
    // Only the two catalogue files remain, so no writer left a temporary or partial file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_catalogue), {}), 2);
}

}  // namespace
