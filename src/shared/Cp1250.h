#pragma once
// Windows-1250, the code page of every stored text: the catalogue, the
// settings file and the reports. The core keeps text as std::string of CP1250
// bytes; these functions are the only way text crosses to and from UTF-8.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mavora {

// UTF-8 to CP1250. Letters written decomposed (a letter followed by a
// combining mark, as macOS writes names: "c" + U+030C) are composed first, as
// Unicode NFC does, for every Latin letter of U+00C0..U+017F. A character
// CP1250 lacks becomes "?", as the system's ANSI conversion does; a malformed
// UTF-8 sequence becomes "?" as well.
std::string Utf8ToCp1250(std::string_view utf8);

// The same into out (its content replaced). With controlsToQuestion, each
// control character below 0x20 (TAB, CR, LF, ESC, 0x1A) becomes "?" too: a
// name must not break the line, list or memo it is stored in. Returns how
// many characters became "?" (a "?" of the text itself is not counted).
size_t Utf8ToCp1250(std::string_view utf8, std::string& out, bool controlsToQuestion);

// The characters of utf8 that Utf8ToCp1250 would turn into "?" (controls
// below 0x20 aside), each once, in the order they first occur; a malformed
// sequence is given as U+FFFD. Empty when nothing would be lost. For text
// that must not change silently (an SQL command compares it).
struct LackingCharacter {
    char32_t codePoint;
    std::string utf8;
};
std::vector<LackingCharacter> CharactersCp1250Lacks(std::string_view utf8);

// CP1250 to UTF-8. The five bytes CP1250 leaves undefined (0x81 0x83 0x88
// 0x90 0x98) map to the C1 controls of the same value, so that every byte
// string survives a round trip.
std::string Cp1250ToUtf8(std::string_view cp1250);

// The Unicode code point of one CP1250 byte.
char32_t Cp1250ToUnicode(unsigned char byte);

// Upper and lower case of one byte and of a whole text, with the Windows
// mappings for code page 1250 (ß and µ have no single-byte capital and stay).
unsigned char Cp1250Upper(unsigned char byte);
unsigned char Cp1250Lower(unsigned char byte);
std::string Cp1250UpperText(std::string_view text);
std::string Cp1250LowerText(std::string_view text);

}  // namespace mavora
