// The file finder against a plain reference: every line of every memo of the
// live records, split by the catalogue's own reader and tested one by one by
// the rule written out simply here (std::regex for expressions and masks),
// with and without the index, after changes of the catalogue, and with an
// index that is damaged, cut short, stale, or even forged.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>

#include <cstring>
#include <random>
#include <regex>

#include "../catalogue/CatalogueFixture.h"
#include "../cli/CliRun.h"
#include "catalogue/FileListLine.h"
#include "dbase/DbfTable.h"
#include "finder/FileFinder.h"
#include "shared/Cp1250.h"

namespace mavora::testing {
namespace {

using finder::FindQuery;
using finder::IndexUse;
using finder::MatchMode;

std::string Cp(const char8_t* utf8) { return Utf8ToCp1250(reinterpret_cast<const char*>(utf8)); }

// What one found line is, for comparing.
struct Hit {
    std::string number, path, size, date;
    uint32_t line = 0;
    friend bool operator==(const Hit&, const Hit&) = default;
};

void PrintTo(const Hit& h, std::ostream* os) {
    *os << h.number << ":" << h.line << ":" << Cp1250ToUtf8(h.path) << "," << h.size << "," << h.date;
}

// ---- the reference -------------------------------------------------------

std::string FoldWith(std::string_view text, const unsigned char* table) {
    std::string out(text);
    if (table)
        for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

const unsigned char* TableFor(const FindQuery& q) {
    if (!q.accents && !q.letterCase) return finder::FoldAllTable();
    if (!q.accents) return finder::StripTable();
    if (!q.letterCase) return finder::LowerTable();
    return nullptr;
}

std::string MaskToRegex(std::string_view mask) {
    std::string out;
    for (char c : mask) {
        if (c == '*') out += ".*";
        else if (c == '?') out += ".";
        else if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) out += c;
        else out += std::string("\\") + c;
    }
    return out;
}

bool ReferenceDay(const std::string& text, int32_t& day) {
    int d = 0, m = 0, y = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d.%d.%d%c", &d, &m, &y, &tail) != 3) return false;
    if (text.find_first_not_of("0123456789.") != std::string::npos) return false;
    static const int kDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m] || (m == 2 && d == 29 && !leap)) return false;
    day = y * 10000 + m * 100 + d;
    return true;
}

bool ReferenceMatches(const FindQuery& q, const FileListEntry& e) {
    const size_t slash = e.path.find_last_of("\\:");
    const std::string name = slash == std::string::npos ? e.path : e.path.substr(slash + 1);
    if (q.minSize || q.maxSize) {
        if (e.size.empty() || e.size.find_first_not_of("0123456789") != std::string::npos) return false;
        const long long size = std::stoll(e.size);
        if ((q.minSize && size < *q.minSize) || (q.maxSize && size > *q.maxSize)) return false;
    }
    if (q.fromDate || q.toDate) {
        int32_t day = 0;
        if (!ReferenceDay(e.date, day)) return false;
        if ((q.fromDate && day < *q.fromDate) || (q.toDate && day > *q.toDate)) return false;
    }
    const unsigned char* table = TableFor(q);
    if (!q.extensions.empty()) {
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos) return false;
        bool any = false;
        for (const std::string& ext : q.extensions) any = any || FoldWith(name.substr(dot + 1), table) == FoldWith(ext, table);
        if (!any) return false;
    }
    const std::string subject = FoldWith(q.inPath ? e.path : name, table);
    std::string text = q.text;
    for (char& c : text)
        if (c == ' ') c = '_';
        else if (c == ',' && q.mode != MatchMode::Regex) c = '@';
    if (text.empty()) return true;  // no text: the other bounds alone
    if (q.mode == MatchMode::Text) {
        const std::string needle = FoldWith(text, table);
        return q.whole ? subject == needle : subject.find(needle) != std::string::npos;
    }
    std::string pattern = q.mode == MatchMode::Mask ? MaskToRegex(FoldWith(text, table)) : text;
    if (q.mode == MatchMode::Regex)
        for (char& c : pattern)
            if (static_cast<unsigned char>(c) >= 0x80 && table) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    auto flags = std::regex::ECMAScript;
    if (q.mode == MatchMode::Regex && !q.letterCase) flags |= std::regex::icase;
    const std::regex re(pattern, flags);
    return q.mode == MatchMode::Mask || q.whole ? std::regex_match(subject, re) : std::regex_search(subject, re);
}

std::vector<Hit> Reference(const std::filesystem::path& dir, const FindQuery& q) {
    std::vector<Hit> hits;
    ResultSet query;
    OpenCatalogue(query, dir);
    for (query.First(); !query.Eof(); query.Next()) {
        const std::vector<std::string> lines = SplitMemoLines(query.GetMemoText(kSUBORY));
        for (size_t i = 0; i < lines.size(); ++i) {
            FileListEntry e;
            if (ParseFileListLine(lines[i], e) != ParseResult::Entry) continue;
            if (ReferenceMatches(q, e)) hits.push_back({query.GetText(kPORADIE), e.path, e.size, e.date, uint32_t(i)});
        }
    }
    return hits;
}

