#include "catalogue/MemoLines.h"

#include <gtest/gtest.h>

#include <random>

#include "catalogue/FileListLine.h"

using namespace mavora;

namespace {

// The line rule byte by byte: CR LF, a lone CR or a lone LF ends a line; a
// final line break gives no extra line. SplitMemoLines now reads through the
// walk under test, so it cannot be the reference here.
std::vector<std::string> LinesByteByByte(std::string_view memo) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < memo.size(); ++i) {
        if (memo[i] != '\r' && memo[i] != '\n') continue;
        lines.emplace_back(memo.substr(start, i - start));
        if (memo[i] == '\r' && i + 1 < memo.size() && memo[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < memo.size()) lines.emplace_back(memo.substr(start));
    return lines;
}

// Random memos of every length around the 64-byte blocks of the reader,
// made of the bytes that matter to it: the lines must be those of the rule
// byte by byte (and of SplitMemoLines), the tokens those of SplitCommaText,
// and MemoLineFinder must find the same line around each of its bytes.
TEST(MemoLinesTest, AgreesWithSplitMemoLinesAndSplitCommaText) {
    const std::string alphabet = std::string("ab\xE8\x9E.,,,\\\\:\" \t\r\n\r\n", 18) + std::string(1, '\0');
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        std::string memo(random() % 300, ' ');
        for (char& c : memo) c = alphabet[random() % alphabet.size()];
        // Every other round few line breaks: lines longer than 64 bytes.
        if (round % 2 == 1)
            for (char& c : memo)
                if ((c == '\r' || c == '\n') && random() % 16 != 0) c = 'a';
        const std::vector<std::string> expected = LinesByteByByte(memo);
        std::vector<std::string> seen;
        MemoLineFinder finder(memo);
        ForEachMemoLine(memo, [&](const MemoLine& line) {
            seen.emplace_back(line.text);
            const size_t start = size_t(line.text.data() - memo.data());
            for (size_t at = start; at < start + line.text.size(); ++at) {
                const MemoLineFinder::Span span = finder.At(at);
                EXPECT_EQ(span.start, start) << line.text;
                EXPECT_EQ(span.end, start + line.text.size()) << line.text;
            }
            const bool plain = line.text.find_first_of(std::string("\" \t\r\n\0", 6)) == std::string_view::npos;
            EXPECT_EQ(line.plain, plain) << line.text;
            if (line.plain) {
                const std::vector<std::string> tokens = SplitCommaText(line.text);
                EXPECT_EQ(line.PlainTokenCount(), int(tokens.size())) << line.text;
                for (int t = 0; t < std::min(line.PlainTokenCount(), 6); ++t)
                    EXPECT_EQ(line.PlainToken(t), tokens[size_t(t)]) << line.text;
                if (!tokens.empty()) {
                    const size_t separator = tokens[0].find_last_of("\\:");
                    EXPECT_EQ(line.PlainName(),
                              separator == std::string::npos ? tokens[0] : tokens[0].substr(separator + 1))
                        << line.text;
                }
            }
            return true;
        });
        ASSERT_EQ(seen, expected) << "round " << round;
        ASSERT_EQ(SplitMemoLines(memo), expected) << "round " << round;
        // The walk that gives short plain lines as comma bits: the same
        // lines, the bits where the commas are, the same name start.
        std::vector<std::string> seenWithBits;
        ForEachMemoLine<true>(memo, [&](const MemoLine& line) {
            seenWithBits.emplace_back(line.text);
            if (line.plain && line.text.size() <= 64) {
                uint64_t bits = 0;
                for (size_t at = 0; at < line.text.size(); ++at)
                    if (line.text[at] == ',') bits |= uint64_t(1) << at;
                EXPECT_EQ(line.commaBits, bits) << line.text;
                const std::string_view path = line.text.substr(0, line.text.find(','));
                const size_t separator = path.find_last_of("\\:");
                EXPECT_EQ(line.nameStart, separator == std::string_view::npos ? 0 : separator + 1) << line.text;
            }
            return true;
        });
        ASSERT_EQ(seenWithBits, expected) << "round " << round;
    }
}

// A last line without a line break that ends exactly at the end of a block,
// with or without its name separator in an earlier block.
TEST(MemoLinesTest, PathsEndingWithTheMemo) {
    for (const size_t length : {63, 64, 65, 127, 128, 129}) {
        for (const std::string& head : {std::string("\\dir\\"), std::string("x:")}) {
            const std::string memo = head + std::string(length - head.size(), 'n');
            std::vector<std::string_view> names;
            ForEachMemoLine(memo, [&](const MemoLine& line) {
                names.push_back(line.PlainName());
                return true;
            });
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0], std::string(length - head.size(), 'n')) << length;
        }
    }
}

TEST(MemoLinesTest, StopsWhenAskedAndGivesNoLineForAnEmptyMemo) {
    int lines = 0;
    EXPECT_TRUE(ForEachMemoLine("", [&](const MemoLine&) { return ++lines > 0; }));
    EXPECT_EQ(lines, 0);
    EXPECT_FALSE(ForEachMemoLine("a\r\nb\r\nc", [&](const MemoLine&) { return ++lines < 2; }));
    EXPECT_EQ(lines, 2);
}

}  // namespace
