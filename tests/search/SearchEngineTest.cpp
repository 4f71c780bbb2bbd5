// The engine against the loops of its definition (ReferenceSearch) on small
// catalogues with Slovak names, and the report's exact form.
#include <gtest/gtest.h>

#include <random>

#include "../catalogue/CatalogueFixture.h"
#include "ReferenceSearch.h"
#include "SlovakDiscs.h"
#include "search/SearchRequest.h"
#include "shared/Cp1250.h"

namespace mavora::testing {
namespace {

using namespace search_core;


std::vector<std::string> Utf8Lines(const SearchReport& report) {
    std::vector<std::string> out;
    // Report lines are CP1250, and the expected lines in the tests are UTF-8.
    for (size_t i = 0; i < report.LineCount(); ++i) out.push_back(Cp1250ToUtf8(report.Line(i)));
    return out;
}

ReportClock FixedClock() {
    // The counter is shared by every copy of the clock: the first call gives 9:05:07 and every
    // later call 9:05:08. Each run gets a fresh clock, so both runs print the same times.
    auto calls = std::make_shared<int>(0);
    return [calls] { return ReportTime{"5.3.2004", ++*calls == 1 ? "9:05:07" : "9:05:08"}; };
}

class SearchEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeCatalogue(m_dir.Path(), SlovakDiscs());
        OpenCatalogue(m_query, m_dir.Path());
    }

    // Runs the engine and the reference on the same request; both reports,
    // outcomes and progress traces must agree. Returns the engine's report.
    std::vector<std::string> Compare(const SearchRequest& request, int stopAfter = -1) {
        SearchReport engine, reference;
        TracingProgress engineProgress, referenceProgress;
        // Both runs get the same stop limit, so a stopped walk must end on the same record in
        // each.
        engineProgress.stopAfterRecords = referenceProgress.stopAfterRecords = stopAfter;
        const SearchOutcome e = RunSearch(m_query, request, engineProgress, FixedClock(), engine);
        const SearchOutcome r = ReferenceSearch(m_query, request, referenceProgress, FixedClock(), reference);
        EXPECT_EQ(Utf8Lines(engine), Utf8Lines(reference));
        EXPECT_EQ(e.errorNumber, r.errorNumber) << e.failure << " / " << r.failure;
        EXPECT_EQ(e.found, r.found);
        EXPECT_EQ(e.searched, r.searched);
        EXPECT_EQ(e.stopped, r.stopped);
        EXPECT_EQ(engineProgress.searched, referenceProgress.searched);
        EXPECT_EQ(engineProgress.found, referenceProgress.found);
        // Steps hold the searched and found deltas and the variation index shown at each step, so
        // the order of the progress calls has to match as well.
        EXPECT_TRUE(engineProgress.steps == referenceProgress.steps) << "progress steps differ";
        EXPECT_EQ(engineProgress.variationCount, referenceProgress.variationCount);
        EXPECT_EQ(engineProgress.ends, 1);
        // The found count shown as progress must match the outcome only on a successful run.
        if (e.errorNumber == 0) {
            EXPECT_EQ(engineProgress.found, e.found);
        }
        return Utf8Lines(engine);
    }

    TempDir m_dir;
    ResultSet m_query;
};

// byName sets both radio buttons, so exactly one of the name and note fields is searched.
SearchRequest Page0(std::u8string_view name, std::u8string_view note = u8"", bool byName = true) {
    SearchRequest r;
    r.TabbedNotebook1 = 0;
    r.LabeledEdit1 = Cp(name);
    r.LabeledEdit2 = Cp(note);
    r.RadioButton1 = byName;
    r.RadioButton2 = !byName;
    return r;
}

SearchRequest Page1() {
    SearchRequest r;
    r.TabbedNotebook1 = 1;
    return r;
}

SearchRequest Page2File(std::u8string_view text) {
    SearchRequest r;
    r.TabbedNotebook1 = 2;
    r.Edit4 = Cp(text);
    return r;
}