// builds, when given, counts the index builds the query ran to their end.
std::vector<Hit> Find(const std::filesystem::path& dir, const FindQuery& q, IndexUse use,
                      finder::FindOutcome* outcome = nullptr, uint64_t limit = UINT64_MAX, int* builds = nullptr) {
    std::vector<Hit> hits;
    finder::FindOptions options;
    options.index = use;
    options.limit = limit;
    options.batchRows = 7;
    if (builds) {
        *builds = 0;
        options.buildProgress = [builds](uint32_t done, uint32_t all) {
            if (done == all) ++*builds;
            return true;
        };
    }
    const auto got = finder::FindFiles(dir, q, options, [&](std::vector<finder::FoundFile>& rows) {
        for (const auto& r : rows) hits.push_back({r.number, r.path, r.size, r.date, r.line});
    });
    if (outcome) *outcome = got;
    return hits;
}

std::string Flipped(std::string bytes, size_t at, int mask) {
    if (at < bytes.size()) bytes[at] = static_cast<char>(bytes[at] ^ mask);
    return bytes;
}

// ---- the catalogue -------------------------------------------------------

// Slovak names in mixed case, names with the characters masks and
// expressions treat specially, old six-field lines, lines that cannot be
// read, folders, sizes and dates at the bounds the cases use.
std::vector<Disc> MakeDiscs(uint32_t seed) {
    const std::vector<std::string> words = {
        Cp(u8"Železnica"), Cp(u8"ŽELEZNICA"), Cp(u8"železnica"), "Zeleznica", Cp(u8"Košice"), Cp(u8"KOŠICE"),
        Cp(u8"Čučoriedka"), Cp(u8"Ďateľ"), Cp(u8"Ťava"), Cp(u8"Ľudo"), Cp(u8"Píšťala"), Cp(u8"Ôsmy"),
        "a[1]", "x*y", "q?z", "(x)", "a.b", "100%", "$cena", "c++", "Leto_2004", "mp3", "Mp3", "one@two"};
    const std::vector<std::string> exts = {"mp3", "MP3", "avi", "txt", Cp(u8"žšť"), "", "tar.gz"};
    const std::vector<std::string> dates = {"1.1.2003", "31.12.2002", "29.2.2004", "15.6.2010", "2.1.2003",
                                            "31.12.2003", "1. 1. 2004", "32.1.2003", "x"};
    const std::vector<std::string> sizes = {"0", "999", "1000", "1001", "4294967296", "12345", "-5", "abc"};
    std::mt19937 random(seed);
    const auto pick = [&](const auto& list) { return list[random() % list.size()]; };
    std::vector<Disc> discs;
    for (int d = 0; d < 14; ++d) {
        Disc disc;
        disc.name = "Disk " + std::to_string(d) + " " + pick(words);
        for (int l = 0; l < 45; ++l) {
            std::string path = "\\" + pick(words) + "\\" + pick(words);
            if (random() % 3 == 0) path += "_" + pick(words);
            const std::string ext = pick(exts);
            if (!ext.empty()) path += "." + ext;
            const std::string date = pick(dates);
            const std::string size = pick(sizes);
            switch (random() % 12) {
            case 0:
                disc.files.push_back(path);  // one field: not an entry
                break;
            case 1:
                disc.files.push_back("");
                break;
            case 2:
                disc.files.push_back("\\" + pick(words) + ",----," + date + ",0");  // a folder
                break;
            default:
                disc.files.push_back(path + ",A---," + date + "," + size);
            }
        }
        disc.files.push_back(Cp(u8"\\Cesta\\Železnica.txt,A---,5.3.2003,4711"));
        discs.push_back(disc);
    }
    discs.push_back(Disc{"Disk bez suborov", "", {}});
    return discs;
}

class FinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeCatalogue(m_dir.Path(), MakeDiscs(7));
        // A deleted disc is never found.
        ResultSet query;
        OpenCatalogue(query, m_dir.Path());
        query.First();
        query.Next();
        query.Delete();
    }
    std::filesystem::path Dir() const { return m_dir.Path(); }
    std::filesystem::path IndexPath() const { return m_dir.Path() / finder::kIndexFileName; }

    // Every case of the table gives the reference's lines.
    void ExpectAllCases(IndexUse use, bool expectIndex) {
        for (const FindQuery& q : Cases()) {
            SCOPED_TRACE("text \"" + Cp1250ToUtf8(q.text) + "\" mode " + std::to_string(int(q.mode)) +
                         (q.accents ? " accents" : "") + (q.letterCase ? " case" : "") + (q.whole ? " whole" : "") +
                         (q.inPath ? " in-path" : ""));
            finder::FindOutcome outcome;
            const std::vector<Hit> got = Find(Dir(), q, use, &outcome);
            const std::vector<Hit> expected = Reference(Dir(), q);
            EXPECT_EQ(got, expected);
            EXPECT_FALSE(expected.empty()) << "a case that finds nothing shows little";
            EXPECT_EQ(outcome.found, got.size());
            if (!q.inPath) {
                EXPECT_EQ(outcome.usedIndex, expectIndex) << outcome.indexNote;
            }
        }
    }

    static std::vector<FindQuery> Cases() {
        std::vector<FindQuery> cases;
        const auto add = [&](std::string text, MatchMode mode = MatchMode::Text) -> FindQuery& {
            FindQuery q;
            q.text = std::move(text);
            q.mode = mode;
            cases.push_back(q);
            return cases.back();
        };
        add("zeleznica");
        add(Cp(u8"ŽELEZ"));
        add(Cp(u8"železnica")).accents = true;
        add("Zeleznica").letterCase = true;
        add(Cp(u8"Želez")).accents = add(Cp(u8"Želez")).letterCase = true;
        add(Cp(u8"železnica.txt")).whole = true;
        add("leto 2004");  // a blank is stored as "_"
        add("one,two");    // a comma is stored as "@"
        add(Cp(u8"cesta\\žel")).inPath = true;
        add("a.b");
        add("[1]");
        add("*");
        add("q?z");
        add(Cp(u8"ž*.mp3"), MatchMode::Mask);
        add("*[1]*", MatchMode::Mask);
        add("a.b*", MatchMode::Mask);
        add("???", MatchMode::Mask);
        add("*x*y*", MatchMode::Mask);
        add("q?z*", MatchMode::Mask);
        add("*.tar.gz", MatchMode::Mask);
        add(Cp(u8"*ŠŤ*"), MatchMode::Mask).accents = true;
        add(Cp(u8"^ž[a-z]+\\.mp3$"), MatchMode::Regex);
        add("(mp3|avi)$", MatchMode::Regex);
        add("^\\(x\\)", MatchMode::Regex);
        add("c\\+\\+", MatchMode::Regex).letterCase = true;
        add(Cp(u8"[čc]u[čc]"), MatchMode::Regex).accents = true;
        add("ko.ice", MatchMode::Regex).whole = true;
        add(Cp(u8"ko.ice\\.(mp3|txt)"), MatchMode::Regex).whole = true;
        FindQuery& ext = add("");
        ext.extensions = {"MP3", Cp(u8"ŽŠŤ")};
        FindQuery& sizes = add("a");
        sizes.minSize = 1000;
        sizes.maxSize = 4294967296;
        FindQuery& dates = add("");
        dates.fromDate = 20030101;
        dates.toDate = 20031231;
        FindQuery& leap = add("", MatchMode::Mask);
        leap.fromDate = 20040229;
        leap.toDate = 20040229;
        FindQuery& all = add(Cp(u8"ž"));
        all.extensions = {"txt"};
        all.maxSize = 999;
        all.fromDate = 20021231;
        return cases;
    }

    TempDir m_dir;
};

TEST(FinderFold, AccentsAndCaseFoldToPlainLowerLetters) {
    const struct {
        const char8_t* text;
        const char* folded;
    } cases[] = {
        {u8"Železnica.TXT", "zeleznica.txt"},
        {u8"ŠŤÚĽČŇÔÄÝÁÍÉĎŔĹ", "stulcnoayaiedrl"},
        {u8"šťúľčňôäýáíéďŕĺ", "stulcnoayaiedrl"},
        {u8"ŁĄŚŹŻĆĘŃÓŐŰÜÖ", "laszzcenoouuo"},
        {u8"ß×÷@_*?[]", "ß×÷@_*?[]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(finder::FoldAll(Cp(c.text)), Utf8ToCp1250(c.folded)) << reinterpret_cast<const char*>(c.text);
    // The index folds fully; a query that keeps accents or case folds less,
    // and every such form must still fold to the same index text.
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_EQ(finder::FoldAllTable()[finder::StripTable()[b]], finder::FoldAllTable()[b]) << c;
        EXPECT_EQ(finder::FoldAllTable()[finder::LowerTable()[b]], finder::FoldAllTable()[b]) << c;
    }
}

TEST(FinderFields, LineDatesAndSizes) {
    const struct {
        const char* text;
        int32_t day;
    } dates[] = {{"5.3.2003", 20030305}, {"29.2.2004", 20040229}, {"29.2.2003", -1}, {"31.4.2003", -1},
                 {"0.1.2003", -1},       {"1.13.2003", -1},       {"1.1.2003x", -1}, {"1..2003", -1},
                 {"-1.1.2003", -1},      {"", -1},                {"01.02.2003", 20030201}};
    for (const auto& d : dates) EXPECT_EQ(finder::ParseLineDate(d.text), d.day) << d.text;
    EXPECT_EQ(finder::ParseLineSize("4294967296"), 4294967296);
    EXPECT_EQ(finder::ParseLineSize("-5"), -1);
    EXPECT_EQ(finder::ParseLineSize(""), -1);
}

TEST_F(FinderTest, WithoutIndexEveryCaseGivesTheReference) { ExpectAllCases(IndexUse::None, false); }

TEST_F(FinderTest, WithIndexEveryCaseGivesTheReference) {
    finder::BuildFinderIndex(Dir());
    ExpectAllCases(IndexUse::IfCurrent, true);
}

TEST_F(FinderTest, QueriesThatCannotBeUsedFailClearly) {
    FindQuery empty;
    EXPECT_THROW(Find(Dir(), empty, IndexUse::None), Failure);
    FindQuery wrong;
    wrong.text = "(";
    wrong.mode = MatchMode::Regex;
    try {
        Find(Dir(), wrong, IndexUse::None);
        FAIL() << "no failure";
    } catch (const Failure& e) {
        EXPECT_NE(std::string(e.what()).find("regular expression"), std::string::npos) << e.what();
    }
}

TEST_F(FinderTest, LimitStopsRowsButCountsAll) {
    finder::BuildFinderIndex(Dir());
    FindQuery q;
    q.text = "e";
    const std::vector<Hit> all = Reference(Dir(), q);
    ASSERT_GT(all.size(), 20u);
    for (IndexUse use : {IndexUse::None, IndexUse::IfCurrent}) {
        finder::FindOutcome outcome;
        const std::vector<Hit> got = Find(Dir(), q, use, &outcome, 10);
        EXPECT_EQ(got, std::vector<Hit>(all.begin(), all.begin() + 10));
        EXPECT_EQ(outcome.found, all.size());
        EXPECT_TRUE(outcome.countComplete);
    }
}

TEST_F(FinderTest, StopFlagEndsTheWalkAndSaysSo) {
    std::atomic<bool> stop{true};
    finder::FindOptions options;
    options.index = IndexUse::None;
    options.stop = &stop;
    FindQuery q;
    q.text = "e";
    const auto outcome = finder::FindFiles(Dir(), q, options, {});
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.countComplete);
}

