// The search walk: one pass over the rows of Query1, each record tested
// against the criterion of the dialog page that was active, the report
// written per entry of the spelling list.
//
// What the report holds is fixed by the per-entry loop the user knows (one
// listing per entry of the variation list, in list order, duplicates
// included, each counted); how it is found is not: a record's field or memo
// is read once and searched once for all entries (SpellingSet), and the
// listings are then written entry by entry.
#include <algorithm>
#include <memory>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "catalogue/MemoLines.h"
#include "catalogue/ResultSet.h"
#include "search/SearchRequest.h"
#include "search/SearchText.h"
#include "search/SpellingSet.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"
#include "shared/Progress.h"

namespace mavora {
namespace {

// A report beyond this would not fit in memory next to its window; the run
// fails as it would when memory runs out.
constexpr size_t kMaxReportBytes = size_t(1) << 30;

// Report texts are kept as CP1250 bytes, the encoding of the report buffer.
std::string Cp(std::u8string_view utf8) { return Utf8ToCp1250(std::string(utf8.begin(), utf8.end())); }

// The fixed texts of the report, converted once.
struct Texts {
    std::string title = "Mavora";
    std::string rule = std::string(42, '-');
    std::string started = Cp(u8"Vyhľadávanie začaté: ");
    std::string expression = Cp(u8"Hľadá sa výraz: ");
    std::string variations = Cp(u8"Vyhľadávanie so zapnutými variáciami diakritiky. Počet vygenerovaných variácií: ");
    std::string fulltext = Cp(u8"Vyhľadávanie so zapnutým Fulltextom.");
    std::string foundHeading = Cp(u8"Nájdené záznamy: ");
    std::string footRule = "---";
    std::string foundCount = Cp(u8"Počet nájdených záznamov: ");
    std::string ended = Cp(u8"Koniec vyhľadávania: ");
    std::string number = "Poradie: ";
    std::string name = Cp(u8", Názov: ");
    std::string music = ", Obsahuje MPx/WMA: ";
    std::string files = Cp(u8", Počet súborov: ");
    std::string note = Cp(u8", Poznámka: ");
};

// A function-local static, built on first use, so the conversions run once per program.
const Texts& T() {
    static const Texts texts;
    return texts;
}

std::string Upper(std::string_view text) { return Cp1250UpperText(text); }

// An empty needle never matches. A bare find would match it at offset 0.
bool Contains(std::string_view v, std::string_view x) { return !x.empty() && v.find(x) != std::string_view::npos; }

using LineSpan = MemoLineFinder::Span;

// The state of one run: it is built per search, Walk is called once, and Found is read after a
// failure.
class SearchRun {
public:
    SearchRun(ResultSet& query, const SearchRequest& request, Progress& progress, const ReportClock& clock,
              SearchReport& report, bool fulltext)
        : m_query(query), m_request(request), m_progress(progress), m_clock(clock), m_report(report),
          m_fulltext(fulltext), m_variations(request.CheckBox6) {}

    // Steps 3 to 8 of a run; throws on any failure.
    void Walk(SearchOutcome& outcome) {
        // The walk starts at the first row whatever record the user was on.
        m_query.First();
        const std::string t = PreparedText();
        // False only for page 0 with CheckBox1 set, the one case where PreparedText leaves the
        // text's case alone.
        const bool upperWindows = m_request.TabbedNotebook1 != 0 || !m_request.CheckBox1;
        m_spellings = std::make_unique<SpellingSet>(t, m_variations, upperWindows, m_fulltext);
        // Each record is listed once per entry, so this count multiplies the listings.
        m_entryCount = static_cast<int>(m_spellings->EntryCount());
        if (m_variations) m_progress.ShowVariationProgress(m_entryCount, 0, 0, true);
        PrepareExtensions();

        const ReportTime start = m_clock();
        // The year of the start date is the reference that ParseShortDate gets for Edit2. If the
        // start date cannot be parsed, the year is 2000.
        m_currentYear = ParseShortDate(start.date, 2000).value_or(dbase::DbfDate{2000, 1, 1}).year;
        Add(T().title);
        Add(T().rule);
        Add("");
        Add(T().started + start.date + ", " + start.time + ".");
        Add(T().expression + t + ".");
        if (m_variations) Add(T().variations + std::to_string(m_entryCount) + ".");
        if (m_fulltext) Add(T().fulltext);
        Add(T().foundHeading);
        Add("");

        while (!m_query.Eof()) {
            TestRecord();
            m_query.Next();
            // Before the step redraws the window, the last entry is shown, which is where the
            // per-entry loop would end for this record.
            ShowEntry(m_entryCount - 1);
            m_progress.StepProgress(1, 0);
            ++outcome.searched;
            // Checked before the stop request, so a stop at the last record leaves stopped false
            // with every record searched.
            if (m_query.Eof()) break;
            if (m_progress.StopRequested()) {
                outcome.stopped = true;
                break;
            }
        }

        // The footer is written also after a stop.
        const ReportTime end = m_clock();
        Add("");
        Add(T().footRule);
        Add(T().foundCount + std::to_string(m_found));
        Add(T().ended + end.date + ", " + end.time + ".");
        outcome.found = m_found;
    }

