#include "maintenance/FileTypeStatistics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "../catalogue/CatalogueFixture.h"
#include "catalogue/FileListLine.h"
#include "ScriptedProgress.h"
#include "maintenance/FileTypeMatcher.h"
#include "shared/Cp1250.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

using Strings = std::vector<std::string>;
using Counts = std::vector<int64_t>;

std::string Line(const std::string& path, int64_t size) { return path + ",A---,5.3.2003," + std::to_string(size); }

// What the counting rule says, the slow way: each type upper-cased and
// looked for in the upper-cased name.
Counts ReferenceCounts(const Strings& names, const Strings& types) {
    Counts counts(types.size(), 0);
    for (const std::string& name : names) {
        const std::string upper = Cp1250UpperText(name);
        for (size_t t = 0; t < types.size(); ++t)
            if (!types[t].empty() && upper.find(Cp1250UpperText(types[t])) != std::string::npos) ++counts[t];
    }
    return counts;
}

// The matcher's counts, name by name and for the whole list at once; the
// two must agree.
Counts MatcherCounts(const Strings& names, const Strings& types) {
    FileTypeMatcher matcher(types);
    Counts one(types.size(), 0);
    for (const std::string& name : names) matcher.CountIn(name, one);
    Counts each(types.size(), 0);
    matcher.CountInEach(std::vector<std::string_view>(names.begin(), names.end()), each);
    EXPECT_EQ(one, each);
    return one;
}

TEST(PadRightTest, PadsShortTextsAndKeepsLongOnes) {
    EXPECT_EQ(PadRight("abc", 5), "abc  ");
    EXPECT_EQ(PadRight("", 3), "   ");
    EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
    EXPECT_EQ(PadRight("abc", 3), "abc");
}

TEST(SizeTokenValueTest, ReadsSigned64BitDecimalsAndGivesZeroForAnythingElse) {
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {"4711", 4711},          {"4400000000", 4400000000},       {"9223372036854775807", INT64_MAX},
        {"0", 0},                {"-5", -5},                       {"+7", 7},
        {"", 0},                 {"abc", 0},                       {"12a", 0},
        {"+-5", 0},              {"+", 0},                         {"9223372036854775808", 0},
        {"0x10", 0},             {"1 000", 0},                     {"-", 0}};
    for (const auto& [token, value] : cases) EXPECT_EQ(SizeTokenValue(token), value) << token;
}

