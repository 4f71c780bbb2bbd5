/*
 * Runs the catalogue search as plain nested loops, one test at a time, so the engine's report,
 * outcome and progress trace can be checked against it. ReferenceSearch builds the search text
 * from the request's page and writes the report heading. It then walks the query record by record
 * and hands each text to Run::Test: the single text, or every entry of the variation list. Run
 * holds the query, request, progress and report by reference, counts listings in found, and caches
 * the record's columns and memo lines in Cache; the walk clears Cache before each record. The
 * footing follows the walk, and any exception becomes error 25 with fulltext or 10 without.
 */
#include "ReferenceSearch.h"

#include <optional>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "search/SearchText.h"
#include "search/Variations.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora::testing::search_core {
namespace {

// Turns a UTF-8 literal into CP1250 bytes, so report text is built in the same encoding as the
// catalogue's columns.
std::string Cp(std::u8string_view utf8) { return Utf8ToCp1250(std::string(utf8.begin(), utf8.end())); }

// An empty needle never matches, although std::string::find finds "" at 0. So Contains("ABC", "")
// is false, and an empty search text or an empty own extension hits nothing through this test.
bool Contains(const std::string& v, const std::string& x) { return !x.empty() && v.find(x) != std::string::npos; }

struct Run {
    ResultSet& q;
    const SearchRequest& r;
    Progress& p;
    SearchReport& report;
    bool fulltext;
    // Raised once per Found call: once per listed file line, and once per record headed on a date
    // or count hit. Several matching variation entries count the same record several times.
    int found = 0;
    // Replaced before the walk by the year of the clock's start date, and handed to ParseShortDate
    // for every date read.
    int year = 2000;
    // The record's values, read once per record: reading does not depend on
    // the entry being tried, and reading per entry would make these loops
    // too slow even for tests.
    struct Cache {
        // An empty optional means the column has not been read for this record yet, which is
        // distinct from a column that was read and held "".
        std::optional<std::string> name, note, count, date, recordLine;
        std::optional<std::vector<std::string>> lines, upperLines;
    } cache;

    // Reads the column on first use for the current record and returns the cached string. The
    // reference stays valid until the walk clears the cache for the next record.
    const std::string& Get(std::optional<std::string>& slot, const char* column) {
        if (!slot) slot = q.GetText(column);
        return *slot;
    }

    std::string RecordLine() {
        if (!cache.recordLine) cache.recordLine = ReadRecordLine();
        return *cache.recordLine;
    }

    // Builds the line that heads a record in the report, for example "Poradie: 2, Názov:
    // Železnica, …", reading the five columns straight from the query.
    std::string ReadRecordLine() {
        return "Poradie: " + q.GetText(kPORADIE) + Cp(u8", Názov: ") + q.GetText(kNAZOV_CD) +
               ", Obsahuje MPx/WMA: " + q.GetText(kCONT_MP3) + Cp(u8", Počet súborov: ") + q.GetText(kSUBOROV_CD) +
               Cp(u8", Poznámka: ") + q.GetText(kPOZNAMKA);
    }

    // Every term from SplitTerms must occur in v, and an empty term can never occur, because
    // Contains rejects it. If SplitTerms yields no terms at all, the loop does not run and the
    // result is true.
    bool AllTerms(const std::string& v, const std::string& t) {
        for (const std::string& term : SplitTerms(t))
            if (!Contains(v, term)) return false;
        return true;
    }

    // Reports one found item with no searched record, so TracingProgress logs the step {0, 1,
    // current}.
    void Found() {
        ++found;
        p.StepProgress(0, 1);
    }

    // An unparsable date throws Failure with the text in its message; the walk's catch turns it
    // into error 10 or 25.
    dbase::DbfDate ReadDate(std::string text) {
        auto date = ParseShortDate(text, year);
        if (!date) throw Failure("not a date: " + text);
        return *date;
    }