    int Found() const { return m_found; }

private:
    // Page 0 takes the name or the note (RadioButton1), upper-cased unless CheckBox1 is set. Pages
    // 1 and 2 always upper-case their field, and other pages give empty text. Without Fulltext the
    // result also goes through SpacesToUnderscores.
    std::string PreparedText() const {
        std::string t;
        switch (m_request.TabbedNotebook1) {
        case 0: {
            std::string name = m_request.LabeledEdit1;
            std::string note = m_request.LabeledEdit2;
            if (!m_request.CheckBox1) {
                name = Upper(name);
                note = Upper(note);
            }
            t = m_request.RadioButton1 ? name : note;
            break;
        }
        case 1:
            t = Upper(m_request.Edit1);
            break;
        case 2:
            t = Upper(m_request.Edit4);
            break;
        default:
            break;
        }
        return m_fulltext ? t : SpacesToUnderscores(t);
    }

    void Add(std::string_view line) {
        m_report.Add(line);
        // The size is checked after every line. The message reads 1024 MB, which is
        // kMaxReportBytes shifted right by 20.
        if (m_report.Text().size() > kMaxReportBytes)
            throw Failure("the search report has grown beyond " + std::to_string(kMaxReportBytes >> 20) + " MB");
    }

    // The progress window shows the entry being tried; it is redrawn only
    // while StepProgress lets messages through, so telling it before each
    // step shows what the user would see entry by entry.
    void ShowEntry(int entry) {
        if (m_variations) m_progress.ShowVariationProgress(m_entryCount, 0, entry, true);
    }

    // Each listing is counted on its own, so one record can add several to the total.
    void CountFound(int entry) {
        ++m_found;
        ShowEntry(entry);
        m_progress.StepProgress(0, 1);
    }

    // Built at most once per record and only when something is listed. TestRecord clears the cache
    // before each record.
    const std::string& RecordLine() {
        if (!m_recordLine.empty()) return m_recordLine;
        const Texts& x = T();
        m_recordLine = x.number + m_query.GetText(kPORADIE) + x.name + m_query.GetText(kNAZOV_CD) + x.music +
                       m_query.GetText(kCONT_MP3) + x.files + m_query.GetText(kSUBOROV_CD) + x.note +
                       m_query.GetText(kPOZNAMKA);
        return m_recordLine;
    }

    void TestRecord() {
        m_recordLine.clear();
        switch (m_request.TabbedNotebook1) {
        case 0:
            TestName();
            break;
        case 1:
        case 2:
            // Page 2 uses SpecialHit unless RadioButton5 is set. Page 1, and page 2 with
            // RadioButton5, search the file lines.
            if (m_request.TabbedNotebook1 == 2 && !m_request.RadioButton5)
                TestSpecial();
            else
                TestLines();
            break;
        default:
            break;
        }
    }