TEST(FileTypeMatcherTest, TypesMatchAnywhereIgnoringCaseOncePerName) {
    struct Case {
        std::string name;
        Strings types;
        Counts expected;
    };
    const std::vector<Case> cases = {
        {"setup.exe", {".EXE", "exe", ".exe"}, {1, 1, 1}},
        {"A.EXE.BAK", {".exe", ".bak", "a.e"}, {1, 1, 1}},
        {"readme.txt", {".exe", ""}, {0, 0}},
        {"aaaa", {"aa", "a", "aaaaa"}, {1, 1, 0}},
        {"xabcx", {"abc", "b", "bc", "abcd", "xab"}, {1, 1, 1, 0, 1}},
        {Utf8ToCp1250("Žltý_kôň.MP3"), {Utf8ToCp1250("ŽLTÝ"), Utf8ToCp1250("kÔŇ"), ".mp3"}, {1, 1, 1}},
        {Utf8ToCp1250("ČAJ.doc"), {Utf8ToCp1250("čaj"), "caj"}, {1, 0}},
        {"", {"", "a"}, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(MatcherCounts({c.name}, c.types), c.expected) << c.name;
}

// Random names and types over a small alphabet (with Slovak letters in both
// cases), so that overlaps and suffix links are exercised; a list too long
// for the automaton takes the type-by-type way and must agree as well.
TEST(FileTypeMatcherTest, AgreesWithTheTypeByTypeRuleOnRandomLists) {
    const std::string alphabet = Utf8ToCp1250("abAB.čČxX");
    std::mt19937 random(7);
    auto text = [&](size_t maxLength) {
        std::string s(random() % (maxLength + 1), ' ');
        for (char& c : s) c = alphabet[random() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        Strings types(1 + random() % 12);
        for (std::string& type : types) type = text(4);
        Strings names(50);
        for (std::string& name : names) name = text(12);
        ASSERT_EQ(MatcherCounts(names, types), ReferenceCounts(names, types)) << "round " << round;
    }
    // More than 256 states (a table of 16-bit states), then more than the
    // table takes at all (type by type).
    Strings longer(30);
    for (std::string& type : longer) {
        type = text(12);
        type.resize(12, 'x');
    }
    Strings someNames(300);
    for (std::string& name : someNames) name = text(5) + (random() % 2 ? longer[random() % 30] : "") + text(5);
    EXPECT_EQ(MatcherCounts(someNames, longer), ReferenceCounts(someNames, longer));
    Strings many(600);
    for (std::string& type : many) type = text(3) + std::string(20, 'x');
    many.push_back("ab");
    Strings names(200);
    for (std::string& name : names) name = text(30) + std::string(random() % 25, 'x');
    EXPECT_EQ(MatcherCounts(names, many), ReferenceCounts(names, many));
}

TEST(FileTypeListTest, KeepsAtLeastOneRowAndFillsTheEmptyOneFirst) {
    FileTypeList list;
    ASSERT_EQ(list.Types(), Strings{""});
    list.Add("");
    EXPECT_EQ(list.Types(), Strings{""});
    list.Add(".exe");
    list.Add(".mp3");
    EXPECT_EQ(list.Types(), (Strings{".exe", ".mp3"}));

    list.SetCounts({4, 0});
    EXPECT_EQ(list.Rows()[0].count, "4");
    EXPECT_EQ(list.Rows()[1].count, "");
    EXPECT_FALSE(list.Edit(0, ""));
    EXPECT_TRUE(list.Edit(0, ".com"));
    EXPECT_EQ(list.Rows()[0].type, ".com");
    EXPECT_EQ(list.Rows()[0].count, "4");

    list.RemoveLast();
    EXPECT_EQ(list.Types(), Strings{".com"});
    list.RemoveLast();  // the only row loses its type, keeps its place and count
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].type, "");
    EXPECT_EQ(list.Rows()[0].count, "4");
    EXPECT_FALSE(list.Edit(0, "x"));  // an empty type is not edited
    list.RemoveLast();
    EXPECT_EQ(list.Rows().size(), 1u);
}

class CountFileTypesTest : public ::testing::Test {
protected:
    FileTypeCountResult Count(const Strings& types, ScriptedProgress& progress) {
        return CountFileTypes(m_query, types, progress);
    }
    void Make(const std::vector<Disc>& discs) {
        MakeCatalogue(m_dir.Path(), discs);
        OpenCatalogue(m_query, m_dir.Path());
    }

    TempDir m_dir;
    ResultSet m_query;
};

// Whole megabytes per disc, then added: two 700,000-byte files on one disc
// make 1 MB, one on each of two discs make 0. A 4.4 GB image counts whole;
// a size that is not a number counts 0.
TEST_F(CountFileTypesTest, MegabytesAreWholePerDiscAndSizesAre64Bit) {
    Make({{"TWO", "", {Line("\\a.avi", 700000), Line("\\b.avi", 700000)}},
          {"ONE_A", "", {Line("\\c.avi", 700000)}},
          {"ONE_B", "", {Line("\\d.avi", 700000)}},
          {"DVD", "", {Line("\\image.iso", 4400000000), "\\junk,A---,1.1.2001,12kB", "\\big,A---,1.1.2001,3000000000"}},
          {"EMPTY", "", {}}});
    m_query.MoveTo(3);
    ScriptedProgress progress(m_query);
    const FileTypeCountResult result = Count({""}, progress);
    EXPECT_EQ(result.walk.outcome, WalkOutcome::Done) << result.walk.failure;
    EXPECT_EQ(result.walk.records, 5);
    EXPECT_EQ(result.figures.totalMB, 1 + 0 + 0 + (4400000000 + 3000000000) / 1048576);
    EXPECT_EQ(result.figures.files, 7);
    EXPECT_EQ(result.figures.filesOfRecords, 7);
    EXPECT_EQ(result.figures.counts, Counts{0});
    EXPECT_EQ(progress.maximum, 5);
    EXPECT_EQ(progress.searched, 5);
    EXPECT_TRUE(progress.controlsSuspendedWhileStepping);
    EXPECT_EQ(m_query.Position(), 1);
    EXPECT_FALSE(m_query.ControlsDisabled());
}

// The file name is the path after its last "\" or ":"; a folder's name
// counts as well. Six or more tokens: the size is token 6; five: token 4.
TEST_F(CountFileTypesTest, CountsTypesInFileNamesOfEveryLineForm) {
    Make({{"D", "",
           {"\\EXE\\readme.txt,A---,1.1.2001,1048576",             // the folder name does not count
            "\\Setup.EXE,A---,5.,3.,2003,1048576",                 // six tokens
            "\\Old\\SETUP.exe.bak,A---,5. 3. 2003,1048576,extra",  // blanks: six tokens and one more
            "\"\\My Files\\a:b.exe\",A---,1.1.2001,1048576",       // quoted path, name after ":"
            "\\five,A---,1.1.2001,1048576,9",                      // five tokens: size is token 4
            "\\exe,----,1.1.2001,0"}}});                           // a folder named exe
    ScriptedProgress progress(m_query);
    const FileTypeCountResult result = Count({".EXE", "exe", "", "setup", ".txt", "nothing"}, progress);
    EXPECT_EQ(result.walk.outcome, WalkOutcome::Done) << result.walk.failure;
    EXPECT_EQ(result.figures.counts, (Counts{3, 4, 0, 2, 1, 0}));
    EXPECT_EQ(result.figures.files, 6);
    EXPECT_EQ(result.figures.totalMB, 5);
}

// A line of fewer than four tokens (an empty line included) ends the count:
// the finished discs keep their megabytes, the lines before it their counts.
TEST_F(CountFileTypesTest, ShortLineEndsTheCountKeepingWhatWasCounted) {
    for (const std::string bad : {"\\a.exe,A---,1.1.2001", "", "\\x.exe"}) {
        SCOPED_TRACE(bad);
        TempDir dir;
        MakeCatalogue(dir.Path(), {{"OK", "", {Line("\\a.exe", 2097152)}},
                                   {"BAD", "", {Line("\\b.exe", 5000000), bad, Line("\\c.exe", 1)}},
                                   {"LATER", "", {Line("\\d.exe", 1)}}});
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        ScriptedProgress progress(query);
        const FileTypeCountResult result = CountFileTypes(query, {".exe"}, progress);
        EXPECT_EQ(result.walk.outcome, WalkOutcome::Failed);
        EXPECT_NE(result.walk.failure.find("fewer than four"), std::string::npos) << result.walk.failure;
        EXPECT_EQ(result.walk.records, 1);
        EXPECT_EQ(result.figures.totalMB, 2);
        EXPECT_EQ(result.figures.filesOfRecords, 1);
        EXPECT_EQ(result.figures.files, 2);
        EXPECT_EQ(result.figures.counts, Counts{2});
        EXPECT_EQ(progress.ended, 1);
        EXPECT_EQ(query.Position(), 1);
        EXPECT_FALSE(query.ControlsDisabled());
    }
}

// The failure names the disc of the short line, whether the lines were
// counted on the calling thread (the disc is read when the tally is added)
// or on counting threads (it is read with the record).
TEST_F(CountFileTypesTest, ShortLineIsReportedWithItsDiscOnAnyNumberOfThreads) {
    TempDir dir;
    MakeCatalogue(dir.Path(), {{"OK", "", {Line("\\a.exe", 1)}},
                               {"BAD", "", {Line("\\b.exe", 1), "\\x.exe"}},
                               {"LATER", "", {Line("\\d.exe", 1)}}});
    for (const int threads : {0, 1, 3}) {
        SCOPED_TRACE(threads);
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        ScriptedProgress progress(query);
        const FileTypeCountResult result = CountFileTypes(query, {".exe"}, progress, {}, threads);
        EXPECT_EQ(result.walk.outcome, WalkOutcome::Failed);
        EXPECT_NE(result.walk.failure.find("SUBORY of disc 2: the file-list line \"\\x.exe\""), std::string::npos)
            << result.walk.failure;
        EXPECT_EQ(result.walk.records, 1);
    }
}

TEST_F(CountFileTypesTest, StopAfterTheThirdRecordKeepsTheFiguresOfThree) {
    std::vector<Disc> discs;
    for (int n = 1; n <= 5; ++n) discs.push_back({"D" + std::to_string(n), "", {Line("\\a.exe", 1048576), Line("\\b", 0)}});
    Make(discs);
    ScriptedProgress progress(m_query);
    progress.StopAfter(3);
    std::vector<int64_t> seenAfterRecords;
    const FileTypeCountResult result = CountFileTypes(
        m_query, {".exe"}, progress, [&](const FileTypeCounts& figures) { seenAfterRecords.push_back(figures.files); });
    EXPECT_EQ(result.walk.outcome, WalkOutcome::Stopped);
    EXPECT_EQ(result.walk.records, 3);
    EXPECT_EQ(result.figures.files, 6);
    EXPECT_EQ(result.figures.totalMB, 3);
    EXPECT_EQ(result.figures.counts, Counts{3});
    EXPECT_EQ(seenAfterRecords, (std::vector<int64_t>{2, 4, 6}));
}

// Points the SUBORY memo of record recno (from 0) of the catalogue in dir
// past the end of main.dbt.
void PointMemoPastTheEnd(const std::filesystem::path& dir, uint32_t recno) {
    std::fstream dbf(dir / "main.dbf", std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[32];
    dbf.read(reinterpret_cast<char*>(head), sizeof head);
    const size_t headerLength = head[8] | head[9] << 8;
    const size_t recordLength = head[10] | head[11] << 8;
    size_t offset = 1;  // the deletion flag
    for (size_t field = 32; field + 1 < headerLength; field += 32) {
        char descriptor[32];
        dbf.seekg(std::streamoff(field));
        dbf.read(descriptor, sizeof descriptor);
        if (descriptor[0] == '\r') break;
        if (std::string(descriptor) == kSUBORY) {
            dbf.seekp(std::streamoff(headerLength + recno * recordLength + offset));
            dbf.write("     99999", 10);
            ASSERT_TRUE(dbf.good());
            return;
        }
        offset += uint8_t(descriptor[16]);
    }
    FAIL() << "no SUBORY field";
}

// The count the slow way, by the rules alone: the memo split into lines,
// each line by SplitCommaText, the name after the last "\" or ":" of the
// first token, the sizes added per disc; a line of fewer than four tokens
// ends it.
struct ReferenceFigures {
    WalkOutcome outcome = WalkOutcome::Done;
    int records = 0;
    int64_t files = 0;
    int64_t filesOfRecords = 0;
    int64_t totalMB = 0;
    Counts counts;
};

ReferenceFigures ReferenceCount(const Strings& memos, const Strings& types) {
    ReferenceFigures figures;
    figures.counts.assign(types.size(), 0);
    for (const std::string& memo : memos) {
        int64_t bytes = 0;
        for (const std::string& line : SplitMemoLines(memo)) {
            const Strings tokens = SplitCommaText(line);
            if (tokens.size() < 4) {
                figures.outcome = WalkOutcome::Failed;
                return figures;
            }
            bytes += SizeTokenValue(tokens[tokens.size() >= 6 ? 5 : 3]);
            const size_t separator = tokens[0].find_last_of("\\:");
            const std::string name = separator == std::string::npos ? tokens[0] : tokens[0].substr(separator + 1);
            const Counts found = ReferenceCounts({name}, types);
            for (size_t t = 0; t < types.size(); ++t) figures.counts[t] += found[t];
            ++figures.files;
        }
        figures.totalMB += bytes / 1048576;
        figures.filesOfRecords = figures.files;
        ++figures.records;
    }
    return figures;
}

// Random file lists of every odd kind of line (quoted paths, blanks, TAB and
// 0x01, six and more tokens, five, names with ":" and "\", Slovak letters,
// long paths across the 64-byte blocks, CR, LF and CR LF, a memo without a
// final break), counted with lists of types of every kind (Slovak letters,
// an empty type, more than 64 types, more than 64 letters), on the calling
// thread and with one to four counting threads: all agree with the rules.
TEST_F(CountFileTypesTest, AgreesWithTheRulesOnRandomFileListsOnAnyNumberOfThreads) {
    std::mt19937 random(11);
    const std::string letters = Utf8ToCp1250("abcdeABCDE.._xyzčČšŠžŽôÔ0123");
    const auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
    const auto text = [&](size_t minLength, size_t maxLength) {
        std::string s(minLength + random() % (maxLength - minLength + 1), ' ');
        for (char& c : s) c = pick(letters);
        return s;
    };
    const auto path = [&] {
        std::string p;
        const int parts = int(random() % 4);
        for (int i = 0; i < parts; ++i) p += (random() % 5 == 0 ? ":" : "\\") + text(0, random() % 8 == 0 ? 70 : 8);
        return p + "\\" + text(0, 10);
    };
    const Strings sizes = {"0", "1", "700000", "4400000000", "12kB", "-5", "+7", "", "99999999999999999999",
                           "123456789012345678", "9876543210987654", "12345678901234567", "00000000000000099",
                           "12345678", "123456789", "1x3"};
    const auto size = [&] { return random() % 3 == 0 ? sizes[random() % sizes.size()] : std::to_string(random()); };
    const auto line = [&]() -> std::string {
        switch (random() % 10) {
            case 0: return path() + ",A---,5.,3.,2003," + size();                          // six tokens
            case 1: return path() + ",A---,5.,3.,2003," + size() + ",x," + size();         // more
            case 2: return path() + ",A---,1.1.2001," + size() + "," + size();             // five
            case 3: return path() + ",A---,5. 3. 2003," + size();                          // blanks
            case 4: return "\"" + path() + " a\"\"b\",A---,1.1.2001," + size();            // quoted
            case 5: return path() + ",A-\t-,1.1.2001," + size() + (random() % 2 ? "\x01" : "");
            default: return path() + ",A---,1.1.2001," + size();
        }
    };
    const auto memo = [&](int lines) {
        std::string m;
        for (int i = 0; i < lines; ++i) {
            m += line();
            const unsigned lineBreak = random() % 6;
            if (i + 1 < lines || random() % 3 != 0) m += lineBreak == 0 ? "\n" : lineBreak == 1 ? "\r" : "\r\n";
        }
        return m;
    };
    Strings memos;
    for (int disc = 0; disc < 40; ++disc) memos.push_back(memo(disc % 6 == 5 ? 0 : int(random() % 60)));

    // The separators never belong to a name: "\\" and ":" must count nothing.
    Strings slovak = {".exe", "", Utf8ToCp1250("ŽILINA"), "a", Utf8ToCp1250("č"), Utf8ToCp1250("šč"), "_x", "e.",
                      "A", "0123", "\\", ":", "\\a"};
    Strings many(70);
    for (std::string& type : many) type = text(1, 3);
    Strings longer(12);
    for (std::string& type : longer) type = text(6, 9);  // over 64 letters: the automaton
    const std::vector<Strings> typeLists = {slovak, many, longer, {}};

    // Every way a count ends: all discs, a bad line on disc 30, the memo of
    // disc 33 out of reach, Stop! after disc 20. The records go to counting
    // threads sixteen at a time at most, so each ends in a later batch.
    enum class End { AllDone, BadLine, BadMemo, Stop };
    for (const End end : {End::AllDone, End::BadLine, End::BadMemo, End::Stop}) {
        Strings discMemos = memos;
        if (end == End::BadLine) discMemos[29] = memo(5) + "\r\n\\short,A---,1.1.2001\r\n" + memo(5);
        TempDir dir;
        CreateCatalogue(dir.Path());
        ResultSet query;
        OpenCatalogue(query, dir.Path());
        for (size_t disc = 0; disc < discMemos.size(); ++disc) {
            query.Insert();
            query.SetInteger(kPORADIE, int64_t(disc + 1));
            query.SetText(kSUBORY, discMemos[disc]);
            query.Post();
        }
        Strings counted = discMemos;
        if (end == End::BadMemo) {
            query.Close();
            PointMemoPastTheEnd(dir.Path(), 32);
            query.Open();
            counted.resize(32);
        }
        if (end == End::Stop) counted.resize(20);
        for (const Strings& types : typeLists) {
            const ReferenceFigures expected = ReferenceCount(counted, types);
            ASSERT_EQ(expected.outcome, end == End::BadLine ? WalkOutcome::Failed : WalkOutcome::Done);
            for (const int threads : {0, 1, 2, 3, 4}) {
                SCOPED_TRACE("end " + std::to_string(int(end)) + ", " + std::to_string(types.size()) + " types, " +
                             std::to_string(threads) + " threads");
                ScriptedProgress progress(query);
                if (end == End::Stop) progress.StopAfter(20);
                int afterRecordCalls = 0;
                const FileTypeCountResult result = CountFileTypes(
                    query, types, progress, [&](const FileTypeCounts&) { ++afterRecordCalls; }, threads);
                const WalkOutcome outcome = end == End::AllDone ? WalkOutcome::Done
                                            : end == End::Stop  ? WalkOutcome::Stopped
                                                                : WalkOutcome::Failed;
                EXPECT_EQ(result.walk.outcome, outcome) << result.walk.failure;
                EXPECT_EQ(result.walk.records, expected.records);
                EXPECT_EQ(afterRecordCalls, expected.records);
                EXPECT_EQ(progress.searched, expected.records);
                EXPECT_EQ(result.figures.files, expected.files);
                EXPECT_EQ(result.figures.filesOfRecords, expected.filesOfRecords);
                EXPECT_EQ(result.figures.totalMB, expected.totalMB);
                EXPECT_EQ(result.figures.counts, expected.counts);
                if (end == End::BadLine) {
                    EXPECT_NE(result.walk.failure.find("disc 30:"), std::string::npos) << result.walk.failure;
                }
                if (end == End::BadMemo) {
                    EXPECT_NE(result.walk.failure.find("memo block 99999"), std::string::npos) << result.walk.failure;
                }
                EXPECT_EQ(query.Position(), 1);
                EXPECT_FALSE(query.ControlsDisabled());
            }
        }
    }
}

TEST_F(CountFileTypesTest, ProgressThatCannotOpenCountsNothing) {
    Make({{"D", "", {Line("\\a.exe", 1)}}, {"E", "", {}}});
    m_query.MoveTo(2);
    ScriptedProgress progress(m_query);
    progress.RefuseToOpen();
    const FileTypeCountResult result = Count({".exe"}, progress);
    EXPECT_EQ(result.walk.outcome, WalkOutcome::NoProgress);
    EXPECT_EQ(result.figures.files, 0);
    EXPECT_EQ(result.figures.counts, Counts{0});
    EXPECT_EQ(progress.ended, 0);
    EXPECT_EQ(m_query.Position(), 1);
    EXPECT_FALSE(m_query.ControlsDisabled());
}

TEST(StatisticsFileTest, LinesAreTheHeadOneRowPerTypeAndTheFileCount) {
    const std::vector<FileTypeRow> rows = {{".exe", "12"}, {"", ""}, {Utf8ToCp1250("nastavenie_programu_dlhe.ini"), "3"}};
    const Strings expected = {"Štatistika, Mavora",
                              "Celkovo počet MB zaznamenaných v databáze: 4096",
                              "------------------------------------",
                              "",
                              "Typ:                   Súborov:",
                              "-------------------------------",
                              ".exe                   12             ",
                              "                                      ",
                              "nastavenie_programu_dlhe.ini 3              ",
                              "",
                              "Súborov celkom: 345"};
    Strings lines;
    for (const std::string& line : StatisticsFileLines(4096, rows, "345")) lines.push_back(Cp1250ToUtf8(line));
    EXPECT_EQ(lines, expected);
}

// Defaults of a first start, the ".exe" of an entry that Items promises but
// the file lacks, and a list of one empty row that comes back as one.
TEST(StatisticsSettingsTest, LoadsDefaultsAndRoundTripsTheTypeList) {
    TempDir dir;
    IniFile ini(dir / "mavora.ini");
    StatisticsSettings first = LoadStatisticsSettings(ini, "15.12.2026");
    EXPECT_EQ(first.lastDate, "15.12.2026");
    EXPECT_EQ(first.lastMB, 0);
    EXPECT_EQ(first.files, 0);
    EXPECT_TRUE(first.types.empty());

    SaveStatisticsSettings(ini, "16.12.2026", {""}, 77, "4096");
    StatisticsSettings again = LoadStatisticsSettings(ini, "17.12.2026");
    EXPECT_EQ(again.lastDate, "16.12.2026");
    EXPECT_EQ(again.lastMB, 4096);
    EXPECT_EQ(again.files, 77);
    EXPECT_EQ(again.types, Strings{""});
    FileTypeList list;
    for (const std::string& type : again.types) list.Put(type);
    EXPECT_EQ(list.Types(), Strings{""});

    SaveStatisticsSettings(ini, "16.12.2026", {".exe", ".mp3", "setup"}, 1, "not a number");
    SaveStatisticsSettings(ini, "16.12.2026", {".iso"}, 1, "99999999999");
    EXPECT_EQ(ini.ReadString("Statistics", "Item2", ""), ".mp3");  // left over from the longer list
    again = LoadStatisticsSettings(ini, "");
    EXPECT_EQ(again.types, Strings{".iso"});
    EXPECT_EQ(again.lastMB, 0);

    ini.WriteInteger("Statistics", "Items", 2);
    ini.WriteString("Statistics", "Item1", "");
    ini.WriteString("Statistics", "Item2", "");
    TempDir other;
    IniFile promised(other / "mavora.ini");
    promised.WriteInteger("Statistics", "Items", 2);
    EXPECT_EQ(LoadStatisticsSettings(promised, "").types, (Strings{".exe", ".exe"}));
}

}  // namespace