    // Tests one search text against the current record. TabbedNotebook1 selects the page: 0
    // searches name or note, 1 music files, and 2 file lines, date or count. Any other value
    // leaves the record untested.
    void Test(const std::string& t) {
        if (r.TabbedNotebook1 == 0) {
            // RadioButton1 selects the name column; otherwise the note is searched.
            std::string v = r.RadioButton1 ? Get(cache.name, kNAZOV_CD) : Get(cache.note, kPOZNAMKA);
            // Unless case is kept (CheckBox1), the value is upper-cased here, just as the search
            // text was in ReferenceSearch.
            if (!r.CheckBox1) v = Cp1250UpperText(v);
            bool match;
            // CheckBox2 asks for the whole value to equal t; otherwise t only has to occur inside
            // it.
            const bool byText = r.CheckBox2 ? v == t : Contains(v, t);
            // Without fulltext only byText counts. Fulltext with variations accepts either test.
            // Fulltext alone uses AllTerms only, so the whole-value option has no effect there.
            if (!fulltext)
                match = byText;
            else if (r.CheckBox6)
                match = AllTerms(v, t) || byText;
            else
                match = AllTerms(v, t);
            if (match) {
                Found();
                report.Add(RecordLine());
            }
            return;
        }
        // Page 1 and page 2 read the memo's file lines; every other page value ends here.
        if (r.TabbedNotebook1 != 1 && r.TabbedNotebook1 != 2) return;
        // The memo is read once per record. upperLines stays aligned index by index with lines, so
        // each line is upper-cased only once for all variation entries.
        if (!cache.lines) {
            cache.lines = q.GetMemoLines(kSUBORY);
            cache.upperLines.emplace();
            for (const std::string& l : *cache.lines) cache.upperLines->push_back(Cp1250UpperText(l));
        }
        const std::vector<std::string>& lines = *cache.lines;
        // Ensures the blank line and the record line are written once per call. Each variation
        // entry gets its own call, so a record can appear once per matching entry.
        bool headed = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            const std::string& u = (*cache.upperLines)[i];
            bool listFile = false;
            if (r.TabbedNotebook1 == 1) {
                const std::string ext5 = Cp1250UpperText(r.Edit5);
                // Each extension is looked for anywhere in the upper-cased line, not only at its
                // end. An empty Edit5 never matches, even with CheckBox9 set.
                const bool ext = (Contains(u, ".MP3") && r.CheckBox3) || (Contains(u, ".WMA") && r.CheckBox4) ||
                                 (Contains(u, ".MP4") && r.CheckBox8) || (Contains(u, ext5) && r.CheckBox9);
                // textHit only matters when CheckBox5 asks for text. The fulltext terms widen it,
                // but the next condition ignores textHit whenever CheckBox5 is off.
                bool textHit = Contains(u, t) && r.CheckBox5;
                if (fulltext) textHit = textHit || AllTerms(u, t);
                if (!(ext && (!r.CheckBox5 || textHit))) continue;
                // The music page counts nothing for the record heading; only listed lines reach
                // Found.
                if (!headed) {
                    report.Add("");
                    report.Add(RecordLine());
                    headed = true;
                }
                listFile = true;
            } else {
                // RadioButton5 searches the file line itself. Otherwise the date (RadioButton3) or
                // the count (RadioButton4) of the record is tested once for every file line, so a
                // record without file lines is never tested.
                bool nameHit = false, dateHit = false, countHit = false;
                if (r.RadioButton5) {
                    nameHit = Contains(u, t) || (fulltext && AllTerms(u, t));
                } else {
                    if (r.RadioButton3) {
                        std::string stored = Get(cache.date, kIN_DATE_1);
                        // An empty insertion date counts as 1.1.1900, so searching for 1.1.1900
                        // finds records that have no date. Both dates are parsed for each file
                        // line, which means a bad Edit2 throws at the first file line of the walk.
                        if (stored.empty()) stored = "1.1.1900";
                        dateHit = ReadDate(stored) == ReadDate(r.Edit2);
                    }
                    if (r.RadioButton4) {
                        const std::string count = Get(cache.count, kSUBOROV_CD);
                        // Fulltext with variations compares the count exactly. Otherwise, after
                        // folding case, containment is enough: "5" hits a count of 15.
                        countHit = fulltext && r.CheckBox6 ? count == r.Edit3
                                                           : Contains(Cp1250UpperText(count), Cp1250UpperText(r.Edit3));
                    }
                }
                // A date or count hit writes the record heading and counts the record once. A name
                // hit writes the heading but counts only its listed lines, and date or count hits
                // list no lines, because listFile stays false.
                if ((dateHit || countHit || nameHit) && !headed) {
                    if (!nameHit) Found();
                    report.Add("");
                    report.Add(RecordLine());
                    headed = true;
                }
                listFile = nameHit;
            }
            if (listFile) {
                // The first comma-separated item is the path. For example,
                // "\Hudba\a.mp3,A---,1.1.2004,2" is reported as "  \Hudba\a.mp3", and each listed
                // line counts one found item.
                const std::vector<std::string> items = SplitCommaText(l);
                if (!items.empty()) {
                    report.Add("  " + items[0]);
                    Found();
                }
            }
        }
    }
};

}  // namespace

