/*
 * Tests the search text helpers: splitting a typed query into terms, taking the first comma item,
 * turning blanks into underscores, parsing a typed date, and the case- and accent-folding
 * substring scan. Most tests check the production function against a plain step-by-step version,
 * first on fixed cases and then on thousands of random strings. The random generators use fixed
 * seeds, so a failing round repeats on every run and its text is printed with the failure.
 */
#include <gtest/gtest.h>

#include <random>

#include "catalogue/FileListLine.h"
#include "search/FoldedNeedle.h"
#include "search/SearchText.h"
#include "search/Variations.h"
#include "shared/Cp1250.h"

namespace mavora {
namespace {

using Terms = std::vector<std::string>;

// The term rule written out step by step.
Terms LiteralSplitTerms(std::string s) {
    if (s.empty()) return {};
    // Only one leading plus is dropped, so "++a" becomes "+a" and gives the term "+a".
    if (s[0] == '+') s.erase(0, 1);
    // The bound is taken from the length before any erase. The size check on the next line keeps
    // the index inside the string after plus signs have been removed.
    const long m = long(s.size()) - 1;
    // A plus is erased only where it directly follows a blank. For " ++a", i=1 erases the first
    // plus and gives " +a". At i=2 the character before the remaining plus is a plus, not a blank,
    // so it stays and the term is "+a".
    for (long i = 1; i <= m; ++i)
        if (size_t(i) + 1 <= s.size() && s[size_t(i) - 1] == ' ' && s[size_t(i)] == '+') s.erase(size_t(i), 1);
    // The rest of the rule is the comma split. The cases below pin down its empty items, quoting
    // and doubled quotes.
    return SplitCommaText(s);
}

TEST(SearchTextTest, FulltextTerms) {
    const struct {
        const char* text;
        Terms terms;
    } cases[] = {
        {"+SLNKO +MORE", {"SLNKO", "MORE"}},
        {"SLNKO+MORE", {"SLNKO+MORE"}},
        {"", {}},
        {"+", {}},
        {"   ", {}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"\"a b, c\" d", {"a b, c", "d"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {" ++a", {"+a"}},
        {"a  +b", {"a", "b"}},
        {"++a", {"+a"}},
        {"a +", {"a"}},
    };
    // Each fixed case is checked against both the production function and the literal rule, so a
    // wrong expected value cannot hide behind agreement between the two.
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTerms(c.text), c.terms) << c.text;
        EXPECT_EQ(LiteralSplitTerms(c.text), c.terms) << c.text;
    }
    std::mt19937 rng(3);
    const std::string alphabet = " +,\"ab\t";
    // The alphabet mixes blanks, plus signs, commas, quotes and TABs in texts of up to nine
    // characters, which reaches the combinations the fixed cases leave out.
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (size_t n = rng() % 10; n > 0; --n) text += alphabet[rng() % alphabet.size()];
        ASSERT_EQ(SplitTerms(text), LiteralSplitTerms(text)) << "[" << text << "]";
    }
}

TEST(SearchTextTest, FirstItemIsTheFirstTokenOfTheSplit) {
    std::mt19937 rng(4);
    const std::string alphabet = " ,\"a\t\x01";
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        for (size_t n = rng() % 9; n > 0; --n) line += alphabet[rng() % alphabet.size()];
        const std::vector<std::string> tokens = SplitCommaText(line);
        std::string item;
        // FirstCommaItem must report success exactly when the split yields at least one token, and
        // it must produce the same first token. The \x01 byte checks that a control character is
        // not treated as a blank.
        ASSERT_EQ(FirstCommaItem(line, item), !tokens.empty()) << "[" << line << "]";
        if (!tokens.empty()) {
            ASSERT_EQ(item, tokens[0]) << "[" << line << "]";
        }
    }
    EXPECT_EQ(SpacesToUnderscores("moje mp3  x"), "moje_mp3__x");
}

TEST(SearchTextTest, DatesTypedInTheDialog) {
    using dbase::DbfDate;
    const struct {
        const char* text;
        std::optional<DbfDate> date;
    } cases[] = {
        {"1.3.2004", DbfDate{2004, 3, 1}},
        {"01.03.2004", DbfDate{2004, 3, 1}},
        {" 1. 3. 2004 ", DbfDate{2004, 3, 1}},
        {"1.3.2004.", DbfDate{2004, 3, 1}},
        {"1.3.04", DbfDate{2004, 3, 1}},
        {"1.3.80", DbfDate{1980, 3, 1}},
        {"1.3", DbfDate{2026, 3, 1}},
        {"29.2.2004", DbfDate{2004, 2, 29}},
        {"1.1.1900", DbfDate{1900, 1, 1}},
        {"29.2.2003", std::nullopt},
        {"31.4.2004", std::nullopt},
        {"0.1.2004", std::nullopt},
        {"1.13.2004", std::nullopt},
        {"1.3.", std::nullopt},
        {"1/3/2004", std::nullopt},
        {"", std::nullopt},
        {"1.3.2004x", std::nullopt},
        {"12345.1.2004", std::nullopt},
    };
    // The second argument acts as the current year: "1.3" with no year takes 2026. Two-digit years
    // map 04 to 2004 and 80 to 1980. Impossible days, a trailing letter, slashes and an oversized
    // day are rejected.
    for (const auto& c : cases) EXPECT_EQ(ParseShortDate(c.text, 2026), c.date) << c.text;
}

// The scan against a plain comparison of folded windows, on texts with high
// bytes, line breaks and lengths around the sixteen-byte steps.
TEST(FoldedNeedleTest, FindsExactlyTheFoldedWindows) {
    std::mt19937 rng(5);
    const std::string alphabet = std::string("aAzZ\r\n._1") + Utf8ToCp1250("žŽźáÁöÖŁłü");
    std::vector<size_t> found;
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        // Texts run up to 69 bytes, and the alphabet includes single-byte CP1250 letters that the
        // folding table covers and letters it does not.
        for (size_t n = rng() % 70; n > 0; --n) text += alphabet[rng() % alphabet.size()];
        std::string needle;
        // Half the needles are cut out of the text itself, so most rounds have at least one match.
        // The other half are random and usually test the no-match path.
        if (!text.empty() && rng() % 2) {
            const size_t from = rng() % text.size();
            needle = text.substr(from, 1 + rng() % std::min<size_t>(5, text.size() - from));
        } else {
            for (size_t n = 1 + rng() % 3; n > 0; --n) needle += alphabet[rng() % alphabet.size()];
        }
        const FoldedNeedle fn(needle);
        found.clear();
        fn.FindAll(text, found);
        std::vector<size_t> expected;
        const std::string foldedText = FoldText(text), foldedNeedle = FoldText(needle);
        // The reference scan compares every window of the folded text with the folded needle. It
        // accepts overlapping matches, so FindAll must report them too.
        for (size_t i = 0; i + needle.size() <= text.size(); ++i)
            if (foldedText.compare(i, needle.size(), foldedNeedle) == 0) expected.push_back(i);
        ASSERT_EQ(found, expected) << round;
        // CrossesLines must be true exactly when the folded needle contains a CR or LF.
        EXPECT_EQ(fn.CrossesLines(), foldedNeedle.find_first_of("\r\n") != std::string::npos);
    }
    // Folding: case, and the accents of the table only.
    EXPECT_EQ(FoldText(Utf8ToCp1250("žluťoučký Kôň ÖL ąę")), Utf8ToCp1250("ZLUTOUCKY KON ÖL ĄE"));
}

}  // namespace
}  // namespace mavora