// Each change of the catalogue leaves the index stale; a query that may not
// build uses the lines, one that may builds it anew; both answer right.
TEST_F(FinderTest, EveryChangeOfTheCatalogueMakesTheIndexStale) {
    FindQuery q;
    q.text = "zeleznica";
    const std::vector<std::function<void(ResultSet&)>> changes = {
        [](ResultSet& query) { AddDisc(query, Disc{"Nový", "", {Cp(u8"\\Nová_Železnica.avi,A---,1.1.2020,5")}}); },
        [](ResultSet& query) {  // another file list for the first disc
            query.First();
            query.Edit();
            query.SetMemoLines(kSUBORY, {Cp(u8"\\iná\\ŽELEZNICA_2.mp3,A---,2.2.2022,7")});
            query.Post();
        },
        [](ResultSet& query) {  // a disc deleted
            query.First();
            query.Delete();
        },
        [](ResultSet& query) {  // a disc renamed: the name shown is the live one
            query.First();
            query.Edit();
            query.SetText(kNAZOV_CD, "Premenovaný");
            query.Post();
        },
        [this](ResultSet& query) {  // packed: new files
            query.Close();
            auto table = dbase::DbfTable::Open(Dir() / kCatalogueTable, dbase::OpenMode::Exclusive);
            table->Pack();
        },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        finder::BuildFinderIndex(Dir());
        {
            ResultSet query;
            OpenCatalogue(query, Dir());
            changes[i](query);
        }
        std::string why;
        const finder::IndexState state = finder::CheckFinderIndex(Dir(), why);
        // A new memo grows main.dbt, a pack makes new files. A deletion or a
        // new disc name changes main.dbf in place, seen by its time alone;
        // the finder reads those columns live, so it needs no stamp for them.
        if (i == 0 || i == 1 || i == 4) {
            EXPECT_EQ(state, finder::IndexState::Stale) << why;
        }
        finder::FindOutcome outcome;
        EXPECT_EQ(Find(Dir(), q, IndexUse::IfCurrent, &outcome), Reference(Dir(), q));
        EXPECT_EQ(Find(Dir(), q, IndexUse::Build, &outcome), Reference(Dir(), q));
        EXPECT_TRUE(outcome.usedIndex);
        EXPECT_EQ(finder::CheckFinderIndex(Dir(), why), finder::IndexState::Current) << why;
    }
}

