/*
 * Converts between Windows-1250 bytes and UTF-8, and maps letter case within that code page.
 * Decoding indexes kHigh directly for each byte from 0x80 up. Encoding searches Reverse, the same
 * table inverted and sorted, after ConvertUtf8 has copied ASCII runs and joined an ASCII letter
 * with a following combining mark through kCompositions. Each character the code page cannot hold
 * becomes one '?', is counted, and can be collected for CharactersCp1250Lacks. The case tables and
 * the reverse map are each built once, on their first use.
 */
#include "shared/Cp1250.h"
#include "shared/Cp1250Undefined.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace mavora {
namespace {

// Code points of the bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Case pairs above 0x7F: (capital, small).
constexpr std::array<std::array<unsigned char, 2>, 40> kCasePairs = {{
    {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA3, 0xB3}, {0xA5, 0xB9},
    {0xAA, 0xBA}, {0xAF, 0xBF}, {0xBC, 0xBE}, {0xC0, 0xE0}, {0xC1, 0xE1}, {0xC2, 0xE2}, {0xC3, 0xE3},
    {0xC4, 0xE4}, {0xC5, 0xE5}, {0xC6, 0xE6}, {0xC7, 0xE7}, {0xC8, 0xE8}, {0xC9, 0xE9}, {0xCA, 0xEA},
    {0xCB, 0xEB}, {0xCC, 0xEC}, {0xCD, 0xED}, {0xCE, 0xEE}, {0xCF, 0xEF}, {0xD0, 0xF0}, {0xD1, 0xF1},
    {0xD2, 0xF2}, {0xD3, 0xF3}, {0xD4, 0xF4}, {0xD5, 0xF5}, {0xD6, 0xF6}, {0xD8, 0xF8}, {0xD9, 0xF9},
    {0xDA, 0xFA}, {0xDB, 0xFB}, {0xDC, 0xFC}, {0xDD, 0xFD}, {0xDE, 0xFE},
}};

// Both tables start as identity and are then changed only for ASCII letters and the listed pairs,
// so every other byte maps to itself. Example: upper[0x61] is 0x41 and lower[0x41] is 0x61.
struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    CaseTables() {
        for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
        for (int c = 'a'; c <= 'z'; ++c) {
            upper[c] = static_cast<unsigned char>(c - 32);
            lower[c - 32] = static_cast<unsigned char>(c);
        }
        for (const auto& p : kCasePairs) {
            upper[p[1]] = p[0];
            lower[p[0]] = p[1];
        }
    }
};

// A function-local static is built on its first call, and C++ makes that initialisation happen
// exactly once even across threads.
const CaseTables& Tables() {
    static const CaseTables tables;
    return tables;
}

// Reverse map for the encoder: sorted pairs built once.
struct Reverse {
    // Each entry pairs a code point with its byte. Undefined bytes get the key 0xFFFFFFFF, above
    // any code point DecodeUtf8 can yield, so they sort to the end and no lookup ever matches
    // them.
    std::array<std::pair<char32_t, unsigned char>, 128> entries{};
    Reverse() {
        // The bytes the code page leaves undefined decode to the C1 control of
        // the same value; they are never produced: U+0081 has no character in
        // Windows-1250, and other readers refuse a table holding that byte.
        for (int i = 0; i < 128; ++i) {
            const auto byte = static_cast<unsigned char>(0x80 + i);
            entries[i] = {Cp1250Undefined(byte) ? char32_t(0xFFFFFFFF) : char32_t(kHigh[i]), byte};
        }
        // Sorted by code point, which Find's binary search depends on.
        std::sort(entries.begin(), entries.end());
    }
    int Find(char32_t cp) const {
        // With the byte set to 0 as the second key, lower_bound lands on the first entry whose
        // code point is not below cp.
        auto it = std::lower_bound(entries.begin(), entries.end(), std::pair<char32_t, unsigned char>{cp, 0});
        if (it != entries.end() && it->first == cp) return it->second;
        return -1;
    }
};

const Reverse& ReverseMap() {
    static const Reverse reverse;
    return reverse;
}

