#pragma once
// UTF-8, one character at a time: the one decoder and encoder behind the
// code page conversion (shared/Cp1250.h) and the SQL text functions
// (dbase/SqlText.h).
#include <string>

namespace mavora {

struct Utf8Char {
    char32_t cp;
    int length;  // bytes taken; 0 for a malformed sequence
};

// The character that starts at p (p < end). Malformed: a continuation byte
// or 0xF8..0xFF as the first byte, the overlong leads 0xC0 and 0xC1, a
// sequence cut short by end or by a byte that does not continue it.
inline Utf8Char DecodeUtf8(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = *p;
    if (c < 0x80) return {c, 1};
    const int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (extra < 0 || end - p <= extra) return {0, 0};
    char32_t cp = c & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return {cp, extra + 1};
}

inline void AppendUtf8(std::string& out, char32_t cp) {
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

}  // namespace mavora
