#pragma once
// The size field of a file-list line read as a number of bytes. The
// statistics add up ten million of them, so the common token (up to 16
// digits, nothing else) is read inline and without a branch per digit.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mavora {

// A size token as a signed 64-bit decimal number (an optional sign and
// digits, nothing else); any other text, or a number out of range, gives 0.
int64_t SizeTokenValue(std::string_view token);

// A decimal number (an optional sign and digits, nothing else) that fits an
// int; 0 for any other text.
int NumberOrZero(std::string_view text);

namespace size_token {

// A token of up to 18 digits is read here; anything else (a sign, a
// letter, a longer number) by SizeTokenValue.
inline int64_t Digits(std::string_view token) {
    if (token.empty() || token.size() > 18) return SizeTokenValue(token);
    int64_t value = 0;
    for (char c : token) {
        const unsigned digit = unsigned(c) - '0';
        if (digit > 9) return SizeTokenValue(token);
        value = value * 10 + int64_t(digit);
    }
    return value;
}

// Eight decimal digits, the first in the lowest byte, each byte 0..9.
inline uint64_t EightDigits(uint64_t digits) {
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFF;
    return (digits * 10000 + (digits >> 32)) & 0xFFFFFFFF;
}

inline uint64_t LoadLittle64(const char* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
}

}  // namespace size_token

// SizeTokenValue of the token memo[begin, end), begin <= end <= memo.size().
// A token of 1 to 16 digits that does not start within the memo's first 16
// bytes is read eight digits at a time from the sixteen bytes before its
// end; any other digit by digit.
[[gnu::always_inline]] inline int64_t SizeTokenAt(std::string_view memo, size_t begin, size_t end) {
    using namespace size_token;
    const size_t length = end - begin;
    if (length - 1 >= 16 || end < 16) return Digits(memo.substr(begin, length));
    constexpr uint64_t kZeros = 0x3030303030303030;
    constexpr uint64_t kHighBits = 0x8080808080808080;
    const size_t lowLength = length < 8 ? length : 8;
    const size_t highLength = length - lowLength;
    // The digits are the top bytes of the last sixteen bytes before end.
    const uint64_t lowMask = ~uint64_t(0) << (8 * (8 - lowLength));
    const uint64_t highMask = (~uint64_t(0) << ((8 * (8 - highLength)) & 63)) & (uint64_t(0) - (highLength != 0));
    const uint64_t low = (LoadLittle64(memo.data() + end - 8) ^ kZeros) & lowMask;
    const uint64_t high = (LoadLittle64(memo.data() + end - 16) ^ kZeros) & highMask;
    // A byte above 9 (not a digit) gets its high bit from the addition or
    // had it already.
    if ((((low + 0x7676767676767676) | low | (high + 0x7676767676767676) | high) & kHighBits) != 0)
        return Digits(memo.substr(begin, length));
    return int64_t(EightDigits(high) * 100000000 + EightDigits(low));
}

}  // namespace mavora
