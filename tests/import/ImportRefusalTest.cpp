// The readers' refusals as a window and mavora-cli get them: a kind, the place
// (line, byte), the English line the command line prints and the Slovak one,
// and nothing printed on stderr by libxml2 behind the caller's back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "import/ImportModel.h"

namespace mavora::testing {
namespace {

using namespace mavora::import;

// A Cathy catalogue of version 8 with the given entries (time 0 each).
struct CathyEntry {
    int64_t size;  // negative: a folder, whose id is the negated value
    int32_t parent;
    const char* name;
};

// put appends the raw bytes of each value in host byte order, in the value's own size: an int16_t
// adds 2 bytes, and an int64_t size adds 8. The bytes follow the fixed layout the Cathy reader
// expects, followed by the count and then each entry. Only the version, the empty folder table,
// the count and the entries vary in meaning here.
std::string Cathy(const std::vector<CathyEntry>& entries) {
    std::string data;
    auto put = [&](const auto& value) { data.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(uint32_t(500410407u + 3000000000u));
    put(int16_t(8));
    put(uint32_t(1000000000));
    // 16 is the length of the three NUL-terminated strings: "dev\0" is 4 bytes, and "label\0" and
    // "alias\0" are 6 each.
    data.append("dev\0label\0alias\0", 16);
    put(uint32_t(1234));
    data.append("note\0", 5);
    put(float(0));
    put(int16_t(0));
    put(int32_t(0));  // no folder table
    put(int32_t(entries.size()));
    for (const CathyEntry& entry : entries) {
        put(uint32_t(0));
        put(entry.size);
        put(entry.parent);
        // strlen + 1 keeps each name's terminating NUL, which ends the name in the file.
        data.append(entry.name, std::strlen(entry.name) + 1);
    }
    return data;
}

// text in gzip's format, as CdCat writes its files.
std::string Gzip(const std::string& text) {
    z_stream stream{};
    // A windowBits value of 15 + 16 makes zlib write a gzip header and trailer rather than a raw
    // zlib stream.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is an upper bound on the output, so a single deflate call with Z_FINISH has
    // room to finish and must return Z_STREAM_END.
    std::string out(deflateBound(&stream, uLong(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer is shrunk from the bound to the bytes actually written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A CdCat catalogue of one volume with count files, each on a line.
std::string CdCatFiles(int count) {
    std::string text = "<?xml version='1.0' encoding='UTF-8'?>\n<catalog>\n<media name='a'>\n";
    for (int k = 0; k < count; ++k)
        text += "<file name='f" + std::to_string(k * 7919) + ".txt' size='" + std::to_string(k * 104729) + " byte'/>\n";
    return text + "</media>\n</catalog>\n";
}

// One row of a VVV export with the given date.
std::string VvvRow(const std::string& date) { return "D,\\,a.txt,1,txt," + date + " 10:00:00,\r\n"; }

// Table-driven: each case writes one file, reads it with the given format and date order, and
// expects one refusal. The refusal's code, file, English place and message, and Slovak place and
// message must all match.
TEST(ImportRefusalTest, EachKindNamesItsPlaceInBothLanguages) {
    struct Case {
        const char* label;
        // The text "<missing>" makes the loop write no file at all, so the reader cannot open it.
        std::string content;  // nullptr-like: "<missing>" writes no file
        Format format;
        DateOrder dates;
        Problem code;
        const char* place;    // English, "" for none
        const char* english;  // in what(), after "FILE: PLACE: "
        const char* slovak;   // in Slovak(), after the Slovak place
    };
    // The first 4 bytes of a Cathy file alone; a file holding only these ends exactly where the
    // version starts.
    const std::string cathyMagic = Cathy({}).substr(0, 4);
    const std::string gzipped = Gzip(CdCatFiles(2000));
    std::string badVersion = cathyMagic;
    // The version is appended as the two bytes 9, 0, a little-endian 9, so the reader must refuse
    // it at byte 4.
    badVersion += std::string("\x09\x00", 2);
    // In "Cathy loop", folder 1 lies in folder 2 and folder 2 in folder 1. In "VVV both orders",
    // 13.01 can only be day first and 01.13 only month first.
    const std::vector<Case> cases = {
        {"missing", "<missing>", Format::CdCat, DateOrder::Auto, Problem::CannotOpen, "", "cannot be opened",
         "súbor sa nedá otvoriť"},
        {"missing report", "<missing>", Format::WhereIsIt, DateOrder::Auto, Problem::CannotOpen, "",
         "cannot be opened", "súbor sa nedá otvoriť"},
        {"empty", "", Format::Auto, DateOrder::Auto, Problem::Empty, "", "the file is empty", "súbor je prázdny"},
        {"other XML", "<?xml version='1.0'?><x/>", Format::Auto, DateOrder::Auto, Problem::UnknownFormat, "",
         "not a catalogue of a known format", "súbor nie je katalógom žiadneho známeho formátu"},
        {"encrypted", "__ENCRYTED_HCF__\x01\x02", Format::CdCat, DateOrder::Auto, Problem::Encrypted, "",
         "the catalogue is encrypted", "katalóg je zašifrovaný"},
        {"not CdCat", "<?xml version='1.0'?>\n<report/>", Format::CdCat, DateOrder::Auto, Problem::NotCdCat,
         "line 2", "not a CdCat catalogue: the root element is <report>",
         "nie je katalógom programu CdCat: koreňový prvok je <report>"},
        {"CdCat cut", "<catalog>\n<media name='a'>\n<file name='b' size='1 byte'/>", Format::CdCat,
         DateOrder::Auto, Problem::Damaged, "line 3", "damaged or cut short: ", "súbor je poškodený alebo neúplný: "},
        {"CdCat gzip cut", gzipped.substr(0, gzipped.size() / 2), Format::CdCat, DateOrder::Auto, Problem::Damaged,
         "line ", "damaged or cut short: the compressed data ends early",
         "súbor je poškodený alebo neúplný: komprimované údaje sa predčasne končia"},
        {"CdCat time", "<catalog>\n<media name='a' time='yesterday'/></catalog>", Format::CdCat, DateOrder::Auto,
         Problem::BadTime, "line 2", "the media time \"yesterday\" is not a time",
         "čas média „yesterday“ sa nedá prečítať"},
        {"CdCat size", "<catalog><media name='a'>\n\n<file name='b.txt' size='1.50 parsecs'/></media></catalog>",
         Format::CdCat, DateOrder::Auto, Problem::BadSize, "line 3",
         "the size \"1.50 parsecs\" of b.txt is not a size", "veľkosť „1.50 parsecs“ položky b.txt sa nedá prečítať"},
        {"CdCat file outside", "<catalog><file name='b' size='1 byte'/></catalog>", Format::CdCat, DateOrder::Auto,
         Problem::Structure, "line 1", "<file> outside a <media>", "prvok <file> mimo prvku <media>"},
        {"CdCat no name", "<catalog><media name='a'><directory/></media></catalog>", Format::CdCat, DateOrder::Auto,
         Problem::MissingValue, "line 1", "<directory> without a name", "prvok <directory> bez mena"},
        {"not VVV", "a,b\r\n", Format::Vvv, DateOrder::Auto, Problem::NotVvv, "line 1",
         "not a Virtual Volumes View export", "nie je exportom programu Virtual Volumes View"},
        {"VVV quote", VvvRow("01.02.2003") + "D,\\,\"open,1,txt,,\r\n", Format::Vvv, DateOrder::Auto,
         Problem::Damaged, "line 2", "a quoted field is not closed", "pole v úvodzovkách nie je uzavreté"},
        {"VVV fields", VvvRow("01.02.2003") + "D,\\,b.txt,1\r\n", Format::Vvv, DateOrder::Auto, Problem::FieldCount,
         "line 2", "4 fields where the file has 7", "riadok má iný počet polí (4) ako súbor (7)"},
        {"VVV date", VvvRow("včera"), Format::Vvv, DateOrder::Auto, Problem::BadDate, "line 1",
         "the date \"včera 10:00:00\" cannot be read", "dátum „včera 10:00:00“ sa nedá prečítať"},
        {"VVV no day", VvvRow("31.02.2003"), Format::Vvv, DateOrder::Auto, Problem::BadDate, "line 1",
         "the date \"31.02.2003 10:00:00\" is no day of the calendar",
         "dátum „31.02.2003 10:00:00“ nie je dňom kalendára"},
        {"VVV both orders", VvvRow("13.01.2003") + VvvRow("01.13.2003"), Format::Vvv, DateOrder::Auto,
         Problem::MixedDates, "", "the dates are written both day first and month first",
         "dátumy sú zapísané raz s dňom na začiatku, raz s mesiacom na začiatku"},
        {"VVV not as chosen", VvvRow("13.01.2003"), Format::Vvv, DateOrder::MonthFirst, Problem::DatesNotAsGiven, "",
         "the dates are written day first, not as --dates says", "dátumy sú zapísané s dňom na začiatku"},
        {"VVV size", VvvRow("01.02.2003") + "D,\\,b.txt,-1,txt,,\r\n", Format::Vvv, DateOrder::Auto,
         Problem::BadSize, "line 2",
         "the size \"-1\" is not a byte count", "veľkosť „-1“ nie je počet bajtov"},
        {"VVV no volume", ",\\,a.txt,1,txt,,\r\n", Format::Vvv, DateOrder::Auto, Problem::MissingValue, "line 1",
         "a row without a volume name", "riadok bez mena zväzku"},
        {"not Cathy", "ABCD", Format::Cathy, DateOrder::Auto, Problem::NotCathy, "byte 0",
         "not a Cathy catalogue (wrong magic number)", "nie je katalógom programu Cathy"},
        {"Cathy version", badVersion, Format::Cathy, DateOrder::Auto, Problem::UnknownVersion, "byte 4",
         "Cathy catalogue version 9 is not known", "verzia katalógu Cathy 9 nie je známa"},
        {"Cathy cut", cathyMagic, Format::Cathy, DateOrder::Auto, Problem::CutShort, "byte 4",
         "the file ends inside the version (cut short?)", "súbor končí uprostred údaja: verzia"},
        {"Cathy extra bytes", Cathy({{5, 0, "a.txt"}}) + "x", Format::Cathy, DateOrder::Auto, Problem::Structure,
         "byte", "more bytes after the last entry", "za poslednou položkou sú ďalšie bajty"},
        {"Cathy no folder", Cathy({{5, 7, "a.txt"}}), Format::Cathy, DateOrder::Auto, Problem::FolderMissing, "",
         "entry a.txt lies in folder id 7, which the catalogue does not have",
         "položka a.txt leží v priečinku číslo 7, ktorý katalóg nemá"},
        {"Cathy loop", Cathy({{-1, 2, "x"}, {-2, 1, "y"}}), Format::Cathy, DateOrder::Auto, Problem::FolderLoop, "",
         "the folders of x form a loop", "priečinky položky x tvoria slučku"},
        {"not a report", "<?xml version='1.0'?><LIST/>", Format::WhereIsIt, DateOrder::Auto, Problem::NotWhereIsIt,
         "line 1", "not a WhereIsIt report: the root element is <LIST>",
         "nie je správou programu WhereIsIt: koreňový prvok je <LIST>"},
        {"report cut", "<REPORT>\n<ITEM ItemType=\"File\">\n<NAME>a</NAME>", Format::WhereIsIt, DateOrder::Auto,
         Problem::Damaged, "line 3", "damaged or cut short: ", "súbor je poškodený alebo neúplný: "},
        {"report type", "<REPORT>\n<ITEM ItemType=\"Drive\"><NAME>a</NAME></ITEM></REPORT>", Format::WhereIsIt,
         DateOrder::Auto, Problem::UnknownItemType, "line 2", "an item of the unknown type \"Drive\"",
         "položka neznámeho typu „Drive“"},
    };
    TempDir dir;
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case gets its own file, case1, case2 and so on, so no case reads another's
        // leftovers.
        const std::string file = (dir / ("case" + std::to_string(++k))).string();
        if (c.content != "<missing>") std::ofstream(file, std::ios::binary) << c.content;
        ReadOptions options;
        options.format = c.format;
        options.dates = c.dates;
        ::testing::internal::CaptureStderr();
        try {
            ReadImportFile(file, options);
            ::testing::internal::GetCapturedStderr();
            ADD_FAILURE() << "not refused";
            continue;
        } catch (const ImportRefusal& refusal) {
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(refusal.Code(), c.code);
            EXPECT_EQ(refusal.File(), file);
            const std::string place = refusal.Where().Worded(Language::English);
            EXPECT_EQ(place.substr(0, std::strlen(c.place)), c.place);
            // The expected English start is the file, then ": place" only when there is a place,
            // then ": ".
            const std::string english = file + (place.empty() ? "" : ": " + place) + ": ";
            // rfind with position 0 tests for a prefix: it returns 0 only if what() starts with
            // the expected text. Text after it, such as the parser's detail after "damaged or cut
            // short: ", is allowed.
            EXPECT_EQ(std::string(refusal.what()).rfind(english + c.english, 0), 0u) << refusal.what();
            const std::string slovakPlace = refusal.Where().Worded(Language::Slovak);
            const std::string slovak = file + (slovakPlace.empty() ? "" : ": " + slovakPlace) + ": ";
            // The Slovak message follows the same rule, with the place worded in Slovak.
            EXPECT_EQ(std::string(refusal.Slovak()).rfind(slovak + c.slovak, 0), 0u) << refusal.Slovak();
        }
    }
}

// An empty Place words as "" in both languages, which is why the messages above can leave out both
// the place and its ": ".
TEST(ImportRefusalTest, PlacesAreWordedInBothLanguages) {
    const struct {
        Place place;
        const char* english;
        const char* slovak;
    } cases[] = {
        {Place{}, "", ""},
        {Place::Line(12), "line 12", "riadok 12"},
        {Place::Byte(131), "byte 131", "bajt 131"},
        {Place::OfVolume("Fotky"), "volume \"Fotky\"", "zväzok „Fotky“"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.place.Worded(Language::English), c.english);
        EXPECT_EQ(c.place.Worded(Language::Slovak), c.slovak);
    }
}

}  // namespace
}  // namespace mavora::testing
