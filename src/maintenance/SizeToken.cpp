/*
 * Strict decimal reading: the whole text must be a number that fits the type, otherwise the result
 * is 0.
 */
#include "maintenance/SizeToken.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace mavora {
namespace {

template <typename T>
T DecimalOrZero(std::string_view text) {
    // A leading plus is dropped because from_chars refuses it; "+-5" keeps it and gives 0.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

}  // namespace

int64_t SizeTokenValue(std::string_view token) { return DecimalOrZero<int64_t>(token); }

int NumberOrZero(std::string_view text) { return DecimalOrZero<int>(text); }

}  // namespace mavora