// Canonical composition (NFC) of the Latin letters U+00C0..U+017F, which
// hold every letter of CP1250 with a diacritic: an ASCII letter followed by
// one combining mark, and the letter they make. Sorted by letter, then mark.
// Letters outside CP1250 are here too, so that a decomposed "ã" becomes one
// "?" as its composed form does, not "a?".
struct Composition {
    char16_t letter;
    char16_t mark;
    char16_t composed;
};
constexpr Composition kCompositions[] = {
    {0x0041, 0x0300, 0x00C0}, {0x0041, 0x0301, 0x00C1}, {0x0041, 0x0302, 0x00C2}, {0x0041, 0x0303, 0x00C3},
    {0x0041, 0x0304, 0x0100}, {0x0041, 0x0306, 0x0102}, {0x0041, 0x0308, 0x00C4}, {0x0041, 0x030A, 0x00C5},
    {0x0041, 0x0328, 0x0104}, {0x0043, 0x0301, 0x0106}, {0x0043, 0x0302, 0x0108}, {0x0043, 0x0307, 0x010A},
    {0x0043, 0x030C, 0x010C}, {0x0043, 0x0327, 0x00C7}, {0x0044, 0x030C, 0x010E}, {0x0045, 0x0300, 0x00C8},
    {0x0045, 0x0301, 0x00C9}, {0x0045, 0x0302, 0x00CA}, {0x0045, 0x0304, 0x0112}, {0x0045, 0x0306, 0x0114},
    {0x0045, 0x0307, 0x0116}, {0x0045, 0x0308, 0x00CB}, {0x0045, 0x030C, 0x011A}, {0x0045, 0x0328, 0x0118},
    {0x0047, 0x0302, 0x011C}, {0x0047, 0x0306, 0x011E}, {0x0047, 0x0307, 0x0120}, {0x0047, 0x0327, 0x0122},
    {0x0048, 0x0302, 0x0124}, {0x0049, 0x0300, 0x00CC}, {0x0049, 0x0301, 0x00CD}, {0x0049, 0x0302, 0x00CE},
    {0x0049, 0x0303, 0x0128}, {0x0049, 0x0304, 0x012A}, {0x0049, 0x0306, 0x012C}, {0x0049, 0x0307, 0x0130},
    {0x0049, 0x0308, 0x00CF}, {0x0049, 0x0328, 0x012E}, {0x004A, 0x0302, 0x0134}, {0x004B, 0x0327, 0x0136},
    {0x004C, 0x0301, 0x0139}, {0x004C, 0x030C, 0x013D}, {0x004C, 0x0327, 0x013B}, {0x004E, 0x0301, 0x0143},
    {0x004E, 0x0303, 0x00D1}, {0x004E, 0x030C, 0x0147}, {0x004E, 0x0327, 0x0145}, {0x004F, 0x0300, 0x00D2},
    {0x004F, 0x0301, 0x00D3}, {0x004F, 0x0302, 0x00D4}, {0x004F, 0x0303, 0x00D5}, {0x004F, 0x0304, 0x014C},
    {0x004F, 0x0306, 0x014E}, {0x004F, 0x0308, 0x00D6}, {0x004F, 0x030B, 0x0150}, {0x0052, 0x0301, 0x0154},
    {0x0052, 0x030C, 0x0158}, {0x0052, 0x0327, 0x0156}, {0x0053, 0x0301, 0x015A}, {0x0053, 0x0302, 0x015C},
    {0x0053, 0x030C, 0x0160}, {0x0053, 0x0327, 0x015E}, {0x0054, 0x030C, 0x0164}, {0x0054, 0x0327, 0x0162},
    {0x0055, 0x0300, 0x00D9}, {0x0055, 0x0301, 0x00DA}, {0x0055, 0x0302, 0x00DB}, {0x0055, 0x0303, 0x0168},
    {0x0055, 0x0304, 0x016A}, {0x0055, 0x0306, 0x016C}, {0x0055, 0x0308, 0x00DC}, {0x0055, 0x030A, 0x016E},
    {0x0055, 0x030B, 0x0170}, {0x0055, 0x0328, 0x0172}, {0x0057, 0x0302, 0x0174}, {0x0059, 0x0301, 0x00DD},
    {0x0059, 0x0302, 0x0176}, {0x0059, 0x0308, 0x0178}, {0x005A, 0x0301, 0x0179}, {0x005A, 0x0307, 0x017B},
    {0x005A, 0x030C, 0x017D}, {0x0061, 0x0300, 0x00E0}, {0x0061, 0x0301, 0x00E1}, {0x0061, 0x0302, 0x00E2},
    {0x0061, 0x0303, 0x00E3}, {0x0061, 0x0304, 0x0101}, {0x0061, 0x0306, 0x0103}, {0x0061, 0x0308, 0x00E4},
    {0x0061, 0x030A, 0x00E5}, {0x0061, 0x0328, 0x0105}, {0x0063, 0x0301, 0x0107}, {0x0063, 0x0302, 0x0109},
    {0x0063, 0x0307, 0x010B}, {0x0063, 0x030C, 0x010D}, {0x0063, 0x0327, 0x00E7}, {0x0064, 0x030C, 0x010F},
    {0x0065, 0x0300, 0x00E8}, {0x0065, 0x0301, 0x00E9}, {0x0065, 0x0302, 0x00EA}, {0x0065, 0x0304, 0x0113},
    {0x0065, 0x0306, 0x0115}, {0x0065, 0x0307, 0x0117}, {0x0065, 0x0308, 0x00EB}, {0x0065, 0x030C, 0x011B},
    {0x0065, 0x0328, 0x0119}, {0x0067, 0x0302, 0x011D}, {0x0067, 0x0306, 0x011F}, {0x0067, 0x0307, 0x0121},
    {0x0067, 0x0327, 0x0123}, {0x0068, 0x0302, 0x0125}, {0x0069, 0x0300, 0x00EC}, {0x0069, 0x0301, 0x00ED},
    {0x0069, 0x0302, 0x00EE}, {0x0069, 0x0303, 0x0129}, {0x0069, 0x0304, 0x012B}, {0x0069, 0x0306, 0x012D},
    {0x0069, 0x0308, 0x00EF}, {0x0069, 0x0328, 0x012F}, {0x006A, 0x0302, 0x0135}, {0x006B, 0x0327, 0x0137},
    {0x006C, 0x0301, 0x013A}, {0x006C, 0x030C, 0x013E}, {0x006C, 0x0327, 0x013C}, {0x006E, 0x0301, 0x0144},
    {0x006E, 0x0303, 0x00F1}, {0x006E, 0x030C, 0x0148}, {0x006E, 0x0327, 0x0146}, {0x006F, 0x0300, 0x00F2},
    {0x006F, 0x0301, 0x00F3}, {0x006F, 0x0302, 0x00F4}, {0x006F, 0x0303, 0x00F5}, {0x006F, 0x0304, 0x014D},
    {0x006F, 0x0306, 0x014F}, {0x006F, 0x0308, 0x00F6}, {0x006F, 0x030B, 0x0151}, {0x0072, 0x0301, 0x0155},
    {0x0072, 0x030C, 0x0159}, {0x0072, 0x0327, 0x0157}, {0x0073, 0x0301, 0x015B}, {0x0073, 0x0302, 0x015D},
    {0x0073, 0x030C, 0x0161}, {0x0073, 0x0327, 0x015F}, {0x0074, 0x030C, 0x0165}, {0x0074, 0x0327, 0x0163},
    {0x0075, 0x0300, 0x00F9}, {0x0075, 0x0301, 0x00FA}, {0x0075, 0x0302, 0x00FB}, {0x0075, 0x0303, 0x0169},
    {0x0075, 0x0304, 0x016B}, {0x0075, 0x0306, 0x016D}, {0x0075, 0x0308, 0x00FC}, {0x0075, 0x030A, 0x016F},
    {0x0075, 0x030B, 0x0171}, {0x0075, 0x0328, 0x0173}, {0x0077, 0x0302, 0x0175}, {0x0079, 0x0301, 0x00FD},
    {0x0079, 0x0302, 0x0177}, {0x0079, 0x0308, 0x00FF}, {0x007A, 0x0301, 0x017A}, {0x007A, 0x0307, 0x017C},
    {0x007A, 0x030C, 0x017E},
};

