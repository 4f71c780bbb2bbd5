#pragma once
// The path column of the disc file list: long paths lose their beginning so
// that the end (the file name) stays readable in the 580-pixel column.
#include <string>
#include <string_view>

namespace mavora {

inline constexpr std::size_t kShortPathLimit = 130;

// A path of at most 130 characters (CP1250 bytes) comes back unchanged. A
// longer one comes back as "\..." followed by the path from its 130th
// character on: the first 129 characters are dropped whatever they are, so
// the result is 125 characters shorter than the input.
std::string ShortenPath(std::string_view path);

}  // namespace mavora
