#include "lending/MovieFlags.h"

#include <algorithm>

#include "shared/Cp1250.h"

namespace mavora {
namespace {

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

bool HasSetCode(std::string_view value, const GenreCode& code) {
    return value.size() >= code.offset + code.set.size() && value.substr(code.offset, code.set.size()) == code.set;
}

}  // namespace

bool MovieGenres::Any() const { return std::any_of(set.begin(), set.end(), [](bool b) { return b; }); }

std::string BuildFlagString(const MovieGenres& genres, std::string_view otherText, bool hasOtherFlag) {
    std::string out = "MX";
    for (size_t i = 0; i < kCodes.size(); ++i) out += genres.set[i] ? kCodes[i].set : kCodes[i].clear;
    if (hasOtherFlag && genres[Genre::Other]) {
        std::string_view text = otherText.substr(0, std::min<size_t>(otherText.size(), 255));
        out += static_cast<char>(static_cast<unsigned char>(text.size()));
        out += text;
    }
    return out;
}

bool AddToFlagHistory(std::vector<std::string>& history, std::string_view text) {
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

std::string FlagText(std::string_view movFlag, std::string_view ineF, bool hasOtherFlag) {
    if (movFlag == kNotMovieMarker) return Utf8ToCp1250("Príznak filmu poškodený!");
    std::string text;
    for (const auto& code : kCodes) {
        if (!HasSetCode(movFlag, code)) continue;
        if (code.set == "IJ" && hasOtherFlag) {
            text += Utf8ToCp1250(" Iné: ");
            text += ineF;
        } else {
            text += Utf8ToCp1250(code.textUtf8);
        }
    }
    return text;
}

SplitFlags SplitFlagString(std::string_view result) {
    SplitFlags parts;
    parts.movFlag = std::string(result.substr(0, std::min(result.size(), kFlagStringLength)));
    if (result.size() > kFlagStringLength) {
        const size_t length = static_cast<unsigned char>(result[kFlagStringLength]);
        parts.ineF = std::string(result.substr(kFlagStringLength + 1, length));
    }
    return parts;
}

}  // namespace mavora