// Only marks from this block are tried for composition. Any other code point after a letter is
// encoded on its own.
bool IsCombiningMark(char32_t cp) { return cp >= 0x0300 && cp <= 0x036F; }

// The letter that letter and mark compose to; 0 when they do not.
char32_t Compose(char32_t letter, char32_t mark) {
    const Composition* end = std::end(kCompositions);
    // The comparator uses the same letter-then-mark order the table is sorted by. The narrowing to
    // char16_t is lossless, because letter is always an ASCII byte and mark lies within
    // 0x0300..0x036F.
    const Composition* it = std::lower_bound(std::begin(kCompositions), end, Composition{char16_t(letter), char16_t(mark), 0},
                                             [](const Composition& a, const Composition& b) {
                                                 return a.letter != b.letter ? a.letter < b.letter : a.mark < b.mark;
                                             });
    if (it != end && it->letter == letter && it->mark == mark) return it->composed;
    return 0;
}

// One code point decoded from p (before end): the code point and its length
// in bytes; length 0 for a malformed sequence.
struct Decoded {
    char32_t cp;
    int length;
};

Decoded DecodeUtf8(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = *p;
    if (c < 0x80) return {c, 1};
    // Lead bytes 0xC2..0xDF take 1 continuation byte, 0xE0..0xEF take 2, and 0xF0..0xF7 take 3. A
    // continuation byte, 0xC0, 0xC1 or 0xF8 and above gives -1 and counts as malformed.
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    // end - p <= extra means the sequence is cut off by the end of the input.
    if (extra < 0 || end - p <= extra) return {0, 0};
    // The mask keeps the lead byte's payload bits: 0x1F for 1 extra byte, 0x0F for 2, 0x07 for 3.
    // Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, with length 2.
    char32_t cp = c & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return {cp, extra + 1};
}

