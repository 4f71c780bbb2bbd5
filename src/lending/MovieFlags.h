#pragma once
// The movie flag string kept in MOV_FLAG, with its "other" genre text in
// INE_F. Positions are counted from 1; each genre has a set and a clear code,
// compared exactly (letter case matters):
//
//   pos    set  clear  genre (check box)
//   1-2    MX          prefix, never tested
//   3-4    HA   HN     Horor      (CheckBox2)
//   5-6    PR   PP     Sex, porno (CheckBox3)
//   7-8    AK   AA     Akcia      (CheckBox4)
//   9-10   KM   KD     Komédia    (CheckBox5)
//   11-12  NE   NT     Koncert    (CheckBox6)
//   13-14  IJ   ID     Iné        (CheckBox7)
//   15     R    r      Rozprávka  (CheckBox8)
//   16     S    s      Sci-Fi     (CheckBox1)
//
// Readers test only the set codes; anything else at a position, or a string
// too short to reach it, reads as clear. MOV_FLAG "XX_NM" marks a disc that
// is not a movie disc; an empty MOV_FLAG a movie disc never given flags.
//
// The dialog result string is the 16 characters, followed only when the
// table has INE_F and "Iné" is set by one byte holding the length of the
// other text (0..255) and the text itself:
//
//   offset  size  meaning
//   0       16    movie flag string -> MOV_FLAG
//   16      1     n, the length of the other text
//   17      n     other text -> INE_F
//
// All text here is CP1250 bytes.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace mavora {

inline constexpr std::string_view kNotMovieMarker = "XX_NM";
inline constexpr std::string_view kNoGenreFlagString = "MXHNPPAAKDNTIDrs";
inline constexpr size_t kFlagStringLength = 16;

// The eight genres in the order of the string (and of FlagText).
enum class Genre { Horror, Sex, Action, Comedy, Concert, Other, FairyTale, SciFi };
inline constexpr int kGenreCount = 8;

struct MovieGenres {
    std::array<bool, kGenreCount> set{};
    bool& operator[](Genre g) { return set[static_cast<size_t>(g)]; }
    bool operator[](Genre g) const { return set[static_cast<size_t>(g)]; }
    bool Any() const;
    friend bool operator==(const MovieGenres&, const MovieGenres&) = default;
};

// The result string from the eight states. The length byte and the other
// text follow only when hasOtherFlag and Other is set; a text longer than
// 255 bytes is cut to 255 so that the length byte stays true.
std::string BuildFlagString(const MovieGenres& genres, std::string_view otherText, bool hasOtherFlag);

// Appends text to the history unless an item equal to it ignoring CP1250
// letter case is there already; true when it was appended.
bool AddToFlagHistory(std::vector<std::string>& history, std::string_view text);

// The states a MOV_FLAG value holds (set codes only; "XX_NM" and "" hold none).
MovieGenres ParseFlagString(std::string_view value);

// The readable genre text of a MOV_FLAG value, each genre preceded by a blank
// (" Horror Akčný"). "Iné" reads " Iné: " + ineF when hasOtherFlag, else
// " Iné". "XX_NM" gives "Príznak filmu poškodený!".
std::string FlagText(std::string_view movFlag, std::string_view ineF, bool hasOtherFlag);

struct SplitFlags {
    std::string movFlag;  // the first 16 characters
    std::string ineF;     // the other text; empty when the string has only 16
};
// Splits a result string. A length byte that promises more text than the
// string holds gives what is there.
SplitFlags SplitFlagString(std::string_view result);

// The one check of a movie flag string given from outside (the command
// line's --flags, a result string before it is stored): 16 characters, MX,
// then each genre's set or clear code, exactly. Empty when it is sound, else
// an English sentence about subject naming the first wrong position (UTF-8):
// "--flags: positions 3-4 hold \"ha\"; Horor is HA (set) or HN (clear)".
std::string FlagStringProblem(std::string_view flags, std::string_view subject);

// The same for a whole result string: the flag string, then, when anything
// follows, a length byte that matches the text after it and Iné set (the
// other text belongs to that genre). Throws WordedFailure naming the
// problem; ApplyMovieFlags and the storing of a scanned disc call it, so
// that no path stores an unsound string.
void RequireSoundFlagResult(std::string_view result);

}  // namespace mavora