TEST_F(SearchEngineTest, ReportOfAFileNameSearchLineByLine) {
    const std::vector<std::string> report = Compare(Page2File(u8"železnica"));
    const std::vector<std::string> expected = {
        "Mavora",
        "------------------------------------------",
        "",
        "Vyhľadávanie začaté: 5.3.2004, 9:05:07.",
        "Hľadá sa výraz: ŽELEZNICA.",
        "Nájdené záznamy: ",
        "",
        "",
        "Poradie: 2, Názov: Železnica, Obsahuje MPx/WMA: True, Počet súborov: 6, Poznámka: cesta vlakom, Žilina",
        "  \\Foto\\Železnica_Žilina.jpg",
        "  \\Foto\\želeZnica_a_zeleznica.mp3",
        "",
        "---",
        "Počet nájdených záznamov: 2",
        "Koniec vyhľadávania: 5.3.2004, 9:05:08.",
    };
    EXPECT_EQ(report, expected);
}

TEST_F(SearchEngineTest, ReportWithVariationsListsARecordOncePerMatchingEntry) {
    SearchRequest request = Page2File(u8"zeleznica");
    request.CheckBox6 = true;
    const std::vector<std::string> report = Compare(request);
    // The variations line takes index 5, right after the search text line, and pushes "Nájdené
    // záznamy: " down one place.
    EXPECT_EQ(report[5], "Vyhľadávanie so zapnutými variáciami diakritiky. Počet vygenerovaných variácií: 150056.");
    // The plain spelling is one entry (the last); ŽELEZNICA occurs under
    // several entries of the list, and each listing counts.
    const std::string& count = report[report.size() - 2];
    EXPECT_EQ(count.rfind("Počet nájdených záznamov: ", 0), 0u);
    EXPECT_GT(std::stoi(count.substr(std::string("Počet nájdených záznamov: ").size())), 3);
}