// The reverse of DecodeUtf8, choosing 1 to 4 bytes by range. Example: 0xE9 is below 0x800 and
// becomes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool Cp1250Undefined(unsigned char byte) {
    return byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98;
}

size_t ReplaceUndefinedCp1250(std::string& cp1250) {
    size_t replaced = 0;
    // The text is changed in place, and the return value is the number of bytes replaced.
    for (char& c : cp1250)
        if (Cp1250Undefined(static_cast<unsigned char>(c))) {
            c = '?';
            ++replaced;
        }
    return replaced;
}

char32_t Cp1250ToUnicode(unsigned char byte) { return byte < 0x80 ? byte : kHigh[byte - 0x80]; }

std::string Cp1250ToUtf8(std::string_view cp1250) {
    std::string out;
    // Every byte from 0x80 up grows to 2 or 3 bytes in UTF-8, so an extra quarter is reserved for
    // text that is mostly ASCII.
    out.reserve(cp1250.size() + cp1250.size() / 4);
    for (unsigned char c : cp1250) AppendUtf8(out, Cp1250ToUnicode(c));
    return out;
}

std::string Utf8ToCp1250(std::string_view utf8) {
    std::string out;
    // Controls are kept, and the count of replacements is dropped.
    Utf8ToCp1250(utf8, out, false);
    return out;
}

