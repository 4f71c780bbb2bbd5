// Catalogues written by other dBASE tools (python3-dbf: dBASE III+; Perl
// XBase: dBASE IV with several memo block sizes) search exactly as the same
// discs in a catalogue of our own. A missing tool fails the test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "ReferenceSearch.h"
#include "SlovakDiscs.h"
#include "catalogue/FileListLine.h"
#include "search/SearchRequest.h"

namespace mavora::testing {
namespace {

using namespace search_core;

// The scripts are found through the MAVORA_SOURCE_DIR compile definition.
const std::string kScripts = std::string(MAVORA_SOURCE_DIR) + "/tests/search/";

// Each byte becomes two lowercase hex digits, high nibble first; for example 0xE1 gives "e1". This
// sends cp1250 text and memo line breaks through the pipe as plain ASCII.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Single-quotes a shell word and turns each ' into '\''; for example it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Writes the discs with a foreign tool; false (and a test failure) when it fails.
bool WriteForeign(const std::string& command, const std::vector<Disc>& discs, const TempDir& scratch) {
    // Writes one tab-separated line per disc: a number from 1, the hex name, T or F for mp3, the
    // file count, the hex memo, the hex note, and the date as YYYYMMDD. For example 2004,3,5 gives
    // 20040305; an empty date leaves the last field blank.
    const auto input = scratch / "discs.txt";
    std::string lines;
    int number = 0;
    for (const Disc& d : discs) {
        char date[16] = "";
        if (!d.inserted.IsEmpty()) std::snprintf(date, sizeof date, "%04d%02d%02d", d.inserted.year, d.inserted.month, d.inserted.day);
        lines += std::to_string(++number) + "\t" + Hex(d.name) + "\t" + (d.mp3 ? "T" : "F") + "\t" +
                 std::to_string(d.files.size()) + "\t" + Hex(JoinMemoLines(d.files)) + "\t" + Hex(d.note) + "\t" +
                 date + "\n";
    }
    WriteBytes(input, lines);
    // The discs file is the tool's stdin, and its stderr goes to a file that is quoted in the
    // failure message.
    const int status = std::system((command + " < " + Quote(input.string()) + " 2>" + Quote((scratch / "err").string())).c_str());
    // system() returns a wait status; a non-zero exit, or ending by a signal, counts as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << command << " failed: " << ReadBytes(scratch / "err");
        return false;
    }
    return true;
}

// The requests are built one from another; r = {} resets every field to its default. The second
// request keeps the page and LabeledEdit1 of the first but switches to RadioButton2.
std::vector<SearchRequest> Requests() {
    std::vector<SearchRequest> out;
    SearchRequest r;
    r.TabbedNotebook1 = 0;
    r.LabeledEdit1 = "zlat";
    r.CheckBox6 = true;
    out.push_back(r);
    r.RadioButton1 = false;
    r.RadioButton2 = true;
    r.LabeledEdit2 = Cp(u8"+vlakom +žilina");
    r.CheckBox6 = false;
    r.CheckBox7 = true;
    out.push_back(r);
    r = {};
    r.TabbedNotebook1 = 1;
    r.CheckBox5 = true;
    r.Edit1 = "zlato";
    r.CheckBox6 = true;
    out.push_back(r);
    r = {};
    out.push_back(r);  // page 2 by file name, empty text: nothing
    r.Edit4 = "luc";
    r.CheckBox6 = true;
    out.push_back(r);
    r = {};
    r.Edit4 = "+foto jpg";
    r.CheckBox7 = true;
    out.push_back(r);
    r = {};
    r.RadioButton5 = false;
    r.RadioButton3 = true;
    r.Edit2 = "1.1.1900";
    out.push_back(r);
    r.Edit2 = "1.3.2004";
    out.push_back(r);
    r.RadioButton3 = false;
    r.RadioButton4 = true;
    r.Edit3 = "5";
    out.push_back(r);
    return out;
}

std::vector<std::string> Report(ResultSet& query, const SearchRequest& request) {
    SearchReport report;
    TracingProgress progress;
    // A fixed clock keeps the time lines equal between the two catalogues.
    const SearchOutcome o = RunSearch(query, request, progress, [] { return ReportTime{"1.1.2026", "0:00:00"}; }, report);
    EXPECT_EQ(o.errorNumber, 0) << o.failure;
    return report.Lines();
}

TEST(SearchInteropTest, ForeignCataloguesSearchLikeOurOwn) {
    const std::vector<Disc> discs = SlovakDiscs();
    TempDir ours;
    MakeCatalogue(ours.Path(), discs);
    ResultSet own;
    OpenCatalogue(own, ours.Path());

    const std::vector<std::pair<std::string, std::string>> tools = {
        {"python3-dbf", "/usr/bin/python3 " + Quote(kScripts + "foreign_catalogue.py")},
        {"XBase 512", "perl " + Quote(kScripts + "foreign_catalogue.pl")},
        {"XBase 64", "perl " + Quote(kScripts + "foreign_catalogue.pl")},
        {"XBase 1024", "perl " + Quote(kScripts + "foreign_catalogue.pl")},
    };
    for (const auto& [label, tool] : tools) {
        SCOPED_TRACE(label);
        TempDir theirs, scratch;
        std::string command = tool + " " + Quote(theirs.Path().string());
        // substr(6) takes the memo block size from the label ("XBase 512" gives "512") and passes
        // it to the Perl script.
        if (label.starts_with("XBase")) command += " " + label.substr(6);
        ASSERT_TRUE(WriteForeign(command, discs, scratch));
        ResultSet foreign;
        OpenCatalogue(foreign, theirs.Path());
        // The record count is checked first, so a short catalogue is reported as such instead of
        // as nine unequal reports.
        ASSERT_EQ(foreign.RecordCount(), int(discs.size()));
        int found = 0;
        for (const SearchRequest& request : Requests()) {
            const std::vector<std::string> expected = Report(own, request);
            EXPECT_EQ(Report(foreign, request), expected);
            // A report longer than 12 lines counts as having found something; at least 6 of the 9
            // requests must.
            found += expected.size() > 12 ? 1 : 0;
        }
        EXPECT_GT(found, 5);  // the requests find something
    }
}

}  // namespace
}  // namespace mavora::testing