// Damage of every kind: the answer stays the reference's, and a query that
// may build leaves a current index behind.
TEST_F(FinderTest, DamagedTruncatedOrStaleIndexNeverChangesTheAnswer) {
    finder::BuildFinderIndex(Dir());
    const std::string good = ReadBytes(IndexPath());
    const struct {
        const char* what;
        std::function<std::string(std::string)> damage;
        finder::IndexState state;  // as CheckFinderIndex sees it
    } cases[] = {
        {"a name flipped", [](std::string b) { return Flipped(b, 200, 0x20); }, finder::IndexState::Damaged},
        {"a line offset flipped", [](std::string b) { return Flipped(b, b.size() - 3, 1); }, finder::IndexState::Damaged},
        {"the header flipped", [](std::string b) { return Flipped(b, 70, 1); }, finder::IndexState::Damaged},
        {"cut short", [](std::string b) { b.resize(b.size() / 2); return b; }, finder::IndexState::Damaged},
        {"cut to nothing", [](std::string) { return std::string(); }, finder::IndexState::Damaged},
        {"another catalogue's stamp", [](std::string b) { return Flipped(b, 16, 1); }, finder::IndexState::Damaged},
        {"not there", nullptr, finder::IndexState::Missing},
    };
    std::vector<FindQuery> queries(3);
    queries[0].text = "zeleznica";
    queries[1].text = "*.mp3";
    queries[1].mode = MatchMode::Mask;
    queries[2].text = "^k";
    queries[2].mode = MatchMode::Regex;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.damage) WriteBytes(IndexPath(), c.damage(good));
        else std::filesystem::remove(IndexPath());
        std::string why;
        EXPECT_EQ(finder::CheckFinderIndex(Dir(), why), c.state) << why;
        for (const FindQuery& q : queries) EXPECT_EQ(Find(Dir(), q, IndexUse::IfCurrent), Reference(Dir(), q));
        finder::FindOutcome outcome;
        int builds = 0;
        EXPECT_EQ(Find(Dir(), queries[0], IndexUse::Build, &outcome, UINT64_MAX, &builds), Reference(Dir(), queries[0]));
        // Built once, whether the query found it wanting at the start or
        // while it read it: the index it has just built serves it.
        EXPECT_EQ(builds, 1) << outcome.indexNote;
        EXPECT_EQ(finder::CheckFinderIndex(Dir(), why), finder::IndexState::Current) << why;
    }
    // Left stale: the catalogue's time moved on with the same bytes.
    struct stat st {};
    ASSERT_EQ(::stat((Dir() / "main.dbf").c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 5;
    ASSERT_EQ(::utimensat(AT_FDCWD, (Dir() / "main.dbf").c_str(), times, 0), 0);
    std::string why;
    EXPECT_EQ(finder::CheckFinderIndex(Dir(), why), finder::IndexState::Stale) << why;
}

// An index whose checksums agree but whose names lie (written by something
// else than the builder) still cannot put a wrong line into the answer: every
// line is read from the catalogue and tested.
TEST_F(FinderTest, ForgedIndexCannotAddWrongLines) {
    finder::BuildFinderIndex(Dir());
    std::string bytes = ReadBytes(IndexPath());
    const auto get64 = [&](size_t at) {
        uint64_t v;
        std::memcpy(&v, bytes.data() + at, 8);
        return v;
    };
    const uint64_t namesOffset = get64(80), recordsOffset = get64(96), chunksOffset = get64(104);
    // Every name of the first chunk becomes one that the query finds.
    const uint32_t chunkLength = uint32_t(get64(chunksOffset + 12) & 0xFFFFFFFF);
    for (size_t i = 0; i < chunkLength; ++i)
        if (bytes[namesOffset + i] != '\n') bytes[namesOffset + i] = 'q';
    const uint64_t namesHash = finder::HashBytes(bytes.data() + namesOffset, chunkLength, 1);
    std::memcpy(bytes.data() + chunksOffset + 16, &namesHash, 8);
    const uint32_t records = uint32_t(get64(64) & 0xFFFFFFFF), chunks = uint32_t(get64(76) & 0xFFFFFFFF);
    const size_t rowHashesOffset = bytes.size() - size_t(finder::kFinderPostingRows) * 8;  // the last section
    uint64_t hash = finder::HashBytes(bytes.data(), 120, 3);
    hash = finder::HashBytes(bytes.data() + recordsOffset, size_t(records) * 24, hash);
    hash = finder::HashBytes(bytes.data() + chunksOffset, size_t(chunks) * 32, hash);
    hash = finder::HashBytes(bytes.data() + rowHashesOffset, size_t(finder::kFinderPostingRows) * 8, hash);
    std::memcpy(bytes.data() + 120, &hash, 8);
    WriteBytes(IndexPath(), bytes);
    std::string why;
    ASSERT_EQ(finder::CheckFinderIndex(Dir(), why), finder::IndexState::Current) << why;

    FindQuery q;
    q.text = "q";
    finder::FindOutcome outcome;
    EXPECT_EQ(Find(Dir(), q, IndexUse::IfCurrent, &outcome), Reference(Dir(), q));
    EXPECT_TRUE(outcome.usedIndex);
}

TEST_F(FinderTest, BuildLeavesNoTemporaryFilesAndClearsThoseOfKilledBuilds) {
    const auto leftover = Dir() / (std::string(finder::kIndexFileName) + ".tmp-999999999");
    WriteBytes(leftover, "half an index");
    finder::BuildFinderIndex(Dir());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"main.dbf", "main.dbt", "main.idx"}));
}