TEST_F(SearchEngineTest, EveryPageAndOptionAgreesWithTheDefinition) {
    std::vector<std::pair<std::string, SearchRequest>> cases;
    auto add = [&](std::string label, SearchRequest r) { cases.emplace_back(std::move(label), std::move(r)); };

    add("name contains", Page0(u8"moje"));
    // Without fulltext the blank becomes an underscore before the whole-value comparison.
    add("name whole, blank made _", [] { auto r = Page0(u8"moje mp3"); r.CheckBox2 = true; return r; }());
    add("name whole, part only", [] { auto r = Page0(u8"moje"); r.CheckBox2 = true; return r; }());
    add("name keeps case", [] { auto r = Page0(u8"Žel"); r.CheckBox1 = true; return r; }());
    add("name keeps case, miss", [] { auto r = Page0(u8"žel"); r.CheckBox1 = true; return r; }());
    add("note with blank never matches", Page0(u8"", u8"cesta vlakom", false));
    add("note one word", Page0(u8"", u8"vlakom", false));
    add("name with blank stored with blank", Page0(u8"lúč svetla"));
    add("empty name", Page0(u8""));
    add("name variations", [] { auto r = Page0(u8"zlate"); r.CheckBox6 = true; return r; }());
    add("name variations whole", [] { auto r = Page0(u8"prazdny"); r.CheckBox6 = r.CheckBox2 = true; return r; }());
    add("name variations keep case", [] { auto r = Page0(u8"Luc"); r.CheckBox6 = r.CheckBox1 = true; return r; }());
    add("fulltext note terms", [] { auto r = Page0(u8"", u8"+vlakom +žilina", false); r.CheckBox7 = true; return r; }());
    add("fulltext note joined plus", [] { auto r = Page0(u8"", u8"vlakom+žilina", false); r.CheckBox7 = true; return r; }());
    add("fulltext quoted item with comma", [] { auto r = Page0(u8"", u8"\"lakom, Ži\"", false); r.CheckBox7 = true; return r; }());
    add("fulltext empty term", [] { auto r = Page0(u8"", u8"zlato,,", false); r.CheckBox7 = true; return r; }());
    // RadioButton1 selects the name, so the empty LabeledEdit1 is searched and the note "x" is
    // never read.
    add("fulltext empty text", [] { auto r = Page0(u8"", u8"x", false); r.RadioButton1 = true; r.RadioButton2 = false; r.CheckBox7 = true; return r; }());
    add("fulltext variations name", [] { auto r = Page0(u8"luc"); r.CheckBox7 = r.CheckBox6 = true; return r; }());
    add("fulltext variations whole", [] { auto r = Page0(u8"železnica"); r.CheckBox7 = r.CheckBox6 = r.CheckBox2 = true; return r; }());
    // With fulltext and no variations only the terms are tested, so the whole-value option has no
    // effect.
    add("fulltext whole without variations", [] { auto r = Page0(u8"moje_mp3 x"); r.CheckBox7 = r.CheckBox2 = true; return r; }());

    add("music default", Page1());
    add("music none but text", [] { auto r = Page1(); r.CheckBox3 = r.CheckBox4 = r.CheckBox8 = r.CheckBox9 = false; r.CheckBox5 = true; r.Edit1 = "a"; return r; }());
    add("music wav", [] { auto r = Page1(); r.CheckBox3 = r.CheckBox4 = r.CheckBox8 = false; return r; }());
    // An empty own extension never matches, so with every other extension off no line is listed.
    add("music own ext empty", [] { auto r = Page1(); r.CheckBox3 = r.CheckBox4 = r.CheckBox8 = false; r.Edit5 = ""; return r; }());
    add("music own ext txt", [] { auto r = Page1(); r.Edit5 = ".txt"; r.CheckBox3 = false; return r; }());
    add("music with text", [] { auto r = Page1(); r.CheckBox5 = true; r.Edit1 = Cp(u8"pesnička"); return r; }());
    add("music with date text", [] { auto r = Page1(); r.CheckBox5 = true; r.Edit1 = "1.1.2004"; return r; }());
    add("music with empty text", [] { auto r = Page1(); r.CheckBox5 = true; return r; }());
    // Edit1 is ignored while CheckBox5 is off.
    add("music text unchecked", [] { auto r = Page1(); r.Edit1 = "zzz"; return r; }());
    add("music variations", [] { auto r = Page1(); r.CheckBox6 = true; r.Edit1 = "ab"; return r; }());
    add("music variations text", [] { auto r = Page1(); r.CheckBox6 = r.CheckBox5 = true; r.Edit1 = "luc"; return r; }());
    add("music fulltext terms", [] { auto r = Page1(); r.CheckBox7 = r.CheckBox5 = true; r.Edit1 = "+hudba pes"; return r; }());
    add("music fulltext empty", [] { auto r = Page1(); r.CheckBox7 = r.CheckBox5 = true; return r; }());
    add("music fulltext variations", [] { auto r = Page1(); r.CheckBox7 = r.CheckBox5 = r.CheckBox6 = true; r.Edit1 = "zlato wma"; return r; }());

    add("file", Page2File(u8"zlat"));
    add("file with blank made _", Page2File(u8"luč 12"));
    add("file date text", Page2File(u8"5.3.2003"));
    add("file quoted path", Page2File(u8"x@y"));
    add("file empty", Page2File(u8""));
    add("file variations", [] { auto r = Page2File(u8"zlato"); r.CheckBox6 = true; return r; }());
    add("file variations accented input", [] { auto r = Page2File(u8"lúč"); r.CheckBox6 = true; return r; }());
    add("file fulltext terms", [] { auto r = Page2File(u8"+foto +jpg"); r.CheckBox7 = true; return r; }());
    add("file fulltext quoted blank", [] { auto r = Page2File(u8"\"luč 12\""); r.CheckBox7 = true; return r; }());
    // An empty text never matches through Contains; with fulltext, the label expects every file
    // line to be listed.
    add("file fulltext empty lists every line", [] { auto r = Page2File(u8""); r.CheckBox7 = true; return r; }());
    add("file fulltext variations, more combinations than spellings",
        [] { auto r = Page2File(u8"a a a a"); r.CheckBox7 = r.CheckBox6 = true; return r; }());
        add("file fulltext variations terms", [] { auto r = Page2File(u8"zlato +wav"); r.CheckBox7 = r.CheckBox6 = true; return r; }());

    // A page-2 request testing the date or the count instead of file names.
    auto special = [](bool date, std::string text) {
        SearchRequest r;
        r.TabbedNotebook1 = 2;
        r.RadioButton5 = false;
        (date ? r.RadioButton3 : r.RadioButton4) = true;
        (date ? r.Edit2 : r.Edit3) = text;
        return r;
    };
    add("date", special(true, "1.3.2004"));
    // Leading zeros and blanks must parse to the same date as 1.3.2004.
    add("date with zeros and blanks", special(true, " 01. 03. 2004 "));
    add("date two-digit year", special(true, "31.12.99"));
    // Matches records whose insertion date is empty, which counts as 1.1.1900.
    add("date empty field", special(true, "1.1.1900"));
    add("count contained", special(false, "5"));
    // The count page still builds variations from Edit4, so the count is retested once per entry
    // of the list built from "ab".
    add("count variations", [&] { auto r = special(false, "5"); r.CheckBox6 = true; r.Edit4 = "ab"; return r; }());
    // Fulltext with variations makes the count test exact equality instead of containment.
    add("count fulltext variations equal", [&] { auto r = special(false, "5"); r.CheckBox6 = r.CheckBox7 = true; return r; }());
    add("count fulltext", [&] { auto r = special(false, "5"); r.CheckBox7 = true; return r; }());
    add("date variations", [&] { auto r = special(true, "1.3.2004"); r.CheckBox6 = true; r.Edit4 = "Ú"; return r; }());

    for (const auto& [label, request] : cases) {
        SCOPED_TRACE(label);
        Compare(request);
    }
}

