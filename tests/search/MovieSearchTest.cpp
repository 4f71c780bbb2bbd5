// The movie search: which discs are listed, their rows and the file.
#include <gtest/gtest.h>

#include "../lending/LendingTestSupport.h"
#include "search/MovieSearch.h"

using namespace mavora;
using namespace mavora::testing;

namespace {

// Checks the movie search against an eight-disc shelf: which records CollectMovieRows lists for a
// set of genres, the exact Windows-1250 bytes WriteMovieCsv writes, how a stop ends the walk, how
// MovieCsvColumn quotes a text, and that a spoiled file count in the dbf file throws Failure. Each
// fixture test opens a fresh catalogue, adds kShelf and detects the schema flags. Search puts the
// banner and header lines first and lets CollectMovieRows append one row per listed disc. Chosen
// builds a MovieGenres with only the given genres set.
MovieGenres Chosen(std::initializer_list<Genre> genres) {
    MovieGenres chosen;
    for (Genre g : genres) chosen[g] = true;
    return chosen;
}

// Rows are numbered by position on this shelf, so the first column of an expected row is the
// disc's index here; records 3 and 4 count as searched but are never listed, whatever genres are
// chosen.
const std::vector<LendingDisc> kShelf = {
    // 1: Akcia + Sci-Fi, lent
    {"NOCNY VLAK", "film", 3, "MXHNPPAKKDNTIDrS", "", "sused", {2004, 3, 12}},
    // 2: Horor + Sci-Fi, one file
    {"Votrelec", "film", 1, "MXHAPPAAKDNTIDrS"},
    // 3: not a movie disc
    {"Záloha", "", 40, "XX_NM"},
    // 4: a movie disc never given flags
    {"Starý film", "film", 2, ""},
    // 5: Horor, a note with ";" and quotes, no files
    {"Krik", "film; \"najlepší\"", 0, "MXHAPPAAKDNTIDrs"},
    // 6: Komédia only
    {"Sám doma", "film", 2, "MXHNPPAAKMNTIDrs"},
    // 7: Horor, lent with a note holding ";"
    {"Hmla", "film", 2, "MXHAPPAAKDNTIDrs", "", "Jano;Fero", {2005, 1, 7}},
    // 8: Iné with its text, and Sci-Fi
    {"Kozmos", "", 2, "MXHNPPAAKDNTIJrS", "Dokument; BBC"},
};

class MovieSearchTest : public ::testing::Test {
protected:
    // The schema flags are detected only after the shelf is added, on the same open set that every
    // test then searches.
    void SetUp() override {
        CreateCatalogue(m_dir.Path());
        OpenCatalogueIn(query, m_dir.Path());
        AddLendingDiscs(query, kShelf);
        flags = DetectSchemaLevel(query);
    }

    // The banner is dated 15.12.2026 and comes with the header, so row r of a result is lines[2 +
    // r].
    std::vector<std::string> Search(const MovieGenres& wanted, RecordingProgress& progress) {
        std::vector<std::string> lines{MovieCsvBanner({2026, 12, 15}), MovieCsvHeader()};
        CollectMovieRows(query, flags, wanted, progress, lines);
        return lines;
    }

