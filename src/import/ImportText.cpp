/*
 * Shared text and date helpers for the import readers: reading a whole file with refusals for one
 * that cannot be opened or read, trimming, ASCII lowering, and turning time stamps into a checked
 * calendar day. The time parser tries the fixed year-month-day layout first, then splits the text
 * into words for the older month-name layouts. Every layout ends in the same Gregorian validity
 * check. LeftOutKind gives the English kind words that the import window later matches to Slovak
 * names.
 */
#include "import/ImportText.h"

#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

namespace mavora::import {

ImportRefusal CannotOpen(const std::string& file) {
    return ImportRefusal(file, {}, Problem::CannotOpen, "cannot be opened", "súbor sa nedá otvoriť");
}

std::string ReadWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CannotOpen(file);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only badbit is tested, so an empty file comes back as an empty string here rather than as a
    // refusal.
    if (in.bad()) throw ImportRefusal(file, {}, Problem::CannotRead, "cannot be read", "súbor sa nedá prečítať");
    return data;
}

// Every byte up to and including space is stripped, so tab, CR and LF go too. The unsigned cast
// keeps bytes above 127 (parts of UTF-8 or CP1250 letters) from reading as negative and being
// stripped.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// Only A to Z change; bytes outside ASCII pass through untouched, and no locale is consulted.
std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

int MonthFromName(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                                              "jul", "aug", "sep", "oct", "nov", "dec"};
    // Only the first three letters are compared, so "August" and "Augx" both give 8. Callers that
    // need an exact abbreviation check the length themselves.
    if (name.size() < 3) return 0;
    const std::string lower = AsciiLower(name.substr(0, 3));
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (lower == kMonths[i]) return int(i) + 1;
    return 0;
}

bool IsValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year (divisible by 400) and 1900 is not, so 29 February 1900 is refused. The
    // month check above keeps the table index within 0..11.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[size_t(month - 1)] + (month == 2 && leap ? 1 : 0);
}

namespace {

bool ReadInt(std::string_view text, int& value) {
    if (text.empty()) return false;
    // The whole text must be the number: "12" gives 12, while "12:" fails because parsing stops
    // before the colon.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    // Splits on the space character only; runs of spaces give no empty words.
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        const size_t from = at;
        while (at < text.size() && text[at] != ' ') ++at;
        if (at > from) words.push_back(text.substr(from, at - from));
    }
    return words;
}

}  // namespace

bool ParseCdCatTime(std::string_view text, ImportDate& date) {
    text = Trim(text);
    int year = 0, month = 0, day = 0;
    // The form of every file CdCat has written for years, read without
    // splitting the text into words first.
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-' && (text.size() == 10 || text[10] == ' ')) {
        // For "2001-04-12 15:43:00" the dashes sit at 4 and 7 and a space at 10, giving year 2001,
        // month 4, day 12. The time after the date is not read.
        if (!ReadInt(text.substr(0, 4), year) || !ReadInt(text.substr(5, 2), month) || !ReadInt(text.substr(8, 2), day))
            return false;
        if (!IsValidDate(year, month, day)) return false;
        date = {year, month, day};
        return true;
    }
    const std::vector<std::string_view> words = Words(text);
    if (words.empty()) return false;
    if (words.size() == 3 && words[0].size() > 4 && words[0][3] == '.') {
        // "Apr.12 15:43 2001", the oldest form CdCat still reads.
        month = words[0].size() <= 6 ? MonthFromName(words[0].substr(0, 3)) : 0;
        if (month == 0 || !ReadInt(words[0].substr(4), day) || !ReadInt(words[2], year)) return false;
    } else {
        // "Aug 23 14:00 2001", also "Thu Aug 23 14:00:00 2001".
        size_t at = 0;
        while (at < words.size() && MonthFromName(words[at]) == 0) ++at;
        if (at + 2 >= words.size() || words[at].size() != 3) return false;
        month = MonthFromName(words[at]);
        if (!ReadInt(words[at + 1], day) || !ReadInt(words.back(), year)) return false;
    }
    if (!IsValidDate(year, month, day)) return false;
    date = {year, month, day};
    return true;
}

// The returned words are the keys the window's Slovak table matches. nullptr tells the caller that
// the element is none of these counted kinds.
const char* LeftOutKind(std::string_view element) {
    if (element == "archivecontent") return "archive listings";
    if (element == "mp3tag") return "mp3 tags";
    if (element == "exif") return "exif records";
    if (element == "thumb") return "thumbnails";
    if (element == "content") return "stored file contents";
    if (element == "fileinfo") return "file details";
    if (element == "catlnk") return "catalogue links";
    return nullptr;
}

}  // namespace mavora::import