TEST_F(SearchEngineTest, StopEndsTheWalkAfterTheCurrentRecordAndKeepsTheFooting) {
    const std::vector<std::string> report = Compare(Page2File(u8"a"), 3);
    // The footing must survive a stop: "---" is third from the end, before the count and time
    // lines.
    ASSERT_GE(report.size(), 4u);
    EXPECT_EQ(report[report.size() - 3], "---");
    SearchReport engine;
    TracingProgress progress;
    progress.stopAfterRecords = 3;
    const SearchOutcome outcome = RunSearch(m_query, Page2File(u8"a"), progress, FixedClock(), engine);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.searched, 3);
    // BeginProgress receives the record count, five for these discs, even though only three
    // records are searched.
    EXPECT_EQ(progress.beginMaximum, 5);
}

TEST_F(SearchEngineTest, FailuresAreToldApartAndTheProgressIsEndedAfterARunFailure) {
    SearchReport report;
    {
        TracingProgress progress;
        progress.refuseBegin = true;
        // A refused begin gives error 1, an untouched report and no EndProgress.
        const SearchOutcome o = RunSearch(m_query, Page2File(u8"a"), progress, FixedClock(), report);
        EXPECT_EQ(o.errorNumber, 1);
        EXPECT_EQ(report.LineCount(), 0u);
        EXPECT_EQ(progress.ends, 0);
    }
    SearchRequest badDate;
    badDate.RadioButton5 = false;
    badDate.RadioButton3 = true;
    // February has no 31st, so the first file line the walk reaches throws.
    badDate.Edit2 = "31.2.2004";
    for (bool fulltext : {false, true}) {
        badDate.CheckBox7 = fulltext;
        TracingProgress progress;
        const SearchOutcome o = RunSearch(m_query, badDate, progress, FixedClock(), report);
        EXPECT_EQ(o.errorNumber, fulltext ? 25 : 10);
        EXPECT_NE(o.failure.find("31.2.2004"), std::string::npos) << o.failure;
        EXPECT_EQ(progress.ends, 1);
        // The failing runs must also agree with the reference on error number, found count and
        // partial report.
        Compare(badDate);
    }
    // A word whose variation list would not fit: the run fails before the walk.
    SearchRequest longWord = Page2File(u8"zeleznicazeleznica");
    longWord.CheckBox6 = true;
    TracingProgress progress;
    const SearchOutcome o = RunSearch(m_query, longWord, progress, FixedClock(), report);
    EXPECT_EQ(o.errorNumber, 10);
    EXPECT_EQ(progress.searched, 0);
    EXPECT_EQ(progress.ends, 1);
}

