#include "shared/Cp1250.h"
#include "shared/Cp1250Undefined.h"

#include <gtest/gtest.h>

using namespace mavora;

TEST(Cp1250, EveryDefinedByteSurvivesARoundTripThroughUtf8) {
    std::string all;
    for (int i = 1; i < 256; ++i)
        if (!Cp1250Undefined(static_cast<unsigned char>(i))) all += static_cast<char>(i);
    EXPECT_EQ(all.size(), 250u);
    EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(all)), all);
}

// The five bytes the code page leaves undefined read as the C1 controls of
// the same value, but those controls never become the bytes again: other
// readers refuse a table that holds them.
TEST(Cp1250, TheFiveUndefinedBytesAreNeverProduced) {
    std::string out;
    EXPECT_EQ(Utf8ToCp1250("x\xC2\x81y\xC2\x83\xC2\x88\xC2\x90z\xC2\x98", out, false), 5u);
    EXPECT_EQ(out, "x?y???z?");
    EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8("\x81\x83\x88\x90\x98")), "?????");
    std::string stored = "a\x81\x8A\x98" "b";  // 0x8A is Š
    EXPECT_EQ(ReplaceUndefinedCp1250(stored), 2u);
    EXPECT_EQ(stored, "a?\x8A?b");
}

TEST(Cp1250, SlovakLettersAndSigns) {
    struct Case {
        const char* utf8;  // this source file is UTF-8
        const char* cp1250;
    } cases[] = {
        {"Žltučký kôň", "\x8Eltu\xE8k\xFD k\xF4\xF2"},
        {"Ľudovít Štúr", "\xBCudov\xEDt \x8At\xFAr"},
        {"€ „úvodzovky“ – ™", "\x80 \x84\xFAvodzovky\x93 \x96 \x99"},
        {"ĺŕäô", "\xE5\xE0\xE4\xF4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp1250(c.utf8), c.cp1250) << c.cp1250;
        EXPECT_EQ(Cp1250ToUtf8(c.cp1250), c.utf8);
    }
}

TEST(Cp1250, CharactersOutsideTheCodePageAndBrokenUtf8BecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1250("日本 ñ é"), "?? ? \xE9");  // ñ is not in CP1250 either
    EXPECT_EQ(Utf8ToCp1250("a\xC3"), "a?");            // cut sequence
    EXPECT_EQ(Utf8ToCp1250("a\xFF" "b"), "a?b");
    EXPECT_EQ(Utf8ToCp1250("\xF0\x9F\x98\x80"), "?");  // emoji, one character
}

TEST(Cp1250, UpperAndLowerCaseFollowTheWindowsTables) {
    EXPECT_EQ(Cp1250UpperText("\x9A\x9D\x9E\xE1\xE4\xE8\xEF\xE9\xED\xE5\xBE\xF2\xF3\xF4\xE0\xFA\xFD" "abc"),
              "\x8A\x8D\x8E\xC1\xC4\xC8\xCF\xC9\xCD\xC5\xBC\xD2\xD3\xD4\xC0\xDA\xDD" "ABC");
    EXPECT_EQ(Cp1250LowerText("\x8A\x8D\x8E\xC1\xC4\xC8\xCF\xC9\xCD\xC5\xBC\xD2\xD3\xD4\xC0\xDA\xDD" "ABC"),
              "\x9A\x9D\x9E\xE1\xE4\xE8\xEF\xE9\xED\xE5\xBE\xF2\xF3\xF4\xE0\xFA\xFD" "abc");
    // No capital in the code page: sharp s, micro sign; signs stay.
    EXPECT_EQ(Cp1250Upper(0xDF), 0xDF);
    EXPECT_EQ(Cp1250Upper(0xB5), 0xB5);
    EXPECT_EQ(Cp1250Upper(0xF7), 0xF7);
    EXPECT_EQ(Cp1250Lower(0xD7), 0xD7);
    for (int i = 0; i < 256; ++i) {
        auto u = Cp1250Upper(static_cast<unsigned char>(i));
        if (u != i) {
            EXPECT_EQ(Cp1250Lower(u), i) << i;
        }
    }
}

TEST(Cp1250, DecomposedLettersAreComposedBeforeConverting) {
    struct Case {
        const char* utf8;
        const char* cp1250;
        size_t replaced;
    } cases[] = {
        // As macOS writes "Príbeh časť": each mark follows its letter.
        {"Pri\xCC\x81" "beh c\xCC\x8C" "ast\xCC\x8C", "Pr\xED" "beh \xE8" "as\x9D", 0},
        {"Z\xCC\x8Cltuc\xCC\x8Cky\xCC\x81 ko\xCC\x82n\xCC\x8C", "\x8Eltu\xE8k\xFD k\xF4\xF2", 0},
        {"u\xCC\x8A o\xCC\x8B a\xCC\xA8 z\xCC\x87", "\xF9 \xF5 \xB9 \xBF", 0},
        // Composed outside CP1250: one "?" for the letter, as for its composed form.
        {"man\xCC\x83" "ana", "ma?ana", 1},
        // A mark that makes no letter, or follows no letter, is a character of its own.
        {"a\xCC\xB6 .\xCC\x81", "a? .?", 2},
        // Two marks: the first composes, the second stays apart.
        {"a\xCC\x81\xCC\x81", "\xE1?", 1},
        {"what?", "what?", 0},
    };
    for (const auto& c : cases) {
        std::string out = "old content";
        EXPECT_EQ(Utf8ToCp1250(c.utf8, out, false), c.replaced) << c.cp1250;
        EXPECT_EQ(out, c.cp1250);
        EXPECT_EQ(Utf8ToCp1250(c.utf8), c.cp1250);
    }
}

TEST(Cp1250, NamesHaveEveryControlCharacterReplacedAndCounted) {
    const std::string name = "a\tb\rc\nd\x1B" "e\x1A" "f\x01" "g\x7F" "h";
    std::string out;
    EXPECT_EQ(Utf8ToCp1250(name, out, true), 6u);
    EXPECT_EQ(out, "a?b?c?d?e?f?g\x7Fh");
    // Other text keeps its control characters.
    EXPECT_EQ(Utf8ToCp1250(name, out, false), 0u);
    EXPECT_EQ(out, name);
    EXPECT_EQ(Utf8ToCp1250("\xE6\x97\xA5 \xC3 \t", out, true), 3u);
    EXPECT_EQ(out, "? ? ?");
}