TEST_F(FinderTest, CommandPrintsCsvAndSaysByExitCodeWhetherItFound) {
    TempDir scratch;
    const std::string dir = Dir().string();
    RunResult r = RunCli({"find", dir, "zeleznica.txt", "--whole"}, scratch);
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<Hit> expected = [&] {
        FindQuery q;
        q.text = "zeleznica.txt";
        q.whole = true;
        return Reference(Dir(), q);
    }();
    ASSERT_FALSE(expected.empty());
    // The disc names are random words: the rows are counted, and one checked.
    EXPECT_EQ(r.out.substr(0, 28), "number,disc,path,size,date\r\n");
    size_t lines = 0;
    for (size_t at = 0; (at = r.out.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, expected.size() + 1);
    EXPECT_NE(r.out.find(reinterpret_cast<const char*>(u8"\\Cesta\\Železnica.txt,4711,5.3.2003\r\n")), std::string::npos)
        << r.out;
    EXPECT_TRUE(std::filesystem::exists(IndexPath()));

    r = RunCli({"find", dir, "zeleznica.txt", "--whole", "--limit", "2", "--no-index"}, scratch);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);

    const struct {
        std::vector<std::string> args;
        int code;
    } codes[] = {
        {{"find", dir, "nothing-like-this"}, 5},
        {{"find", dir, "(", "--regex"}, 1},
        {{"find", dir, "x", "--mask", "--regex"}, 2},
        {{"find", dir, "x", "--min-size", "big"}, 2},
        {{"find", dir, "x", "--after", "31.2.2003"}, 2},
        {{"find", (Dir() / "none").string(), "x"}, 1},
    };
    for (const auto& c : codes) {
        r = RunCli(c.args, scratch);
        EXPECT_EQ(r.code, c.code) << c.args[2] << ": " << r.err;
        if (c.code != 5) {
            EXPECT_EQ(r.out, "");
        }
    }
}

