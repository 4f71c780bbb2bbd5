// Many generated catalogues and requests, each searched by the engine and by
// the loops of the definition: the reports must be the same byte for byte.
#include <gtest/gtest.h>

#include <random>

#include "../catalogue/CatalogueFixture.h"
#include "ReferenceSearch.h"
#include "search/SearchRequest.h"
#include "search/Variations.h"
#include "shared/Cp1250.h"

namespace mavora::testing {
namespace {

using namespace search_core;

// Turns a UTF-8 literal into cp1250 bytes, so every word below has one byte per letter.
std::string Cp(std::u8string_view utf8) { return Utf8ToCp1250(std::string(utf8.begin(), utf8.end())); }

const std::vector<std::string>& Words() {
    // Built once: letter-case and diacritic variants of the same words, short words, digits and a
    // date.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w;
        for (auto s : {u8"železnica", u8"Žilina", u8"ZELEZNICA", u8"zlato", u8"ZLATÓ", u8"zlatô", u8"lúč", u8"Luc",
                       u8"LUČ", u8"pesnička", u8"Hudba", u8"cesta", u8"ĽUD", u8"öl", u8"moje", u8"a", u8"ab", u8"ES",
                       u8"és", u8"Ťava", u8"śnieg", u8"Łódź", u8"12", u8"112", u8"mp3", u8"1.1.2004"})
            w.push_back(Cp(s));
        return w;
    }();
    return words;
}

class Generator {
public:
    explicit Generator(uint32_t seed) : m_rng(seed) {}

    // The result is uniform in [0, n-1]; n must be above 0.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }
    bool Chance(int percent) { return int(Pick(100)) < percent; }
    const std::string& Word() { return Words()[Pick(Words().size())]; }

    std::string Fragment() {
        const std::string& w = Word();
        // This yields a non-empty piece of the word. For "zlato", from = 3 gives a length of 1 +
        // Pick(2), so "t" or "to".
        const size_t from = Pick(w.size());
        std::string f = w.substr(from, 1 + Pick(w.size() - from));
        return Chance(50) ? Cp1250LowerText(f) : f;
    }

    std::string FileLine() {
        static const char* exts[] = {".mp3", ".MP3", ".wma", ".mp4", ".wav", ".txt", ".Mp3x", ".jpg"};
        // Shape 0 (1 in 10) is an empty line, and shapes 1 to 3 are odd forms. Shapes 4 to 9 give
        // the usual form, with a day from 1 to 28 in March 2004 and a size from 0 to 199.
        const int shape = int(Pick(10));
        if (shape == 0) return "";
        std::string path = "\\" + Word() + "\\" + Word() + (Chance(30) ? " " : "_") + Word() + exts[Pick(8)];
        if (shape == 1) return "\"" + path + ",x\",A---,1.1.2004,5";                   // quoted, comma inside
        if (shape == 2) return path + ",A---,5. 3. 2003,12";                          // six tokens
        if (shape == 3) return "  " + path;                                           // blanks first
        return path + ",A-A-," + std::to_string(1 + Pick(28)) + ".3.2004," + std::to_string(Pick(200));
    }

    Disc MakeDisc() {
        Disc d;
        d.name = Word() + (Chance(50) ? " " : "_") + Word();
        d.note = Chance(30) ? "" : Word() + (Chance(50) ? ", " : " ") + Word();
        for (size_t n = Pick(7); n > 0; --n) d.files.push_back(FileLine());
        d.mp3 = Chance(50);
        // One disc in five has no date; the rest fall on 1 to 3 March 2004, the dates the requests
        // use.
        d.inserted = Chance(20) ? dbase::DbfDate{} : dbase::DbfDate{2004, 3, int(1 + Pick(3))};
        return d;
    }

    std::string Text() {
        // Cases 6 and 7 fall to default, so a single fragment comes up 2 times in 8.
        switch (Pick(8)) {
        case 0: return "";
        case 1: return Word() + " " + Fragment();
        case 2: return "+" + Fragment() + " +" + Fragment();
        case 3: return "\"" + Word() + " " + Word() + "\"";
        case 4: return Fragment() + "," + Fragment();
        case 5: return Fragment() + "+" + Fragment();
        default: return Fragment();
        }
    }