SearchOutcome ReferenceSearch(ResultSet& query, const SearchRequest& request, Progress& progress,
                              const ReportClock& clock, SearchReport& report) {
    const bool fulltext = request.CheckBox7;
    report.Clear();
    SearchOutcome outcome;
    // A refused begin returns error 1 with the report left empty and no EndProgress call.
    if (!progress.BeginProgress(query.RecordCount(), true, true)) {
        outcome.errorNumber = 1;
        return outcome;
    }
    Run run{query, request, progress, report, fulltext, 0, 2000, {}};
    try {
        query.First();
        std::string t;
        // Page 0 uses the name or the note and upper-cases it unless case is kept. Pages 1 and 2
        // always upper-case their text, and any other page leaves t empty.
        if (request.TabbedNotebook1 == 0) {
            std::string name = request.LabeledEdit1, note = request.LabeledEdit2;
            if (!request.CheckBox1) {
                name = Cp1250UpperText(name);
                note = Cp1250UpperText(note);
            }
            t = request.RadioButton1 ? name : note;
        } else if (request.TabbedNotebook1 == 1) {
            t = Cp1250UpperText(request.Edit1);
        } else if (request.TabbedNotebook1 == 2) {
            t = Cp1250UpperText(request.Edit4);
        }
        // Without fulltext, blanks in the text become underscores, so "moje mp3" is searched as
        // "MOJE_MP3".
        if (!fulltext) t = SpacesToUnderscores(t);
        std::vector<std::string> list;
        // The variation list is built once, from the final t, and inside the try block, so a word
        // whose list cannot be built fails as error 10 or 25 before any record is read.
        if (request.CheckBox6) {
            list = MakeVariations(t).ToVector();
            progress.ShowVariationProgress(int(list.size()), 0, 0, true);
        }
        // The clock is called exactly twice, at the start and at the end, and the start date also
        // supplies the year for every date parsed during the walk.
        const ReportTime start = clock();
        run.year = ParseShortDate(start.date, 2000)->year;
        // The heading has seven lines, plus one for variations and one for fulltext. An empty
        // catalogue therefore gives 7 heading lines and 4 footing lines, 11 in all.
        report.Add("Mavora");
        report.Add(std::string(42, '-'));
        report.Add("");
        report.Add(Cp(u8"Vyhľadávanie začaté: ") + start.date + ", " + start.time + ".");
        report.Add(Cp(u8"Hľadá sa výraz: ") + t + ".");
        if (request.CheckBox6)
            report.Add(Cp(u8"Vyhľadávanie so zapnutými variáciami diakritiky. Počet vygenerovaných variácií: ") +
                       std::to_string(list.size()) + ".");
        if (fulltext) report.Add(Cp(u8"Vyhľadávanie so zapnutým Fulltextom."));
        report.Add(Cp(u8"Nájdené záznamy: "));
        report.Add("");
        while (!query.Eof()) {
            // The cache is cleared per record, so every variation entry tests the same values and
            // reads them only once.
            run.cache = {};
            if (request.CheckBox6) {
                for (size_t i = 0; i < list.size(); ++i) {
                    // The current index is shown before each test, so each found step the test
                    // records carries that index.
                    progress.ShowVariationProgress(int(list.size()), 0, int(i), true);
                    run.Test(list[i]);
                }
            } else {
                run.Test(t);
            }
            query.Next();
            // Each record steps the searched count only after all its entries were tested.
            progress.StepProgress(1, 0);
            ++outcome.searched;
            // The last record ends the walk before the stop check, so a stop requested at that
            // point does not set stopped. A stop requested after three of five records leaves
            // searched at 3.
            if (query.Eof()) break;
            if (progress.StopRequested()) {
                outcome.stopped = true;
                break;
            }
        }
        // The footing is written after a stop as well as after a full walk.
        const ReportTime end = clock();
        report.Add("");
        report.Add("---");
        report.Add(Cp(u8"Počet nájdených záznamov: ") + std::to_string(run.found));
        report.Add(Cp(u8"Koniec vyhľadávania: ") + end.date + ", " + end.time + ".");
        outcome.found = run.found;
    } catch (const std::exception& e) {
        outcome.errorNumber = fulltext ? 25 : 10;
        outcome.failure = e.what();
        outcome.found = run.found;
    }
    // Reached after both success and failure, so EndProgress is called once for every begun run.
    progress.EndProgress();
    return outcome;
}

}  // namespace mavora::testing::search_core