    TempDir m_dir;
    ResultSet query;
    SchemaFlags flags;
};

// The cursor starts on record 6, and the last check shows the walk puts it back there after
// visiting all eight records.
TEST_F(MovieSearchTest, HororAndSciFiGiveTheseBytes) {
    query.MoveTo(6);
    TrapMemoReads(m_dir.Path());
    RecordingProgress progress;
    const auto lines = Search(Chosen({Genre::Horror, Genre::SciFi}), progress);
    WriteMovieCsv(m_dir / "filmy.csv", lines);

    // A text holding ';' or quotes is quoted with its quotes doubled (rows 5, 7 and 8); a lent
    // disc's note gains ' - požičané: name (d.m.yyyy)'; lines end in CRLF; record 8's Iné text
    // joins the genre column, which is quoted for its ';'.
    const std::string expected = Utf8ToCp1250(
        "Mavora: zoznam filmov, export dňa 15.12.2026\r\n"
        "Poradie;Názov;Dubbing CZ/SK;Poznámka;Žáner\r\n"
        "1;NOCNY VLAK;Titulky;film - požičané: sused (12.3.2004); Akčný Sci-Fi\r\n"
        "2;Votrelec;Dabované;film; Horror Sci-Fi\r\n"
        "5;Krik;Dabované;\"film; \"\"najlepší\"\"\"; Horror\r\n"
        "7;Hmla;Titulky;\"film - požičané: Jano;Fero (7.1.2005)\"; Horror\r\n"
        "8;Kozmos;Titulky;;\" Iné: Dokument; BBC Sci-Fi\"\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "filmy.csv"), expected);
    // Windows-1250 on disc: "á" of "Názov" is one byte.
    EXPECT_NE(ReadBytes(m_dir / "filmy.csv").find("N\xE1zov"), std::string::npos);

    // All eight records are searched and five are found: 1, 2, 5, 7 and 8.
    EXPECT_EQ(progress.searched, 8);
    EXPECT_EQ(progress.found, 5);
    EXPECT_EQ(query.Position(), 6);
}

TEST_F(MovieSearchTest, ListedDiscsFollowTheChosenGenresOnly) {
    struct Case {
        MovieGenres wanted;
        std::vector<std::string> numbers;  // first column of the rows
    };
    // Concert matches no disc, and even with every genre chosen records 3 and 4 stay out; the
    // expected numbers keep shelf order.
    const std::vector<Case> cases = {
        {Chosen({Genre::Concert}), {}},
        {Chosen({Genre::Comedy}), {"6"}},
        {Chosen({Genre::Action}), {"1"}},
        {Chosen({Genre::Other}), {"8"}},
        {Chosen({Genre::Horror}), {"2", "5", "7"}},
        {Chosen({Genre::Horror, Genre::Sex, Genre::Action, Genre::Comedy, Genre::Concert, Genre::Other,
                 Genre::FairyTale, Genre::SciFi}),
         {"1", "2", "5", "6", "7", "8"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        RecordingProgress progress;
        const auto lines = Search(cases[i].wanted, progress);
        // The size check is fatal, so the per-row loop never indexes past the result.
        ASSERT_EQ(lines.size(), 2 + cases[i].numbers.size());
        for (size_t r = 0; r < cases[i].numbers.size(); ++r)
            EXPECT_EQ(lines[2 + r].substr(0, lines[2 + r].find(';')), cases[i].numbers[r]);
    }
}

// Clearing record 1's borrower and date and posting the change must drop the lending suffix,
// leaving the plain note 'film'.
TEST_F(MovieSearchTest, ReturnedDiscHasNoLendingSuffix) {
    query.MoveTo(1);
    query.SetText(kPOZIC, "");
    query.SetDate(kD_POZIC, {});
    query.Post();
    RecordingProgress progress;
    const auto lines = Search(Chosen({Genre::Action}), progress);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[2], Utf8ToCp1250("1;NOCNY VLAK;Titulky;film; Akčný Sci-Fi"));
}

// With stopAfterSearched at 2 the stop is seen after record 2, which is still listed; no banner or
// header was added, so lines holds rows 1 and 2, and true reports the early end.
TEST_F(MovieSearchTest, StopEndsTheWalkAfterTheRecordInHand) {
    RecordingProgress progress;
    progress.stopAfterSearched = 2;
    std::vector<std::string> lines;
    EXPECT_TRUE(CollectMovieRows(query, flags, Chosen({Genre::SciFi, Genre::Horror}), progress, lines));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1].substr(0, 2), "2;");
    EXPECT_EQ(progress.searched, 2);

    // Stop! on the last record is no early end.
    progress = RecordingProgress();
    // A stop after the eighth and last record ends nothing early, so the call returns false.
    progress.stopAfterSearched = 8;
    lines.clear();
    EXPECT_FALSE(CollectMovieRows(query, flags, Chosen({Genre::SciFi}), progress, lines));
}

// Only ';', a quote, CR or LF cause quoting; commas and spaces pass unchanged, and inner quotes
// are doubled.
TEST(MovieCsvColumn, QuotesOnlyWhatASpreadsheetWouldSplit) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"film", "film"},
        {"", ""},
        {"NOCNY_VLAK", "NOCNY_VLAK"},
        {"a,b c", "a,b c"},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"riadok\r\nďalší", "\"riadok\r\nďalší\""},
        {"koniec\n", "\"koniec\n\""},
    };
    for (const auto& [text, column] : cases) EXPECT_EQ(MovieCsvColumn(text), column) << text;
}

TEST(MovieSearchDamage, AFileCountThatIsNoNumberFails) {
    TempDir dir;
    CreateCatalogue(dir.Path());
    ResultSet query;
    OpenCatalogueIn(query, dir.Path());
    AddLendingDiscs(query, {{"A", "film", 1, "MXHAPPAAKDNTIDrs"}});
    // SUBOROV_CD of record 1 overwritten in the file with letters.
    query.Close();
    std::string file = ReadBytes(dir / "main.dbf");
    // The dBASE header keeps its length as a little-endian 16-bit value in bytes 8 and 9, and the
    // records start right after the header.
    const size_t headerLength = static_cast<unsigned char>(file[8]) | static_cast<unsigned char>(file[9]) << 8;
    // The set is closed before the bytes change and reopened after. Ten bytes replace ten, so the
    // record length is unchanged and only the parse of the count fails.
    file.replace(headerLength + 1 + 8 + 254 + 1, 10, "      abcd");
    WriteBytes(dir / "main.dbf", file);
    query.Open();
    RecordingProgress progress;
    std::vector<std::string> lines;
    // The damaged count must raise Failure rather than yield a skipped or zero row.
    EXPECT_THROW(CollectMovieRows(query, DetectSchemaLevel(query), Chosen({Genre::Horror}), progress, lines), Failure);
}

}  // namespace