// A catalogue big enough for many chunks of the index, where the trigram
// and four-byte postings decide which chunks are read: a chunk can hold
// every trigram and every four-byte window of a text without a line that
// holds the text, and a damaged posting row of either kind must not hide a
// line.
TEST(FinderChunks, TrigramPostingsNeverDecideTheAnswer) {
    TempDir dir;
    std::vector<Disc> discs;
    for (int d = 0; d < 6; ++d) {
        Disc disc;
        disc.name = "Disk " + std::to_string(d);
        for (int l = 0; l < 900; ++l) {
            const std::string name = "subor_" + std::to_string(d * 1000 + l) + ".dat";
            disc.files.push_back("\\Data\\" + name + ",A---,1.1.2003," + std::to_string(l));
        }
        discs.push_back(disc);
    }
    // Disc 1: "abcq" and "qbcd" give every trigram of "abcd", no line holds it.
    discs[1].files[400] = "\\X\\abcq.txt,A---,1.1.2003,1";
    discs[1].files[401] = "\\X\\qbcd.txt,A---,1.1.2003,2";
    // Disc 4 holds it once, in mixed case.
    discs[4].files[700] = "\\X\\zAbCdz.txt,A---,1.1.2003,3";
    // Disc 2: every trigram and four-byte window of "klmno", no line holds
    // it; disc 5 holds it once, at the end of a name.
    discs[2].files[100] = "\\X\\klmnq.txt,A---,1.1.2003,4";
    discs[2].files[101] = "\\X\\qlmno.txt,A---,1.1.2003,5";
    discs[5].files[800] = "\\X\\yKlMnO,A---,1.1.2003,6";
    MakeCatalogue(dir.Path(), discs);
    finder::BuildFinderIndex(dir.Path());
    const std::filesystem::path indexPath = dir.Path() / finder::kIndexFileName;
    const std::string good = ReadBytes(indexPath);
    const auto get64 = [&](size_t at) {
        uint64_t v;
        std::memcpy(&v, good.data() + at, 8);
        return v;
    };
    const uint32_t lines = uint32_t(get64(72) & 0xFFFFFFFF), chunks = uint32_t(get64(76) & 0xFFFFFFFF);
    ASSERT_GT(chunks, 4u) << "the test needs many chunks";
    const size_t postings = size_t(get64(112)) + size_t(lines) * 4, rowBytes = (size_t(chunks) + 63) / 64 * 8;
    const size_t rowHashes = postings + size_t(finder::kFinderPostingRows) * rowBytes;
    ASSERT_EQ(rowHashes + size_t(finder::kFinderPostingRows) * 8, good.size());

    std::vector<FindQuery> queries(6);
    queries[0].text = "abcd";
    queries[1].text = "bcq";
    queries[2].text = "subor_4123.";
    queries[3].text = "*_2??.dat";
    queries[3].mode = MatchMode::Mask;
    queries[4].text = "klmno";
    queries[5].text = "4123.dat";
    // The rows each query reads, and one that none of them reads.
    std::vector<std::vector<uint32_t>> rowsRead;
    std::vector<bool> anyReads(finder::kFinderPostingRows, false);
    for (const FindQuery& q : queries) {
        finder::FileMatcher matcher(q);
        rowsRead.push_back(finder::FinderPostingRowsOf(matcher.RequiredFolded()));
        for (uint32_t r : rowsRead.back()) anyReads[r] = true;
    }
    const uint32_t unread = uint32_t(std::find(anyReads.begin(), anyReads.end(), false) - anyReads.begin());
    const uint32_t abc = finder::FinderTrigramBit("abc"), bcd = finder::FinderTrigramBit("bcd");
    const uint32_t abcd = finder::FinderQuadgramRow("abcd"), lmno = finder::FinderQuadgramRow("lmno");
    ASSERT_GE(abcd, finder::kFinderFilterBits);
    ASSERT_LT(lmno, finder::kFinderPostingRows);
    const uint32_t none = UINT32_MAX;
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;  // none: as built
        uint32_t row;         // the damaged row; none when none is
        bool tables = false;  // damage the open finds
    } cases[] = {
        {"as built", nullptr, none},
        {"a row no query reads", [&](std::string& b) { b[postings + unread * rowBytes] ^= 0x01; }, unread},
        {"a row's hash", [&](std::string& b) { b[rowHashes + abc * 8 + 3] ^= 0x10; }, none, true},
        {"a row of the text, a bit of the first chunks",
         [&](std::string& b) { b[postings + abc * rowBytes] ^= 0x10; }, abc},
        {"a row of the text, a bit of the last chunk",
         [&](std::string& b) { b[postings + bcd * rowBytes + (chunks - 1) / 8] ^= char(1 << ((chunks - 1) % 8)); }, bcd},
        {"a row of the text cleared",
         [&](std::string& b) { std::fill_n(b.begin() + std::ptrdiff_t(postings + bcd * rowBytes), rowBytes, '\0'); }, bcd},
        {"a four-byte row's hash", [&](std::string& b) { b[rowHashes + abcd * 8] ^= 0x04; }, none, true},
        {"a four-byte row of the text, a bit of the first chunks",
         [&](std::string& b) { b[postings + abcd * rowBytes] ^= 0x01; }, abcd},
        {"a four-byte row of the text, a bit of the last chunk",
         [&](std::string& b) { b[postings + lmno * rowBytes + (chunks - 1) / 8] ^= char(1 << ((chunks - 1) % 8)); }, lmno},
        {"a four-byte row of the text cleared",
         [&](std::string& b) { std::fill_n(b.begin() + std::ptrdiff_t(postings + abcd * rowBytes), rowBytes, '\0'); }, abcd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        if (c.damage) c.damage(bytes);
        WriteBytes(indexPath, bytes);
        std::string why;
        EXPECT_EQ(finder::CheckFinderIndex(dir.Path(), why),
                  c.damage ? finder::IndexState::Damaged : finder::IndexState::Current)
            << why;
        // check names the kind of row it found damaged.
        if (c.row != none) {
            EXPECT_NE(why.find(c.row < finder::kFinderFilterBits ? "trigram postings" : "four-byte postings"),
                      std::string::npos)
                << why;
        }
        for (size_t i = 0; i < queries.size(); ++i) {
            SCOPED_TRACE(queries[i].text);
            finder::FindOutcome outcome;
            EXPECT_EQ(Find(dir.Path(), queries[i], IndexUse::IfCurrent, &outcome), Reference(dir.Path(), queries[i]));
            // The index serves unless it is damaged where the query reads.
            const bool readsDamage =
                c.tables || std::find(rowsRead[i].begin(), rowsRead[i].end(), c.row) != rowsRead[i].end();
            EXPECT_EQ(outcome.usedIndex, !readsDamage) << outcome.indexNote;
            EXPECT_EQ(outcome.indexNote.empty(), !readsDamage) << outcome.indexNote;
        }
    }
    EXPECT_EQ(Find(dir.Path(), queries[0], IndexUse::Build).size(), 1u);
    std::string why;
    EXPECT_EQ(finder::CheckFinderIndex(dir.Path(), why), finder::IndexState::Current) << why;
}

