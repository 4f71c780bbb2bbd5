#include "maintenance/SizeToken.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

namespace mavora {
namespace {

template <typename T>
T DecimalOrZero(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// A size token of up to 18 digits is read here; anything else (a sign, a
// letter, a longer number) by SizeTokenValue.
int64_t SizeOf(std::string_view token) {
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
uint64_t EightDigits(uint64_t digits) {
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFF;
    return (digits * 10000 + (digits >> 32)) & 0xFFFFFFFF;
}

uint64_t LoadLittle64(const char* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
}

}  // namespace

int64_t SizeTokenValue(std::string_view token) { return DecimalOrZero<int64_t>(token); }

int NumberOrZero(std::string_view text) { return DecimalOrZero<int>(text); }

// A token of 1 to 16 digits that does not start within the memo's first 16
// bytes is read eight digits at a time from the sixteen bytes before its
// end; any other by SizeOf.
int64_t SizeTokenAt(std::string_view memo, size_t begin, size_t end) {
    const size_t length = end - begin;
    if (length - 1 >= 16 || end < 16) return SizeOf(memo.substr(begin, length));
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
        return SizeOf(memo.substr(begin, length));
    return int64_t(EightDigits(high) * 100000000 + EightDigits(low));
}

}  // namespace mavora
