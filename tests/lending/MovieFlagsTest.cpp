/*
 * Tests the free functions that turn a set of movie genres into a 16-character flag string and
 * back. That string can be followed by a one-byte length and an other text when the table has
 * INE_F. A genre set built by BuildFlagString must parse back to the same set and pass
 * RequireSoundFlagResult. SplitFlagString separates the flag part from the other text, FlagText
 * names the set genres for display, and AddToFlagHistory keeps a case-insensitive list of other
 * texts.
 */
#include "lending/MovieFlags.h"

#include <gtest/gtest.h>

#include "shared/Cp1250.h"

using namespace mavora;

namespace {

// Genres not named stay clear, so With({}) is the all-clear set.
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
        // Other is never in these sets, so the "ignored" text must not appear even though hasOther
        // is true.
        EXPECT_EQ(BuildFlagString(c.genres, "ignored", true), c.expected);
        EXPECT_EQ(ParseFlagString(c.expected), c.genres) << c.expected;
    }
}

TEST(MovieFlags, OtherTextFollowsWithItsLengthOnlyWhenTheTableHasIneF) {
    const MovieGenres other = With({Genre::Other});
    const std::string withText = BuildFlagString(other, "Dokument", true);
    ASSERT_EQ(withText.size(), 25u);
    EXPECT_EQ(withText.substr(0, 16), "MXHNPPAAKDNTIJrs");
    // Byte 16 carries the length of "Dokument", which is 8, so the total is 16 + 1 + 8 = 25.
    EXPECT_EQ(static_cast<unsigned char>(withText[16]), 8);
    EXPECT_EQ(SplitFlagString(withText).movFlag, "MXHNPPAAKDNTIJrs");
    EXPECT_EQ(SplitFlagString(withText).ineF, "Dokument");

    const std::string emptyText = BuildFlagString(other, "", true);
    // An empty text still gets its zero length byte, which gives 17 bytes.
    ASSERT_EQ(emptyText.size(), 17u);
    EXPECT_EQ(emptyText[16], '\0');
    EXPECT_EQ(SplitFlagString(emptyText).ineF, "");

    // Without INE_F in the table, the text is dropped and only the 16 flag characters remain.
    EXPECT_EQ(BuildFlagString(other, "Dokument", false), "MXHNPPAAKDNTIJrs");
    // Text given while Other is clear adds no tail either.
    EXPECT_EQ(BuildFlagString(With({Genre::Horror}), "Dokument", true), "MXHAPPAAKDNTIDrs");
    EXPECT_EQ(SplitFlagString("MXHNPPAAKDNTIDrs").ineF, "");

    // Text beyond 255 bytes cannot be counted by one byte: it is cut, not wrapped.
    const std::string longText(300, 'x');
    const SplitFlags parts = SplitFlagString(BuildFlagString(other, longText, true));
    // 300 bytes of text come back as 255, the most one length byte can state.
    EXPECT_EQ(parts.ineF, std::string(255, 'x'));
    // A length byte promising more than the string holds gives what is there.
    EXPECT_EQ(SplitFlagString(std::string("MXHNPPAAKDNTIJrs\x09") + "abc").ineF, "abc");
}

TEST(MovieFlags, HistoryGrowsOnlyByTextsNotThereIgnoringCase) {
    std::vector<std::string> history{"DOKUMENT", Utf8ToCp1250("ČIERNA")};
    // The comparison ignores case for CP1250 letters too: "čierna" matches "ČIERNA".
    EXPECT_FALSE(AddToFlagHistory(history, "Dokument"));
    EXPECT_FALSE(AddToFlagHistory(history, Utf8ToCp1250("čierna")));
    EXPECT_TRUE(AddToFlagHistory(history, "Western"));
    // An empty text counts as a history entry, but only once.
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
    // Lower-case "ha" is not the set code, so nothing is set.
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
    // A damaged flag gives a fixed message, while an empty flag or one with nothing set gives an
    // empty text; the colon and other text appear only when hasOther is true.
    for (const auto& c : cases)
        EXPECT_EQ(Cp1250ToUtf8(FlagText(c.value, c.ineF, c.hasOther)), c.expectedUtf8) << c.value;
}

// The one check of a flag string from outside, on the string as scan, edit
// and the flags dialog hand it to the record.
TEST(MovieFlags, OneCheckForEveryResultString) {
    const struct {
        std::string result;
        const char* problem;  // empty: sound
    } cases[] = {
        {"MXHNPPAAKDNTIDrs", ""},
        {std::string("MXHAPPAAKDNTIJrS\x08") + "Dokument", ""},
        {std::string("MXHNPPAAKDNTIJrs\0", 17), ""},
        {"MXZZZZZZZZZZZZZZ", "MOV_FLAG: positions 3-4 hold \"ZZ\"; Horor is HA (set) or HN (clear)"},
        {"MXHNPPAAKDNTIDrz", "MOV_FLAG: position 16 holds \"z\"; Sci-Fi is S (set) or s (clear)"},
        {"XXHNPPAAKDNTIDrs", "MOV_FLAG: positions 1-2 hold \"XX\"; the string starts with MX"},
        {"MXHN", "MOV_FLAG takes a movie flag string of 16 characters (MXHNPPAAKDNTIDrs with none set), not 4"},
        {"XX_NM", "MOV_FLAG takes a movie flag string of 16 characters"},
        {std::string("MXHNPPAAKDNTIDrs\x03") + "abc", "INE_F: an other text needs Iné set in MOV_FLAG"},
        {std::string("MXHNPPAAKDNTIJrs\x05") + "abc", "INE_F: the length byte of the other text says 5, the text has 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // An empty problem means the string must be accepted; otherwise what() must contain the
        // given wording.
        if (*c.problem == '\0') {
            EXPECT_NO_THROW(RequireSoundFlagResult(c.result));
            continue;
        }
        try {
            RequireSoundFlagResult(c.result);
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
    // Whatever the dialog builds passes.
    for (int bits = 0; bits < 1 << kGenreCount; ++bits) {
        MovieGenres genres;
        for (int i = 0; i < kGenreCount; ++i) genres.set[size_t(i)] = (bits >> i & 1) != 0;
        for (bool hasOtherFlag : {false, true}) {
            const std::string result = BuildFlagString(genres, "Dokument", hasOtherFlag);
            EXPECT_NO_THROW(RequireSoundFlagResult(result)) << result;
            // The first 16 characters of each built string, checked with the other text "x" beside
            // them, report no problem.
            EXPECT_EQ(FlagStringProblem(result.substr(0, kFlagStringLength), "x"), "");
        }
    }
}