TEST(SearchEngineEdges, EmptyCatalogueGivesHeadingAndFootingWithZero) {
    TempDir dir;
    MakeCatalogue(dir.Path(), {});
    ResultSet query;
    OpenCatalogue(query, dir.Path());
    SearchReport report;
    TracingProgress progress;
    SearchRequest request;
    request.RadioButton5 = false;
    request.RadioButton3 = true;
    request.Edit2 = "no date";  // never read: no record has file lines
    const SearchOutcome o = RunSearch(query, request, progress, FixedClock(), report);
    EXPECT_EQ(o.errorNumber, 0);
    const auto lines = Utf8Lines(report);
    // Seven heading lines plus four footing lines, with no record between them.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[4], "Hľadá sa výraz: .");
    EXPECT_EQ(lines[9], "Počet nájdených záznamov: 0");
    // With no records the walk never steps progress.
    EXPECT_TRUE(progress.steps.empty());
}

TEST(SearchEngineEdges, DateSearchFailsOnATableWithoutInsertionDateOnlyWhenARecordHasFiles) {
    TempDir dir;
    auto columns = CatalogueColumns();
    // Only the first six columns are kept, which leaves out IN_DATE_1.
    columns.resize(6);
    dbase::DbfTable::Create(dir / "main.dbf", columns);
    ResultSet query;
    OpenCatalogue(query, dir.Path());
    AddDisc(query, {"bez", "", {}, false, {}});
    SearchRequest request;
    request.RadioButton5 = false;
    request.RadioButton3 = true;
    request.Edit2 = "1.1.1900";
    SearchReport report;
    TracingProgress progress;
    // The only record has no file lines, so its date is never read and the run succeeds.
    EXPECT_EQ(RunSearch(query, request, progress, FixedClock(), report).errorNumber, 0);
    AddDisc(query, {"so", "", {"\\a,A---,1.1.2000,1"}, false, {}});
    // The new record has a file line, so the date column is read, and the missing column fails as
    // error 10.
    const SearchOutcome o = RunSearch(query, request, progress, FixedClock(), report);
    EXPECT_EQ(o.errorNumber, 10);
    EXPECT_NE(o.failure.find("IN_DATE_1"), std::string::npos) << o.failure;
}

}  // namespace
}  // namespace mavora::testing

namespace mavora::testing {
namespace {

using namespace search_core;

// Page 0 reads the record's fields only: with the memo file cut to its
// header the name search still runs, while a file-name search fails with its
// error number.
TEST(SearchEngineEdges, NameSearchNeverReadsTheMemoFile) {
    TempDir dir;
    MakeCatalogue(dir.Path(), SlovakDiscs());
    const std::string memo = ReadBytes(dir / "main.dbt");
    // Only the first 512 bytes of the memo file are kept, so any read of file lines fails.
    WriteBytes(dir / "main.dbt", memo.substr(0, 512));
    ResultSet query;
    OpenCatalogue(query, dir.Path());
    SearchReport report;
    TracingProgress progress;
    SearchRequest byName;
    byName.TabbedNotebook1 = 0;
    byName.LabeledEdit1 = "a";
    const SearchOutcome name = RunSearch(query, byName, progress, FixedClock(), report);
    EXPECT_EQ(name.errorNumber, 0) << name.failure;
    // Three disc names contain A once case is folded, and none of their memos is read.
    EXPECT_EQ(name.found, 3);
    SearchRequest byFile;
    byFile.Edit4 = "a";
    const SearchOutcome file = RunSearch(query, byFile, progress, FixedClock(), report);
    // A file-name search reads every record's memo and fails with error 10, naming main.dbt.
    EXPECT_EQ(file.errorNumber, 10);
    EXPECT_NE(file.failure.find("main.dbt"), std::string::npos) << file.failure;
}

}  // namespace
}  // namespace mavora::testing
