#include "maintenance/MemoLineScan.h"

#include <gtest/gtest.h>

#include <random>

#include "catalogue/FileListLine.h"

using namespace mavora;

namespace {

// Random memos of every length around the 64-byte blocks of the scanner,
// made of the bytes that matter to it: the lines and tokens must be those
// of SplitMemoLines and SplitCommaText.
TEST(MemoLineScanTest, AgreesWithSplitMemoLinesAndSplitCommaText) {
    const std::string alphabet = std::string("ab\xE8\x9E.,,,\\\\:\" \t\r\n\r\n", 18) + std::string(1, '\0');
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        std::string memo(random() % 300, ' ');
        for (char& c : memo) c = alphabet[random() % alphabet.size()];
        const std::vector<std::string> expected = SplitMemoLines(memo);
        std::vector<std::string> seen;
        ForEachMemoLine(memo, [&](const MemoLine& line) {
            seen.emplace_back(line.text);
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
    }
}

// A last line without a line break that ends exactly at the end of a block,
// with or without its name separator in an earlier block.
TEST(MemoLineScanTest, PathsEndingWithTheMemo) {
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

TEST(MemoLineScanTest, StopsWhenAskedAndGivesNoLineForAnEmptyMemo) {
    int lines = 0;
    EXPECT_TRUE(ForEachMemoLine("", [&](const MemoLine&) { return ++lines > 0; }));
    EXPECT_EQ(lines, 0);
    EXPECT_FALSE(ForEachMemoLine("a\r\nb\r\nc", [&](const MemoLine&) { return ++lines < 2; }));
    EXPECT_EQ(lines, 2);
}

}  // namespace