    // The distinct spellings of a set, as entries in list order.
    void EntriesInOrder(std::vector<uint32_t>& spellings, std::vector<std::pair<uint32_t, uint32_t>>& entries) {
        // The spellings are sorted and duplicates dropped. Each spelling's entries become (entry,
        // spelling) pairs, and sorting by entry gives list order. For example, {3,1,3} becomes
        // {1,3}; if 1 has entry 4 and 3 has entries 0 and 2, the result is (0,3),(2,3),(4,1). With
        // a single spelling, EntriesOf's order is kept unsorted.
        std::sort(spellings.begin(), spellings.end());
        spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
        entries.clear();
        for (uint32_t d : spellings)
            for (uint32_t e : m_spellings->EntriesOf(d)) entries.emplace_back(e, d);
        if (spellings.size() > 1) std::sort(entries.begin(), entries.end());
    }

    // Page 0: the name or the note.
    void TestName() {
        std::string v = m_query.GetText(m_request.RadioButton1 ? kNAZOV_CD : kPOZNAMKA);
        if (!m_request.CheckBox1) v = Upper(v);
        const SpellingSet& s = *m_spellings;
        m_matched.clear();
        // Plain search, or Fulltext with variations, tests the text itself. Then CheckBox2 asks
        // Equal for the whole value, and otherwise every contained spelling counts.
        const bool byText = !m_fulltext || m_variations;
        if (byText) {
            if (m_request.CheckBox2) {
                const int64_t d = s.Equal(v);
                if (d >= 0) m_matched.push_back(static_cast<uint32_t>(d));
            } else {
                s.ForEachContained(v, [&](size_t, uint32_t d) { m_matched.push_back(d); });
            }
        }
        if (m_fulltext) AddTermMatches(v, false, m_matched);
        if (m_matched.empty()) return;
        EntriesInOrder(m_matched, m_entries);
        // Each entry is counted and listed, so duplicate entries list the record again.
        for (const auto& [e, d] : m_entries) {
            CountFound(static_cast<int>(e));
            Add(RecordLine());
        }
    }

    // Spellings whose Fulltext terms all lie in text (every spelling when
    // there are no terms).
    void AddTermMatches(std::string_view text, bool withinLines, std::vector<uint32_t>& out) {
        const SpellingSet& s = *m_spellings;
        // With no terms, every distinct spelling has all of its terms.
        if (s.TermCount() == 0) {
            for (uint32_t d = 0; d < s.DistinctCount(); ++d) out.push_back(d);
            return;
        }
        if (s.TermsImpossible(withinLines)) return;
        m_termsFound.assign(s.TermCount(), {});
        for (size_t j = 0; j < s.TermCount(); ++j) {
            s.ForEachTerm(j, text, [&](size_t, uint32_t id) { m_termsFound[j].push_back(id); });
            // A term absent from the text means no spelling can have them all, so the rest are not
            // searched.
            if (m_termsFound[j].empty()) return;
            std::sort(m_termsFound[j].begin(), m_termsFound[j].end());
            // Each term's list goes to SpellingsWithTerms sorted and without duplicates.
            m_termsFound[j].erase(std::unique(m_termsFound[j].begin(), m_termsFound[j].end()), m_termsFound[j].end());
        }
        s.SpellingsWithTerms(m_termsFound, out);
    }

    // Page 2 by date or count: no spelling is involved, so every entry lists
    // the record alike; only a record with file lines is tested.
    void TestSpecial() {
        bool hit = false;
        try {
            hit = SpecialHit();
        } catch (...) {
            // The test runs per file line: a record without lines never
            // reaches the reading that failed.
            if (!HasLines()) return;
            throw;
        }
        // Short-circuit: the memo is read only for a hit.
        if (!hit || !HasLines()) return;
        // No spelling is involved, so every entry lists the record, each after a blank line.
        for (int e = 0; e < m_entryCount; ++e) {
            CountFound(e);
            Add("");
            Add(RecordLine());
        }
    }

