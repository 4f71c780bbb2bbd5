#include "search/Variations.h"

#include <gtest/gtest.h>

#include <random>

#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora {
namespace {

std::string Cp(std::u8string_view utf8) { return Utf8ToCp1250(std::string(utf8.begin(), utf8.end())); }

std::vector<std::string> CpList(std::initializer_list<std::u8string_view> items) {
    std::vector<std::string> out;
    for (auto item : items) out.push_back(Cp(item));
    return out;
}

TEST(VariationsTest, ListLengthsOfTheAcceptanceTable) {
    const struct {
        std::u8string_view text;
        size_t count;
    } cases[] = {
        {u8"A", 7},         {u8"ab", 7},         {u8"Lúč", 11},          {u8"ES", 40},
        {u8"ŽENA", 82},     {u8"SLOVO", 1078},   {u8"ZLATO", 2687},      {u8"CESTA", 1713},
        {u8"SLOVENSKO", 5774}, {u8"ZELEZNICA", 150056}, {u8"1", 1},      {u8"", 1},
    };
    for (const auto& c : cases) {
        const std::string text = Cp(c.text);
        SCOPED_TRACE(Cp1250ToUtf8(text));
        const VariationList list = MakeVariations(text);
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(CountVariations(text), c.count);
        ASSERT_GT(list.Count(), 0u);
        EXPECT_EQ(list[list.Count() - 1], text) << "the input is always the last entry";
        for (size_t i = 0; i < list.Count(); ++i) ASSERT_EQ(list[i].size(), text.size());
    }
}

TEST(VariationsTest, WholeListsInTheirOrderWithDuplicates) {
    EXPECT_EQ(MakeVariations(Cp(u8"A")).ToVector(), CpList({u8"Á", u8"Ä", u8"Â", u8"Á", u8"Ä", u8"Â", u8"A"}));
    EXPECT_EQ(MakeVariations("ab").ToVector(), CpList({u8"áb", u8"äb", u8"âb", u8"áb", u8"äb", u8"âb", u8"ab"}));
    EXPECT_EQ(MakeVariations(Cp(u8"Lúč")).ToVector(),
              CpList({u8"Ĺúč", u8"Ľúč", u8"Łúč", u8"Ĺúč", u8"Ľúč", u8"Łúč", u8"Luč", u8"Lúc", u8"Luč", u8"Luc",
                      u8"Lúč"}));
    EXPECT_EQ(MakeVariations("ES").ToVector(),
              CpList({u8"ĚS", u8"ĘS", u8"ÉS", u8"EŚ", u8"EŞ", u8"EŠ",                               // step 1
                      u8"ĚS", u8"ĘS", u8"ÉS", u8"ÉŚ", u8"ÉŞ", u8"ÉŠ",                               // step 2
                      u8"ĚŚ", u8"ĚŞ", u8"ĚŠ", u8"ĘŚ", u8"ĘŞ", u8"ĘŠ", u8"ÉŚ", u8"ÉŞ", u8"ÉŠ",       // step 3
                      u8"ĚŚ", u8"ĘŚ", u8"ÉŚ", u8"ĚŞ", u8"ĘŞ", u8"ÉŞ", u8"ĚŠ", u8"ĘŠ", u8"ÉŠ",
                      u8"ĚŚ", u8"ĚŞ", u8"ĚŠ", u8"ĘŚ", u8"ĘŞ", u8"ĘŠ", u8"ÉŚ", u8"ÉŞ", u8"ÉŠ",
                      u8"ES"}));
}

TEST(VariationsTest, TextsWithoutFormsGiveTheirBaseLettersAndThemselves) {
    EXPECT_EQ(MakeVariations(Cp(u8"Ú")).ToVector(), CpList({u8"U", u8"U", u8"Ú"}));
    EXPECT_EQ(MakeVariations("BFG").ToVector(), CpList({u8"BFG"}));
    EXPECT_EQ(MakeVariations("").ToVector(), std::vector<std::string>{""});
    // Accented letters get no forms, plain ones no base letter; ö and ü are
    // not in the table at all.
    EXPECT_EQ(MakeVariations(Cp(u8"öÚb")).ToVector(), CpList({u8"öUb", u8"öUb", u8"öÚb"}));
    // Blanks, underscores and digits are copied into every entry.
    for (const std::string& entry : MakeVariations("a 1_").ToVector()) {
        EXPECT_EQ(entry.substr(1), " 1_");
    }
}

TEST(VariationsTest, CountingAgreesWithBuildingAndAllEntriesFoldAlike) {
    // Letters with three, two, one and no forms, accented letters, both cases,
    // digits and blanks.
    const std::string alphabet = Cp(u8"aAcdEilnoRsTuyzZbx1 _áÁčŽúÚöĽ");
    std::mt19937 rng(8);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 7);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (size_t n = length(rng); n > 0; --n) text += alphabet[pick(rng)];
        SCOPED_TRACE(Cp1250ToUtf8(text));
        const VariationList list = MakeVariations(text);
        ASSERT_EQ(CountVariations(text), list.Count());
        const std::string folded = FoldText(text);
        for (size_t i = 0; i < list.Count(); ++i) ASSERT_EQ(FoldText(list[i]), folded) << i;
    }
}

TEST(VariationsTest, ListsBeyondTheLimitsAreRefusedBeforeAnythingIsBuilt) {
    // 1078 entries of 5 bytes.
    EXPECT_NO_THROW(MakeVariations("SLOVO", {1078, 1 << 20}));
    EXPECT_THROW(MakeVariations("SLOVO", {1077, 1 << 20}), Failure);
    EXPECT_NO_THROW(MakeVariations("SLOVO", {1 << 20, 5390}));
    EXPECT_THROW(MakeVariations("SLOVO", {1 << 20, 5389}), Failure);

    // A long word: the list would triple with every letter. Counting stops at
    // the limit instead of following it.
    const std::string longWord(40, 'A');
    EXPECT_FALSE(VariationsFit(CountVariations(longWord), longWord.size()));
    EXPECT_THROW(MakeVariations(longWord), Failure);
    EXPECT_THROW(MakeVariations("ZELEZNICAZELEZNICA"), Failure);
    // Letters with one form grow slowly; a very long text of them is refused
    // by its bytes.
    EXPECT_EQ(CountVariations(std::string(40, 'i')), 17211u);
    EXPECT_THROW(MakeVariations(std::string(3000, 'i')), Failure);
    EXPECT_EQ(MakeVariations("ZELEZNICAZ").Count(), 372851u);
}

}  // namespace
}  // namespace mavora
