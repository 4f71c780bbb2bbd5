/*
 * Tests the file list line helpers with tables of named cases. SplitCommaText cuts a line into
 * tokens, ParseFileListLine turns those tokens into a FileListEntry according to how many there
 * are, and FormatFileListLine builds a line from a full path, attribute bits, size and date. Two
 * tests feed FormatFileListLine's output back through ParseFileListLine, and one feeds
 * JoinMemoLines' output back through SplitMemoLines, so the writers and readers are checked
 * against each other. Each case's name is streamed into its failure message so a failing row can
 * be found.
 */
#include "catalogue/FileListLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mavora;

namespace {

using Tokens = std::vector<std::string>;

// One row of the SplitCommaText table: the raw line and the exact tokens expected, in order.
struct SplitCase {
    const char* name;
    std::string line;
    Tokens tokens;
};

// Blanks and control bytes end a token and are consumed around commas, so "a , b" gives two
// tokens, not four. A comma always opens a new token, even at the very end ("a,b," gives a final
// ""). Quotes keep commas and blanks inside a token, and a doubled quote stands for one quote.
// Bytes above 0x7F stay in the token. The older date form "5. 3. 2003" splits into three tokens,
// which ParseFileListLine later joins again.
TEST(FileListLine, SplitCommaTextFollowsItsRules) {
    const std::vector<SplitCase> cases = {
        {"plain four fields", "\\a.txt,A---,5.3.2003,12", {"\\a.txt", "A---", "5.3.2003", "12"}},
        {"empty line", "", {}},
        {"only blanks and controls", " \t\r\n ", {}},
        {"leading blanks and controls skipped", " \t\x01x,y", {"x", "y"}},
        {"two commas give an empty token", "a,,b", {"a", "", "b"}},
        {"comma at the very end gives a final empty token", "a,b,", {"a", "b", ""}},
        {"comma and blanks at the end", "a, ", {"a", ""}},
        {"blank ends a token and separates", "a b", {"a", "b"}},
        {"blanks around the comma are consumed", "a , b", {"a", "b"}},
        {"control character ends a token", "a\tb", {"a", "b"}},
        {"quoted token keeps commas and blanks", "\"a, b\",c", {"a, b", "c"}},
        {"doubled quote inside stands for one", "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"unclosed quote runs to the end", "\"abc", {"abc"}},
        {"empty quoted token", "\"\",x", {"", "x"}},
        {"older date with two blanks", "\\f,A---,5. 3. 2003,10", {"\\f", "A---", "5.", "3.", "2003", "10"}},
        {"CP1250 bytes above 0x7F are text", "\\\x9A\xE1l,A---,1.1.2000,0", {"\\\x9A\xE1l", "A---", "1.1.2000", "0"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.line), c.tokens) << c.name;
}

// One row of the parse table: the expected ParseResult and the four fields the entry must hold
// afterwards.
struct ParseCase {
    const char* name;
    std::string line;
    ParseResult result;
    FileListEntry entry;
};

// The result depends only on the token count. 0 gives Empty, 4 gives Entry directly, and 6 or more
// give Entry with tokens 3 to 5 joined as the date ("5.","3.","2003" gives "5.3.2003") and token 6
// as the size. Counts 1, 2, 3 and 5 give Unmapped with only the path kept. A trailing comma adds
// an empty token, so a four-field line ending in a comma has 5 tokens and is Unmapped.
TEST(FileListLine, ParseFileListLineByTokenCount) {
    const std::vector<ParseCase> cases = {
        {"0 tokens", "", ParseResult::Empty, {}},
        {"0 tokens, blanks only", "   ", ParseResult::Empty, {}},
        {"1 token", "\\a", ParseResult::Unmapped, {"\\a", "", "", ""}},
        {"2 tokens", "\\a,A---", ParseResult::Unmapped, {"\\a", "", "", ""}},
        {"3 tokens", "\\a,A---,1.2.2003", ParseResult::Unmapped, {"\\a", "", "", ""}},
        {"4 tokens", "\\Music\\My_Song.mp3,A-A-,5.3.2003,4711", ParseResult::Entry,
         {"\\Music\\My_Song.mp3", "A-A-", "5.3.2003", "4711"}},
        {"5 tokens", "\\a,A---,5.,3.,2003", ParseResult::Unmapped, {"\\a", "", "", ""}},
        {"6 tokens, older date form", "\\a,A---,5.,3.,2003,99", ParseResult::Entry, {"\\a", "A---", "5.3.2003", "99"}},
        {"older line as stored, blanks in the date", "\\a,A---,5. 3. 2003,99", ParseResult::Entry,
         {"\\a", "A---", "5.3.2003", "99"}},
        {"7 tokens, the seventh ignored", "\\a,A---,5.,3.,2003,99,extra", ParseResult::Entry,
         {"\\a", "A---", "5.3.2003", "99"}},
        {"final comma makes 5 tokens", "\\a,A---,5.3.2003,1,", ParseResult::Unmapped, {"\\a", "", "", ""}},
    };
    for (const auto& c : cases) {
        // Each entry is pre-filled with "stale", so every case shows that the parse overwrites or
        // clears all four fields, Empty and Unmapped included.
        FileListEntry entry{"stale", "stale", "stale", "stale"};
        EXPECT_EQ(ParseFileListLine(c.line, entry), c.result) << c.name;
        EXPECT_EQ(entry.path, c.entry.path) << c.name;
        EXPECT_EQ(entry.attributes, c.entry.attributes) << c.name;
        EXPECT_EQ(entry.date, c.entry.date) << c.name;
        EXPECT_EQ(entry.size, c.entry.size) << c.name;
    }
}

// A blank becomes '_' and a comma becomes '@'. Tabs, semicolons and high bytes pass through
// unchanged.
TEST(FileListLine, MaskSeparatorsReplacesOnlyBlanksAndCommas) {
    EXPECT_EQ(MaskSeparators("MY DISC, VOL 2"), "MY_DISC@_VOL_2");
    EXPECT_EQ(MaskSeparators("a\tb;c\x9A"), "a\tb;c\x9A");
    EXPECT_EQ(MaskSeparators(""), "");
}

struct FormatCase {
    const char* name;
    std::string fullPath;
    uint32_t attributes;
    int64_t size;
    int year, month, day;
    std::string line;
};

// The drive prefix is dropped and the rest of the path is masked. The attributes are four
// positions in the order archive, hidden, read-only, system, so archive plus read-only gives
// "A-A-". The date is day.month.year without leading zeros. A directory is written with size 0
// whatever size is passed, and the directory bit is not shown. Sizes at or above 2^31 are written
// in full.
TEST(FileListLine, FormatFileListLine) {
    const std::vector<FormatCase> cases = {
        {"documented example", "C:\\Music\\My Song.mp3", kAttrArchive | kAttrReadOnly, 4711, 2003, 3, 5,
         "\\Music\\My_Song.mp3,A-A-,5.3.2003,4711"},
        {"all four attributes in their positions", "D:\\x", kAttrArchive | kAttrHidden | kAttrReadOnly | kAttrSystem, 1,
         2010, 12, 31, "\\x,AAAA,31.12.2010,1"},
        {"hidden only", "D:\\x", kAttrHidden, 1, 2010, 1, 1, "\\x,-A--,1.1.2010,1"},
        {"system only", "D:\\x", kAttrSystem, 1, 2010, 1, 1, "\\x,---A,1.1.2010,1"},
        {"folder: size 0, folder bit not shown", "E:\\Music", kAttrDirectory, 4096, 2003, 3, 5,
         "\\Music,----,5.3.2003,0"},
        {"zero-byte file", "E:\\Music", 0, 0, 2003, 3, 5, "\\Music,----,5.3.2003,0"},
        {"comma in the path", "E:\\a,b c", 0, 7, 2003, 3, 5, "\\a@b_c,----,5.3.2003,7"},
        {"2 GiB written as its true value", "E:\\big.iso", 0, 2147483648LL, 2020, 6, 1,
         "\\big.iso,----,1.6.2020,2147483648"},
        {"beyond 4 GiB", "E:\\big.mkv", 0, 5000000000LL, 2020, 6, 1, "\\big.mkv,----,1.6.2020,5000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileListLine(c.fullPath, c.attributes, c.size, c.year, c.month, c.day), c.line) << c.name;
}

// A folder and a zero-byte file with the same date give lines that differ only in the path, so
// once parsed, no other field tells them apart.
TEST(FileListLine, FolderAndZeroByteFileDifferOnlyInPath) {
    const std::string folder = FormatFileListLine("E:\\Docs", kAttrDirectory, 0, 2003, 3, 5);
    const std::string file = FormatFileListLine("E:\\Docs.txt", 0, 0, 2003, 3, 5);
    FileListEntry a, b;
    ASSERT_EQ(ParseFileListLine(folder, a), ParseResult::Entry);
    ASSERT_EQ(ParseFileListLine(file, b), ParseResult::Entry);
    EXPECT_NE(a.path, b.path);
    EXPECT_EQ(a.attributes, b.attributes);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.size, b.size);
}

// Masking cannot be undone: "My Music" and "A, B" come back as "My_Music" and "A@_B". The size
// 2147483648 survives as text.
TEST(FileListLine, FormattedLineReadsBack) {
    const std::string line = FormatFileListLine("C:\\My Music\\A, B.mp3", kAttrArchive, 2147483648LL, 1999, 9, 9);
    FileListEntry entry;
    ASSERT_EQ(ParseFileListLine(line, entry), ParseResult::Entry);
    EXPECT_EQ(entry.path, "\\My_Music\\A@_B.mp3");
    EXPECT_EQ(entry.attributes, "A---");
    EXPECT_EQ(entry.date, "9.9.1999");
    EXPECT_EQ(entry.size, "2147483648");
}

// One row of the memo table: the raw memo text and the lines expected from it.
struct MemoCase {
    const char* name;
    std::string memo;
    std::vector<std::string> lines;
};

// CR LF, a lone CR or a lone LF each end a line. A final line break adds no line, so "\r\n" alone
// is one empty line and an empty memo has none.
TEST(FileListLine, SplitMemoLines) {
    const std::vector<MemoCase> cases = {
        {"empty memo", "", {}},
        {"final CR LF gives no extra line", "a\r\nb\r\n", {"a", "b"}},
        {"without final CR LF", "a\r\nb", {"a", "b"}},
        {"lone LF and lone CR end lines", "a\nb\rc", {"a", "b", "c"}},
        {"empty line in the middle is kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"only a line break", "\r\n", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitMemoLines(c.memo), c.lines) << c.name;
}

// JoinMemoLines ends every line with CR LF, the last one included. Since SplitMemoLines adds no
// line for a final break, splitting the joined text gives back the same lines, an empty middle
// line included.
TEST(FileListLine, JoinMemoLinesEndsEveryLineAndRoundTrips) {
    EXPECT_EQ(JoinMemoLines({}), "");
    EXPECT_EQ(JoinMemoLines({"a", "b"}), "a\r\nb\r\n");
    const std::vector<std::string> lines = {"\\x,A---,1.1.2000,0", "", "\\y,----,2.2.2002,5"};
    EXPECT_EQ(SplitMemoLines(JoinMemoLines(lines)), lines);
}

}  // namespace
