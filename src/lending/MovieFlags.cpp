/*
 * Builds, reads, checks and splits the movie flag string and the result string that may carry the
 * other genre's text. One table, kCodes, drives every path: each genre's position, its set and
 * clear codes and its display text, in the order of Genre. BuildFlagString writes the codes in
 * that order, and ParseFlagString and FlagText test only the set codes through HasSetCode.
 * FlagStringProblem and RequireSoundFlagResult also compare against the clear codes and name the
 * first wrong position. SplitFlagString takes a result string apart into its two stored fields.
 */
#include "lending/MovieFlags.h"

#include <algorithm>

#include "shared/Cp1250.h"
#include "shared/WordedFailure.h"

namespace mavora {
namespace {

// One genre's codes; set and clear always have the same length, which is 2 or 1.
struct GenreCode {
    size_t offset;  // 0-based position of the code in the string
    std::string_view set;
    std::string_view clear;
    const char* textUtf8;  // genre text as FlagText shows it
};

// In string order, which is also the order of Genre.
constexpr std::array<GenreCode, kGenreCount> kCodes{{
    {2, "HA", "HN", " Horror"},
    {4, "PR", "PP", " Sex/Erotika"},
    {6, "AK", "AA", " Akčný"},
    {8, "KM", "KD", " Komédia"},
    {10, "NE", "NT", " Koncert"},
    {12, "IJ", "ID", " Iné"},
    {14, "R", "r", " Rozprávka"},
    {15, "S", "s", " Sci-Fi"},
}};

// The genre names of the flags dialog's check boxes, in string order (UTF-8).
constexpr std::array<const char*, kGenreCount> kBoxNames{
    "Horor", "Sex, porno", "Akcia", "Kom\xC3\xA9" "dia", "Koncert", "In\xC3\xA9", "Rozpr\xC3\xA1vka", "Sci-Fi"};

// Turns a 0-based offset into the 1-based wording of the messages: offset 2, length 2 gives
// "positions 3-4"; offset 14, length 1 gives "position 15".
std::string Positions(size_t offset, size_t length) {
    return length == 1 ? "position " + std::to_string(offset + 1)
                       : "positions " + std::to_string(offset + 1) + "-" + std::to_string(offset + length);
}

// A value too short to reach the code reads as clear, so "" and "XX_NM" hold no genre.
bool HasSetCode(std::string_view value, const GenreCode& code) {
    return value.size() >= code.offset + code.set.size() && value.substr(code.offset, code.set.size()) == code.set;
}

}  // namespace

bool MovieGenres::Any() const { return std::any_of(set.begin(), set.end(), [](bool b) { return b; }); }

std::string BuildFlagString(const MovieGenres& genres, std::string_view otherText, bool hasOtherFlag) {
    std::string out = "MX";
    // The codes are written in table order, so the output is always 2 + 14 = 16 characters; with
    // no genre set it equals kNoGenreFlagString.
    for (size_t i = 0; i < kCodes.size(); ++i) out += genres.set[i] ? kCodes[i].set : kCodes[i].clear;
    // The length byte and text are added only when both hasOtherFlag and Other are true; otherwise
    // otherText is ignored.
    if (hasOtherFlag && genres[Genre::Other]) {
        std::string_view text = otherText.substr(0, std::min<size_t>(otherText.size(), 255));
        // The length fits one byte because the text is cut to at most 255. With "abc" the result
        // is the 16 characters, byte 3, then "abc": 20 bytes.
        out += static_cast<char>(static_cast<unsigned char>(text.size()));
        out += text;
    }
    return out;
}

bool AddToFlagHistory(std::vector<std::string>& history, std::string_view text) {
    // The comparison uses the CP1250 upper-case forms of both sides, while the item is stored as
    // given, so "susedia" blocks a later "SUSEDIA".
    const std::string wanted = Cp1250UpperText(text);
    for (const auto& item : history)
        if (Cp1250UpperText(item) == wanted) return false;
    history.emplace_back(text);
    return true;
}

MovieGenres ParseFlagString(std::string_view value) {
    MovieGenres genres;
    for (size_t i = 0; i < kCodes.size(); ++i) genres.set[i] = HasSetCode(value, kCodes[i]);
    return genres;
}

// The UTF-8 literals are converted because the result, like ineF, is CP1250 bytes.
std::string FlagText(std::string_view movFlag, std::string_view ineF, bool hasOtherFlag) {
    if (movFlag == kNotMovieMarker) return Utf8ToCp1250("Príznak filmu poškodený!");
    std::string text;
    for (const auto& code : kCodes) {
        if (!HasSetCode(movFlag, code)) continue;
        // When hasOtherFlag is true, the IJ code shows the other text in place of the table's
        // text.
        if (code.set == "IJ" && hasOtherFlag) {
            text += Utf8ToCp1250(" Iné: ");
            text += ineF;
        } else {
            text += Utf8ToCp1250(code.textUtf8);
        }
    }
    return text;
}

std::string FlagStringProblem(std::string_view flags, std::string_view subject) {
    const std::string about(subject);
    // The length check comes first, so every substr below lies inside the string.
    if (flags.size() != kFlagStringLength)
        return about + " takes a movie flag string of " + std::to_string(kFlagStringLength) + " characters (" +
               std::string(kNoGenreFlagString) + " with none set), not " + std::to_string(flags.size());
    if (flags.substr(0, 2) != "MX")
        return about + ": " + Positions(0, 2) + " hold \"" + Cp1250ToUtf8(flags.substr(0, 2)) +
               "\"; the string starts with MX";
    for (size_t i = 0; i < kCodes.size(); ++i) {
        const GenreCode& code = kCodes[i];
        const std::string_view held = flags.substr(code.offset, code.set.size());
        // A code of the wrong letter case, for example "ha" at positions 3-4, matches neither and
        // stops the walk there.
        if (held == code.set || held == code.clear) continue;
        return about + ": " + Positions(code.offset, code.set.size()) + (code.set.size() == 1 ? " holds" : " hold") + " \"" +
               Cp1250ToUtf8(held) + "\"; " + kBoxNames[i] + " is " + std::string(code.set) + " (set) or " +
               std::string(code.clear) + " (clear)";
    }
    return {};
}

void RequireSoundFlagResult(std::string_view result) {
    // Only the first 16 bytes go to FlagStringProblem, so a longer result is checked as a flag
    // string first; a shorter one fails on its length.
    std::string problem =
        FlagStringProblem(result.substr(0, std::min(result.size(), kFlagStringLength)), "MOV_FLAG");
    if (problem.empty() && result.size() > kFlagStringLength) {
        // The byte after the flag string is read as unsigned, giving 0..255.
        const size_t length = static_cast<unsigned char>(result[kFlagStringLength]);
        // The length must match exactly: byte 3 followed by 4 text bytes fails, as does byte 5
        // followed by 3.
        if (result.size() != kFlagStringLength + 1 + length)
            problem = "INE_F: the length byte of the other text says " + std::to_string(length) + ", the text has " +
                      std::to_string(result.size() - kFlagStringLength - 1);
        else if (!ParseFlagString(result)[Genre::Other])
            problem = "INE_F: an other text needs In\xC3\xA9 set in MOV_FLAG (IJ at positions 13-14)";
    }
    // The English sentence is passed first and the Slovak one second, with the same problem text
    // embedded.
    if (!problem.empty())
        throw WordedFailure(problem, "Príznaky filmu nie sú platné (" + problem + ")");
}

SplitFlags SplitFlagString(std::string_view result) {
    SplitFlags parts;
    parts.movFlag = std::string(result.substr(0, std::min(result.size(), kFlagStringLength)));
    if (result.size() > kFlagStringLength) {
        const size_t length = static_cast<unsigned char>(result[kFlagStringLength]);
        // substr clamps, so a length byte larger than the remaining bytes yields only what is
        // there. A result of exactly 17 bytes gives an empty ineF.
        parts.ineF = std::string(result.substr(kFlagStringLength + 1, length));
    }
    return parts;
}

}  // namespace mavora
