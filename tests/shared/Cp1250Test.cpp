#include "shared/Cp1250.h"

#include <gtest/gtest.h>

using namespace mavora;

TEST(Cp1250, EveryByteSurvivesARoundTripThroughUtf8) {
    std::string all;
    for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(all)), all);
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