    SearchRequest Request() {
        SearchRequest r;
        r.TabbedNotebook1 = int(Pick(3));
        r.LabeledEdit1 = Text();
        r.LabeledEdit2 = Text();
        r.CheckBox1 = Chance(25);
        r.CheckBox2 = Chance(25);
        r.RadioButton1 = Chance(50);
        r.RadioButton2 = !r.RadioButton1;
        r.CheckBox3 = Chance(70);
        r.CheckBox4 = Chance(50);
        r.CheckBox8 = Chance(50);
        r.CheckBox9 = Chance(50);
        r.Edit5 = Chance(50) ? ".wav" : Fragment();
        r.CheckBox5 = Chance(60);
        r.Edit1 = Text();
        // Exactly one of RadioButton3, 4 and 5 is set.
        const int radio = int(Pick(3));
        r.RadioButton3 = radio == 0;
        r.RadioButton4 = radio == 1;
        r.RadioButton5 = radio == 2;
        // Four times in five a date from 1 to 3 March 2004, matching the disc dates; otherwise
        // 1.1.1900.
        r.Edit2 = Chance(80) ? std::to_string(1 + Pick(3)) + ".3.2004" : "1.1.1900";
        r.Edit3 = std::to_string(Pick(8));
        r.Edit4 = Text();
        r.CheckBox6 = Chance(40);
        r.CheckBox7 = Chance(50);
        return r;
    }

private:
    std::mt19937 m_rng;
};

// Keeps the reference loops quick: variations only for short lists.
bool SmallList(const SearchRequest& r) {
    // Page 0 takes LabeledEdit1 or LabeledEdit2 by RadioButton1, page 1 takes Edit1, and any other
    // page takes Edit4.
    const std::string& typed = r.TabbedNotebook1 == 0 ? (r.RadioButton1 ? r.LabeledEdit1 : r.LabeledEdit2)
                               : r.TabbedNotebook1 == 1 ? r.Edit1
                                                        : r.Edit4;
    // The text keeps its case only on page 0 with CheckBox1; otherwise it is upper-cased before
    // the variations are counted.
    const std::string t = r.TabbedNotebook1 == 0 && r.CheckBox1 ? typed : Cp1250UpperText(typed);
    return CountVariations(t) <= 3000;
}

std::vector<std::string> Lines(const SearchReport& report) { return report.Lines(); }

TEST(SearchPropertyTest, GeneratedCataloguesAndRequestsGiveTheReportOfTheDefinition) {
    int compared = 0, withHits = 0;
    // 25 fixed seeds of 40 rounds each make 1000 comparisons, and a failing seed and round repeat
    // exactly.
    for (uint32_t seed = 1; seed <= 25; ++seed) {
        Generator gen(seed);
        TempDir dir;
        std::vector<Disc> discs;
        // Two to seven discs per catalogue.
        for (size_t n = 2 + gen.Pick(6); n > 0; --n) discs.push_back(gen.MakeDisc());
        MakeCatalogue(dir.Path(), discs);
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        // Some file lists as other programs end their lines: LF, CR, CR CR LF.
        for (int row = 1; row <= query.RecordCount(); ++row) {
            const std::vector<std::string>& files = discs[size_t(row - 1)].files;
            // About half of the rows with files get their memo rewritten; the rest keep the memo
            // the catalogue wrote. Row r is taken as disc r-1.
            if (files.empty() || gen.Chance(50)) continue;
            static const char* breaks[] = {"\r\n", "\n", "\r", "\r\r\n"};
            std::string memo;
            for (const std::string& line : files) memo += line + breaks[gen.Pick(4)];
            // Strips the trailing breaks. If every line was empty, find_last_not_of gives npos,
            // npos + 1 is 0, and the whole memo is erased.
            if (gen.Chance(30)) memo.erase(memo.find_last_not_of("\r\n") + 1);
            query.MoveTo(row);
            query.SetText(kSUBORY, memo);
            query.Post();
        }
        for (int round = 0; round < 40; ++round) {
            SearchRequest request = gen.Request();
            // Requests with CheckBox6 but a list of over 3000 variations are searched without it.
            if (request.CheckBox6 && !SmallList(request)) request.CheckBox6 = false;
            SearchReport engine, reference;
            TracingProgress engineProgress, referenceProgress;
            const auto clock = [] { return ReportTime{"1.3.2004", "10:00:00"}; };
            const SearchOutcome e = RunSearch(query, request, engineProgress, clock, engine);
            const SearchOutcome r = ReferenceSearch(query, request, referenceProgress, clock, reference);
            SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " page " +
                         std::to_string(request.TabbedNotebook1) + " text " +
                         Cp1250ToUtf8(request.TabbedNotebook1 == 0 ? request.LabeledEdit1 : request.Edit4));
            // ASSERT stops at the first difference, and the trace names its seed, round, page and
            // text.
            ASSERT_EQ(e.errorNumber, r.errorNumber);
            ASSERT_EQ(Lines(engine), Lines(reference));
            ASSERT_EQ(e.found, r.found);
            // Beyond the report, both searches must report the same sequence of progress steps.
            ASSERT_TRUE(engineProgress.steps == referenceProgress.steps);
            ++compared;
            // With 1000 comparisons, more than 333 must find something.
            if (r.found > 0) ++withHits;
        }
    }
    // The generator must produce searches that find something, or the
    // comparison proves little.
    EXPECT_GT(withHits, compared / 3) << withHits << " of " << compared;
}

}  // namespace
}  // namespace mavora::testing
