#include "lending/MovieFlags.h"

#include <gtest/gtest.h>

#include "shared/Cp1250.h"

using namespace mavora;

namespace {

MovieGenres With(std::initializer_list<Genre> set) {
    MovieGenres g;
    for (Genre x : set) g[x] = true;
    return g;
}

}  // namespace

TEST(MovieFlags, BuildsTheSixteenCharacterString) {
    struct Case {
        MovieGenres genres;
        const char* expected;
    };
    const Case cases[] = {
        {With({}), "MXHNPPAAKDNTIDrs"},
        {With({Genre::SciFi}), "MXHNPPAAKDNTIDrS"},
        {With({Genre::Horror, Genre::SciFi}), "MXHAPPAAKDNTIDrS"},
        {With({Genre::Horror, Genre::Sex, Genre::Action, Genre::Comedy, Genre::Concert, Genre::FairyTale,
               Genre::SciFi}),
         "MXHAPRAKKMNEIDRS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildFlagString(c.genres, "ignored", true), c.expected);
        EXPECT_EQ(ParseFlagString(c.expected), c.genres) << c.expected;
    }
}

TEST(MovieFlags, OtherTextFollowsWithItsLengthOnlyWhenTheTableHasIneF) {
    const MovieGenres other = With({Genre::Other});
    const std::string withText = BuildFlagString(other, "Dokument", true);
    ASSERT_EQ(withText.size(), 25u);
    EXPECT_EQ(withText.substr(0, 16), "MXHNPPAAKDNTIJrs");
    EXPECT_EQ(static_cast<unsigned char>(withText[16]), 8);
    EXPECT_EQ(SplitFlagString(withText).movFlag, "MXHNPPAAKDNTIJrs");
    EXPECT_EQ(SplitFlagString(withText).ineF, "Dokument");

    const std::string emptyText = BuildFlagString(other, "", true);
    ASSERT_EQ(emptyText.size(), 17u);
    EXPECT_EQ(emptyText[16], '\0');
    EXPECT_EQ(SplitFlagString(emptyText).ineF, "");

    EXPECT_EQ(BuildFlagString(other, "Dokument", false), "MXHNPPAAKDNTIJrs");
    EXPECT_EQ(BuildFlagString(With({Genre::Horror}), "Dokument", true), "MXHAPPAAKDNTIDrs");
    EXPECT_EQ(SplitFlagString("MXHNPPAAKDNTIDrs").ineF, "");

    // Text beyond 255 bytes cannot be counted by one byte: it is cut, not wrapped.
    const std::string longText(300, 'x');
    const SplitFlags parts = SplitFlagString(BuildFlagString(other, longText, true));
    EXPECT_EQ(parts.ineF, std::string(255, 'x'));
    // A length byte promising more than the string holds gives what is there.
    EXPECT_EQ(SplitFlagString(std::string("MXHNPPAAKDNTIJrs\x09") + "abc").ineF, "abc");
}

TEST(MovieFlags, HistoryGrowsOnlyByTextsNotThereIgnoringCase) {
    std::vector<std::string> history{"DOKUMENT", Utf8ToCp1250("ČIERNA")};
    EXPECT_FALSE(AddToFlagHistory(history, "Dokument"));
    EXPECT_FALSE(AddToFlagHistory(history, Utf8ToCp1250("čierna")));
    EXPECT_TRUE(AddToFlagHistory(history, "Western"));
    EXPECT_TRUE(AddToFlagHistory(history, ""));
    EXPECT_FALSE(AddToFlagHistory(history, ""));
    EXPECT_EQ(history, (std::vector<std::string>{"DOKUMENT", Utf8ToCp1250("ČIERNA"), "Western", ""}));
}

TEST(MovieFlags, ReadsOnlySetCodesAtTheirPositions) {
    EXPECT_FALSE(ParseFlagString("").Any());
    EXPECT_FALSE(ParseFlagString("XX_NM").Any());
    // Foreign characters and a short string read as clear; letter case counts.
    EXPECT_EQ(ParseFlagString("??HA??ak"), With({Genre::Horror}));
    EXPECT_EQ(ParseFlagString("MXHNPPAAKDNTIDRs"), With({Genre::FairyTale}));
    EXPECT_EQ(ParseFlagString("MXhaPPAAKDNTIDrs"), With({}));
}

TEST(MovieFlags, FlagTextNamesTheSetGenres) {
    struct Case {
        const char* value;
        const char* ineF;
        bool hasOther;
        const char* expectedUtf8;
    };
    const Case cases[] = {
        {"MXHAPPAKKDNTIDRs", "", true, " Horror Akčný Rozprávka"},
        {"MXHNPRAAKMNEIDrS", "", true, " Sex/Erotika Komédia Koncert Sci-Fi"},
        {"MXHNPPAAKDNTIJrs", "", true, " Iné: "},
        {"MXHNPPAAKDNTIJrs", "Dokument", true, " Iné: Dokument"},
        {"MXHNPPAAKDNTIJrs", "Dokument", false, " Iné"},
        {"XX_NM", "", true, "Príznak filmu poškodený!"},
        {"", "Dokument", true, ""},
        {"MXHNPPAAKDNTIDrs", "", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp1250ToUtf8(FlagText(c.value, c.ineF, c.hasOther)), c.expectedUtf8) << c.value;
}
