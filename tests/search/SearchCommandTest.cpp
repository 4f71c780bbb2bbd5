// mavora-cli search as a user runs it: the built binary, its output against
// the report of the engine run in the test on the same catalogue.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "../catalogue/CatalogueFixture.h"
#include "../cli/CliRun.h"
#include "ReferenceSearch.h"
#include "search/SearchRequest.h"
#include "shared/Cp1250.h"

namespace mavora::testing {
namespace {

using namespace search_core;

std::string Cp(std::u8string_view utf8) { return Utf8ToCp1250(std::string(utf8.begin(), utf8.end())); }

class SearchCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three discs: one listing jpg, mp3 and WAV lines, one whose name and folder hold
        // ZELEZNICA with a wma line, and one with no file lines.
        MakeCatalogue(m_dir.Path(),
                      {{Cp(u8"Železnica"), "vlak", {Cp(u8"\\Foto\\Železnica.jpg,A---,1.1.2004,1"), "\\Hudba\\a.mp3,A---,1.1.2004,2",
                                                  "\\Zvuk\\b.WAV,A---,1.1.2004,3"}, true, {2004, 3, 1}},
                       {"ZELEZNICA_2", Cp(u8"Žilina"), {"\\zeleznica\\c.wma,A---,2.2.2004,4"}, true, {2004, 3, 2}},
                       {Cp(u8"Prázdny"), "", {}, false, {2004, 3, 1}}});
    }

    // Prepends the "search" subcommand, so each case lists only the folder and its options.
    RunResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), "search");
        return RunCli(args, m_scratch);
    }

    // The engine's report for request in UTF-8, with the two clock lines
    // taken from the command's output (the clock is the only difference).
    std::string Expected(const SearchRequest& request, const std::string& cliOut) {
        ResultSet query;
        OpenCatalogue(query, m_dir.Path());
        SearchReport report;
        TracingProgress progress;
        // The fixed clock makes the two clock lines read "prefix + D, T.", which take finds and
        // replaces.
        const auto clock = [] { return ReportTime{"D", "T"}; };
        EXPECT_EQ(RunSearch(query, request, progress, clock, report).errorNumber, 0);
        std::string expected = Cp1250ToUtf8(report.Text());
        // Replaces prefix plus "D, T." (prefix.size() + 5 characters) with the command's whole
        // line up to its newline. For example, "Koniec vyhľadávania: D, T." becomes the time the
        // command printed. If either side lacks the line, expected stays as it is and the
        // comparison shows the difference.
        const auto take = [&](const std::string& prefix) {
            const size_t at = cliOut.find(prefix);
            const size_t mine = expected.find(prefix + "D, T.");
            if (at == std::string::npos || mine == std::string::npos) return;
            expected.replace(mine, prefix.size() + 5, cliOut.substr(at, cliOut.find('\n', at) - at));
        };
        take("Vyhľadávanie začaté: ");
        take("Koniec vyhľadávania: ");
        return expected;
    }

    TempDir m_dir, m_scratch;
};

TEST_F(SearchCommandTest, EachCriterionPrintsTheReportOfTheDialogItStandsFor) {
    struct Case {
        std::vector<std::string> args;
        SearchRequest request;
    };
    std::vector<Case> cases;
    // fill sets only the fields that the options should change on a default SearchRequest, so the
    // test also checks the command's defaults.
    auto add = [&](std::vector<std::string> args, auto fill) {
        SearchRequest r;
        fill(r);
        cases.push_back({std::move(args), r});
    };
    add({"--name", "železnica"}, [](SearchRequest& r) { r.TabbedNotebook1 = 0; r.LabeledEdit1 = Cp(u8"železnica"); });
    add({"--note", "Ži", "--case", "--whole"}, [](SearchRequest& r) {
        r.TabbedNotebook1 = 0; r.RadioButton1 = false; r.RadioButton2 = true; r.LabeledEdit2 = Cp(u8"Ži");
        r.CheckBox1 = r.CheckBox2 = true; });
    // A bare --music is expected to leave the own extension off while keeping the other music
    // defaults.
    add({"--music"}, [](SearchRequest& r) { r.TabbedNotebook1 = 1; r.CheckBox9 = false; });
    add({"--music", "--no-mp3", "--no-wma", "--ext", ".wav", "--text", "zvuk"}, [](SearchRequest& r) {
        r.TabbedNotebook1 = 1; r.CheckBox3 = r.CheckBox4 = false; r.CheckBox9 = true; r.Edit5 = ".wav";
        r.CheckBox5 = true; r.Edit1 = "zvuk"; });
    add({"--inserted", "1.3.2004"}, [](SearchRequest& r) { r.RadioButton5 = false; r.RadioButton3 = true; r.Edit2 = "1.3.2004"; });
    add({"--count", "1", "--fulltext"}, [](SearchRequest& r) { r.RadioButton5 = false; r.RadioButton4 = true; r.Edit3 = "1"; r.CheckBox7 = true; });
    add({"--file", "zeleznica", "--variations"}, [](SearchRequest& r) { r.Edit4 = "zeleznica"; r.CheckBox6 = true; });
    add({"--file", "+foto +jpg", "--fulltext", "--progress"}, [](SearchRequest& r) { r.Edit4 = "+foto +jpg"; r.CheckBox7 = true; });
    for (const Case& c : cases) {
        std::vector<std::string> args = {m_dir.Path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = Run(args);
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, Expected(c.request, run.out));
        EXPECT_NE(run.out.find("Počet nájdených záznamov: "), std::string::npos);
        // Progress text appears on stderr only with --progress; "3/3" is the three records of the
        // catalogue.
        const bool progressAsked = c.args.back() == "--progress";
        EXPECT_EQ(run.err.find("Prehľadané médiá: 3/3") != std::string::npos, progressAsked) << run.err;
    }
}

TEST_F(SearchCommandTest, UsageErrorsExitTwoAndFailedRunsOne) {
    const std::string dir = m_dir.Path().string();
    // Each entry is a misuse: no criterion, two criteria, an option from another page, a missing
    // value, an unknown option, no folder, or two folders.
    const std::vector<std::vector<std::string>> usage = {
        {dir},
        {dir, "--name", "a", "--file", "b"},
        {dir, "--music", "--case"},
        {dir, "--file", "a", "--ext", ".wav"},
        {dir, "--name"},
        {dir, "--name", "a", "--frob"},
        {"--name", "a"},
        {dir, dir, "--name", "a"},
    };
    for (const auto& args : usage) {
        const RunResult run = Run(args);
        EXPECT_EQ(run.code, 2) << args.back();
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: mavora-cli search DIR"), std::string::npos) << run.err;
    }
    // 31.2.2004 is not a date, so the run fails with exit code 1 and the error number that matches
    // the fulltext option.
    for (bool fulltext : {false, true}) {
        std::vector<std::string> args = {dir, "--inserted", "31.2.2004"};
        if (fulltext) args.push_back("--fulltext");
        const RunResult run = Run(args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(fulltext ? "Chyba č. 25: Chyba pri vyhľadávaní prvku (s fulltextom)!"
                                        : "Chyba č. 10: Chyba pri vyhľadávaní prvku (bez fulltextu)!"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("31.2.2004"), std::string::npos) << run.err;
    }
    // A folder with no catalogue exits with code 1 and names main.dbf.
    const RunResult missing = Run({(m_scratch / "none").string(), "--name", "a"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("main.dbf"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace mavora::testing