    bool SpecialHit() {
        if (m_request.RadioButton3) {
            dbase::DbfDate stored = m_query.GetDate(kIN_DATE_1);
            // An empty stored date compares as 1.1.1900.
            if (stored.IsEmpty()) stored = {1900, 1, 1};
            const auto typed = ParseShortDate(m_request.Edit2, m_currentYear);
            // This throw ends the whole run with error 10 or 25 through Search, unless the record
            // has no file lines.
            if (!typed)
                throw Failure("\"" + Cp1250ToUtf8(m_request.Edit2) + "\" is not a date of the form day.month.year");
            return stored == *typed;
        }
        if (m_request.RadioButton4) {
            const std::string count = m_query.GetText(kSUBOROV_CD);
            // Fulltext with variations compares the count exactly. Otherwise it is a case-folded
            // substring test, where an empty Edit3 never matches.
            if (m_fulltext && m_variations) return count == m_request.Edit3;
            return Contains(Upper(count), Upper(m_request.Edit3));
        }
        return false;
    }

    bool HasLines() {
        m_query.GetMemoText(kSUBORY, m_memo);
        return !m_memo.empty();
    }

    // Pages 1 and 2 by file name: the file lines.
    void TestLines() {
        m_query.GetMemoText(kSUBORY, m_memo);
        if (m_memo.empty()) return;
        const std::string_view memo = m_memo;
        const SpellingSet& s = *m_spellings;
        const bool page1 = m_request.TabbedNotebook1 == 1;
        // Page 2 always tests the spellings. Page 1 tests them only with CheckBox5 and otherwise
        // lists lines by extension alone.
        const bool needText = !page1 || m_request.CheckBox5;
        // With no terms every line holds all the terms of every spelling.
        const bool everyLine = needText && m_fulltext && s.TermCount() == 0;

        // Events per line: an extension, a spelling, a term number.
        m_events.clear();
        // Maps a match offset in the memo to the span of its line. Every event is keyed by that
        // span.
        MemoLineFinder lines(memo);
        if (page1) {
            for (size_t x = 0; x < m_extensions.size(); ++x) {
                const std::string& ext = m_extensions[x];
                const FoldedNeedle& needle = m_extensionNeedles[x];
                if (needle.CrossesLines()) continue;
                m_positions.clear();
                needle.FindAll(memo, m_positions);
                for (size_t at : m_positions)
                    if (Upper(memo.substr(at, ext.size())) == ext)
                        m_events.push_back({lines.At(at), Event::kExtension, 0});
            }
            // On page 1 a record with no extension anywhere cannot have a hit line.
            if (m_events.empty()) return;
        } else if (everyLine) {
            ForEachMemoLine(memo, [&](const MemoLine& line) {
                const size_t start = size_t(line.text.data() - memo.data());
                // Marks every memo line as a hit. Returning true keeps ForEachMemoLine going.
                m_events.push_back({LineSpan{start, start + line.text.size()}, Event::kExtension, 0});
                return true;
            });
        }
        if (needText && !everyLine) {
            if (!s.WholeNeedle().CrossesLines())
                s.ForEachContained(memo, [&](size_t at, uint32_t d) {
                    m_events.push_back({lines.At(at), Event::kSpelling, d});
                });
            if (m_fulltext && !s.TermsImpossible(true))
                for (size_t j = 0; j < s.TermCount(); ++j)
                    s.ForEachTerm(j, memo, [&](size_t at, uint32_t id) {
                        // The kind carries the term's number: term 2 is stored as kTerm + 2, so
                        // the grouping below can file its ids per term.
                        m_events.push_back({lines.At(at), static_cast<int>(Event::kTerm + j), id});
                    });
        }
        if (m_events.empty()) return;
        // Events are grouped by line start. The stable sort keeps their order of discovery within
        // a line.
        std::stable_sort(m_events.begin(), m_events.end(),
                         [](const Event& a, const Event& b) { return a.line.start < b.line.start; });

        // The matching lines, and for each the spellings it lists under.
        m_hitLines.clear();
        m_pairs.clear();
        const bool sameForAll = !needText || everyLine;
        for (size_t i = 0; i < m_events.size();) {
            size_t j = i;
            bool ext = false;
            m_matched.clear();
            if (!sameForAll && m_fulltext) m_termsFound.assign(s.TermCount(), {});
            // j runs to the end of the group of events that share this line.
            for (; j < m_events.size() && m_events[j].line.start == m_events[i].line.start; ++j) {
                const Event& ev = m_events[j];
                if (ev.kind == Event::kExtension)
                    ext = true;
                else if (ev.kind == Event::kSpelling)
                    m_matched.push_back(ev.id);
                else
                    m_termsFound[static_cast<size_t>(ev.kind - Event::kTerm)].push_back(ev.id);
            }
            const LineSpan line = m_events[i].line;
            i = j;
            // On page 1 a line is listed only if it has an extension, whatever spellings it holds.
            if (page1 && !ext) continue;
            if (sameForAll) {
                m_hitLines.push_back(line);
                continue;
            }
            // Spellings whose terms all lie on this one line are added to those found directly.
            if (m_fulltext && s.TermCount() > 0) {
                for (auto& ids : m_termsFound) {
                    std::sort(ids.begin(), ids.end());
                    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
                }
                s.SpellingsWithTerms(m_termsFound, m_matched);
            }
            if (m_matched.empty()) continue;
            std::sort(m_matched.begin(), m_matched.end());
            m_matched.erase(std::unique(m_matched.begin(), m_matched.end()), m_matched.end());
            // The pair takes the line's index before the push, so it matches the line's position
            // in m_hitLines.
            for (uint32_t d : m_matched) m_pairs.emplace_back(d, static_cast<uint32_t>(m_hitLines.size()));
            m_hitLines.push_back(line);
        }
        if (m_hitLines.empty()) return;

        // First items of the lines, once.
        m_items.resize(m_hitLines.size());
        // The first comma item is found once per hit line and reused by every entry. A line
        // without one is never listed or counted.
        m_hasItem.assign(m_hitLines.size(), false);
        for (size_t k = 0; k < m_hitLines.size(); ++k)
            m_hasItem[k] = FirstCommaItem(memo.substr(m_hitLines[k].start, m_hitLines[k].end - m_hitLines[k].start),
                                          m_items[k]);

        // Each entry gets a blank line, the record line and every hit line.
        if (sameForAll) {
            for (int e = 0; e < m_entryCount; ++e) {
                Add("");
                Add(RecordLine());
                for (size_t k = 0; k < m_hitLines.size(); ++k) ListLine(k, e);
            }
            return;
        }
        // Lines per spelling, then the spellings' entries in list order.
        std::stable_sort(m_pairs.begin(), m_pairs.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_spellingsHit.clear();
        m_firstPair.clear();
        // m_firstPair[i] is where spelling i's run of pairs begins. The pushed size closes the
        // last run. For example, spellings 2,2,5 give m_spellingsHit {2,5} and m_firstPair
        // {0,2,3}.
        for (size_t k = 0; k < m_pairs.size(); ++k) {
            if (k == 0 || m_pairs[k].first != m_pairs[k - 1].first) {
                m_spellingsHit.push_back(m_pairs[k].first);
                m_firstPair.push_back(k);
            }
        }
        m_firstPair.push_back(m_pairs.size());
        // A copy, because EntriesInOrder reorders its argument, while lower_bound below needs
        // m_spellingsHit as it is: sorted and unique.
        std::vector<uint32_t> spellings = m_spellingsHit;
        EntriesInOrder(spellings, m_entries);
        for (const auto& [e, d] : m_entries) {
            const size_t which = static_cast<size_t>(
                std::lower_bound(m_spellingsHit.begin(), m_spellingsHit.end(), d) - m_spellingsHit.begin());
            Add("");
            Add(RecordLine());
            for (size_t k = m_firstPair[which]; k < m_firstPair[which + 1]; ++k) ListLine(m_pairs[k].second, e);
        }
    }

    void ListLine(size_t k, int entry) {
        // Found counts listed file lines here, not records. A line without an item adds nothing.
        if (!m_hasItem[k]) return;
        m_line.assign("  ");
        m_line += m_items[k];
        Add(m_line);
        CountFound(entry);
    }

    // The extensions of page 1 that are on, upper-cased, with their needles.
    void PrepareExtensions() {
        // Upper-case, to match the Upper comparison in TestLines.
        if (m_request.CheckBox3) m_extensions.push_back(".MP3");
        if (m_request.CheckBox4) m_extensions.push_back(".WMA");
        if (m_request.CheckBox8) m_extensions.push_back(".MP4");
        // A custom extension is used only when typed, and it is upper-cased.
        if (m_request.CheckBox9 && !m_request.Edit5.empty()) m_extensions.push_back(Upper(m_request.Edit5));
        for (const std::string& ext : m_extensions) m_extensionNeedles.emplace_back(ext);
    }

    // Negative kinds are markers. Zero and above give a term's number.
    struct Event {
        static constexpr int kExtension = -2;
        static constexpr int kSpelling = -1;
        static constexpr int kTerm = 0;  // kTerm + j: term j
        LineSpan line;
        int kind;
        uint32_t id;
    };

    ResultSet& m_query;
    const SearchRequest& m_request;
    Progress& m_progress;
    const ReportClock& m_clock;
    SearchReport& m_report;
    const bool m_fulltext;
    const bool m_variations;

    std::unique_ptr<SpellingSet> m_spellings;
    // Replaced from the SpellingSet when Walk begins.
    int m_entryCount = 1;
    int m_found = 0;
    int m_currentYear = 2000;
    std::vector<std::string> m_extensions;
    std::vector<FoldedNeedle> m_extensionNeedles;

    // Per record, kept between records to spare allocations.
    std::string m_recordLine;
    std::string m_memo;
    std::string m_line;
    std::vector<size_t> m_positions;
    std::vector<Event> m_events;
    std::vector<uint32_t> m_matched;
    std::vector<std::vector<uint32_t>> m_termsFound;
    std::vector<LineSpan> m_hitLines;
    std::vector<std::string> m_items;
    std::vector<bool> m_hasItem;
    std::vector<std::pair<uint32_t, uint32_t>> m_pairs;  // spelling, hit line
    std::vector<uint32_t> m_spellingsHit;
    std::vector<size_t> m_firstPair;
    std::vector<std::pair<uint32_t, uint32_t>> m_entries;  // entry, spelling
};

// Clears the report and begins progress. If progress cannot begin, the result is error 1 and no
// walk. A failing walk gives 10 or 25, keeping the listings found so far and the lines already in
// the report. EndProgress then runs in every case after the walk, and an exception from it is
// discarded so the outcome still returns.
SearchOutcome Search(ResultSet& query, const SearchRequest& request, Progress& progress, const ReportClock& clock,
                     SearchReport& report, bool fulltext) {
    report.Clear();
    SearchOutcome outcome;
    bool begun = false;
    try {
        // An exception from BeginProgress counts as a refusal.
        begun = progress.BeginProgress(query.RecordCount(), true, true);
    } catch (const std::exception&) {
        begun = false;
    }
    if (!begun) {
        outcome.errorNumber = 1;
        return outcome;
    }
    SearchRun run(query, request, progress, clock, report, fulltext);
    try {
        run.Walk(outcome);
    } catch (const std::exception& e) {
        outcome.errorNumber = fulltext ? 25 : 10;
        outcome.failure = e.what();
        outcome.found = run.Found();
    }
    // Back to the user's record and the bound controls also after a failure.
    try {
        progress.EndProgress();
    } catch (const std::exception&) {
    }
    return outcome;
}

}  // namespace

SearchOutcome SearchPlain(ResultSet& query, const SearchRequest& request, Progress& progress,
                          const ReportClock& clock, SearchReport& report) {
    return Search(query, request, progress, clock, report, false);
}

SearchOutcome SearchFulltext(ResultSet& query, const SearchRequest& request, Progress& progress,
                             const ReportClock& clock, SearchReport& report) {
    return Search(query, request, progress, clock, report, true);
}

SearchOutcome RunSearch(ResultSet& query, const SearchRequest& request, Progress& progress, const ReportClock& clock,
                        SearchReport& report) {
    // CheckBox7 chooses Fulltext.
    return request.CheckBox7 ? SearchFulltext(query, request, progress, clock, report)
                             : SearchPlain(query, request, progress, clock, report);
}

}  // namespace mavora