namespace {

// The conversion of Utf8ToCp1250; each character CP1250 lacks (a malformed
// sequence as U+FFFD, a control below 0x20 not) is added to lacking, when
// given.
size_t ConvertUtf8(std::string_view utf8, std::string& out, bool controlsToQuestion, std::u32string* lacking) {
    out.clear();
    // Each output byte comes from at least one input byte, since a mark that composes overwrites
    // the previous byte, so utf8.size() is always enough.
    out.reserve(utf8.size());
    size_t replaced = 0;
    const unsigned char lowestKept = controlsToQuestion ? 0x20 : 0x00;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    // The ASCII letter just written, which a combining mark after it may
    // change into a letter with that diacritic; 0 when none.
    char32_t letter = 0;
    while (p < end) {
        // Runs of plain ASCII, most of every name, are copied as they are.
        const auto* run = p;
        while (p < end && *p < 0x80 && *p >= lowestKept) ++p;
        if (p > run) {
            out.append(reinterpret_cast<const char*>(run), size_t(p - run));
            const unsigned char last = p[-1];
            // OR-ing with 0x20 folds A..Z onto a..z, so the last byte of the run is kept as the
            // letter only if it is an ASCII letter of either case.
            letter = (last | 0x20) >= 'a' && (last | 0x20) <= 'z' ? last : 0;
            if (p == end) break;
        }
        const Decoded d = DecodeUtf8(p, end);
        // Only one byte is skipped, so each following byte is judged on its own. Example: a
        // trailing E2 82 is cut off, so E2 becomes '?', and then 82, a lone continuation byte,
        // becomes a second '?'.
        if (d.length == 0) {
            // A malformed sequence: one "?" for its first byte.
            out += '?';
            ++replaced;
            if (lacking != nullptr) *lacking += U'\uFFFD';
            ++p;
            letter = 0;
            continue;
        }
        p += d.length;
        // Reached only when controlsToQuestion is set, because with it unset lowestKept is 0.
        if (d.cp < lowestKept) {
            out += '?';
            ++replaced;
            letter = 0;
            continue;
        }
        if (IsCombiningMark(d.cp) && letter != 0) {
            if (const char32_t composed = Compose(letter, d.cp)) {
                const int byte = ReverseMap().Find(composed);
                // The letter already written is overwritten, so the letter and its mark take one
                // byte.
                out.back() = byte >= 0 ? static_cast<char>(byte) : '?';
                if (byte < 0) {
                    ++replaced;
                    if (lacking != nullptr) *lacking += composed;
                }
                // Clearing letter means a second mark after the same letter is not composed; it is
                // encoded on its own.
                letter = 0;
                continue;
            }
        }
        // Any other code point ends the chance of composing, so a mark that follows a non-ASCII
        // character is not joined to it.
        letter = 0;
        const int byte = d.cp < 0x80 ? int(d.cp) : ReverseMap().Find(d.cp);
        if (byte >= 0) {
            out += static_cast<char>(byte);
        } else {
            out += '?';
            ++replaced;
            if (lacking != nullptr) *lacking += d.cp;
        }
    }
    return replaced;
}

}  // namespace

size_t Utf8ToCp1250(std::string_view utf8, std::string& out, bool controlsToQuestion) {
    return ConvertUtf8(utf8, out, controlsToQuestion, nullptr);
}

std::vector<LackingCharacter> CharactersCp1250Lacks(std::string_view utf8) {
    std::string converted;
    std::u32string lacking;
    // Only the list of lacking code points is kept; the converted text is thrown away.
    ConvertUtf8(utf8, converted, false, &lacking);
    std::vector<LackingCharacter> distinct;
    std::u32string seen;
    for (const char32_t cp : lacking) {
        // Each code point is kept once, at its first occurrence, so the list follows the text's
        // order. Example: a character lacking three times yields one entry.
        if (seen.find(cp) != std::u32string::npos) continue;
        seen += cp;
        LackingCharacter character{cp, {}};
        AppendUtf8(character.utf8, cp);
        distinct.push_back(std::move(character));
    }
    return distinct;
}

// Each call is a single table lookup; the tables are built on the first call.
unsigned char Cp1250Upper(unsigned char byte) { return Tables().upper[byte]; }
unsigned char Cp1250Lower(unsigned char byte) { return Tables().lower[byte]; }

std::string Cp1250UpperText(std::string_view text) {
    // The text is copied and then mapped byte by byte, because each CP1250 character is one byte.
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(Cp1250Upper(static_cast<unsigned char>(c)));
    return out;
}

std::string Cp1250LowerText(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(Cp1250Lower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace mavora