// The build hands records out in tasks (on other threads when there are
// cores free) and puts their parts together: over many tasks, with discs of
// no lines and one whose names fill several chunks, the index is the same
// file on any number of threads, and it serves every query alone (not one
// line had to be read past it).
TEST(FinderChunks, IndexOverManyTasksIsTheSameOnAnyThreadsAndServesAlone) {
    TempDir dir;
    std::vector<Disc> discs;
    for (int d = 0; d < 300; ++d) {
        Disc disc;
        disc.name = "Disk " + std::to_string(d);
        const int count = d == 150 || d == 160 ? 3000 : (d * 7) % 41;
        for (int l = 0; l < count; ++l)
            disc.files.push_back("\\Data\\subor_" + std::to_string(d) + "_" + std::to_string(l) +
                                 (l % 3 == 0 ? ".mp3" : ".dat") + ",A---,1.1.2003," + std::to_string(l));
        if (count > 0) disc.files.push_back(Cp(u8"\\Cesta\\Železnica_") + std::to_string(d) + ".txt,A---,5.3.2003,4711");
        discs.push_back(disc);
    }
    MakeCatalogue(dir.Path(), discs);
    {
        // Deleted discs: the big one in the middle and one among the small.
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        bool bigDeleted = false;
        int at = 0;
        for (query.First(); !query.Eof(); query.Next(), ++at) {
            const bool big = query.GetMemoText(kSUBORY).size() > 50000;
            if (at == 20 || (big && !bigDeleted)) query.Delete();
            bigDeleted = bigDeleted || big;
        }
        ASSERT_TRUE(bigDeleted);
    }
    const std::filesystem::path indexPath = dir.Path() / finder::kIndexFileName;
    finder::BuildFinderIndex(dir.Path(), {}, 0);
    const std::string alone = ReadBytes(indexPath);
    finder::BuildFinderIndex(dir.Path(), {}, 1);
    EXPECT_TRUE(ReadBytes(indexPath) == alone) << "the index differs when built on two threads";

    std::vector<FindQuery> queries(5);
    queries[0].text = "zeleznica_1";
    queries[1].text = "subor_160_29";
    queries[2].text = "*_2?.mp3";
    queries[2].mode = MatchMode::Mask;
    queries[3].text = "_299_";
    queries[4].text = "subor";
    queries[4].extensions = {"mp3"};
    for (const FindQuery& q : queries) {
        SCOPED_TRACE(q.text);
        finder::FindOutcome outcome;
        const std::vector<Hit> found = Find(dir.Path(), q, IndexUse::IfCurrent, &outcome);
        EXPECT_FALSE(found.empty());
        EXPECT_EQ(found, Reference(dir.Path(), q));
        EXPECT_TRUE(outcome.usedIndex);
        EXPECT_EQ(outcome.indexNote, "");
    }
    // Past the limit the lines are counted from the names: a name that holds
    // the text twice counts once, a deleted disc's names not at all.
    for (const char* text : {"_1", "subor_150_1", "subor_160_1", "mp3"}) {
        SCOPED_TRACE(text);
        FindQuery q;
        q.text = text;
        const std::vector<Hit> all = Reference(dir.Path(), q);
        finder::FindOutcome outcome;
        EXPECT_EQ(Find(dir.Path(), q, IndexUse::IfCurrent, &outcome, 5),
                  std::vector<Hit>(all.begin(), all.begin() + std::ptrdiff_t(std::min<size_t>(5, all.size()))));
        EXPECT_EQ(outcome.found, all.size());
        EXPECT_TRUE(outcome.countComplete);
    }
}

// A build stopped halfway, while tasks write names into its temporary file
// on any number of threads, says so, installs nothing (the index there keeps
// its file) and leaves no temporary file behind.
TEST(FinderChunks, StoppedBuildKeepsTheIndexThereAndLeavesNothing) {
    TempDir dir;
    std::vector<Disc> discs(200);
    for (int d = 0; d < 200; ++d) {
        discs[size_t(d)].name = "Disk " + std::to_string(d);
        for (int l = 0; l < 20; ++l)
            discs[size_t(d)].files.push_back("\\Data\\subor_" + std::to_string(d) + "_" + std::to_string(l) +
                                             ".dat,A---,1.1.2003," + std::to_string(l));
    }
    MakeCatalogue(dir.Path(), discs);
    const std::filesystem::path indexPath = dir.Path() / finder::kIndexFileName;
    finder::BuildFinderIndex(dir.Path(), {}, 0);
    const std::string before = ReadBytes(indexPath);
    struct stat was {};
    ASSERT_EQ(::stat(indexPath.c_str(), &was), 0);
    for (const int threads : {0, 1, 2}) {
        SCOPED_TRACE(threads);
        uint32_t calls = 0;
        const auto stopHalfway = [&calls](uint32_t done, uint32_t all) {
            ++calls;
            return done < all / 2;
        };
        EXPECT_THROW(finder::BuildFinderIndex(dir.Path(), stopHalfway, threads), Failure);
        EXPECT_GT(calls, 1u);
        struct stat now {};
        ASSERT_EQ(::stat(indexPath.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, was.st_ino) << "a stopped build installed its file";
        EXPECT_TRUE(ReadBytes(indexPath) == before);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"main.dbf", "main.dbt", "main.idx"}));
    }
}

TEST_F(FinderTest, CheckNotesADamagedIndexAndRepairBuildsIt) {
    TempDir scratch;
    finder::BuildFinderIndex(Dir());
    // The catalogue has lines check reports; the index adds a note, no fault.
    const int before = RunCli({"check", Dir().string()}, scratch).code;
    WriteBytes(IndexPath(), Flipped(ReadBytes(IndexPath()), 300, 1));
    RunResult r = RunCli({"check", Dir().string()}, scratch);
    EXPECT_EQ(r.code, before);
    EXPECT_NE(r.out.find("note: main.idx"), std::string::npos) << r.out;
    r = RunCli({"repair", Dir().string()}, scratch);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("main.idx: built anew"), std::string::npos) << r.out;
    std::string why;
    EXPECT_EQ(finder::CheckFinderIndex(Dir(), why), finder::IndexState::Current) << why;
    r = RunCli({"check", Dir().string()}, scratch);
    EXPECT_EQ(r.out.find("main.idx"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace mavora::testing
