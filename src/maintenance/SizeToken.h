#pragma once
// The size field of a file-list line read as a number of bytes. The
// statistics add up ten million of them, so the common token (up to 16
// digits, nothing else) is read without a branch per digit.
#include <cstdint>
#include <string_view>

namespace mavora {

// A size token as a signed 64-bit decimal number (an optional sign and
// digits, nothing else); any other text, or a number out of range, gives 0.
int64_t SizeTokenValue(std::string_view token);

// SizeTokenValue of the token memo[begin, end), begin <= end <= memo.size().
int64_t SizeTokenAt(std::string_view memo, size_t begin, size_t end);

// A decimal number (an optional sign and digits, nothing else) that fits an
// int; 0 for any other text.
int NumberOrZero(std::string_view text);

}  // namespace mavora
