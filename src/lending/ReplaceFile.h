#pragma once
// A whole file replaced as shared/AtomicFile.h does it (written beside,
// synced, renamed over the old one; a link's destination is replaced), with
// the failure worded for the lists of this program: the lent list, the movie
// list, the statistics file.
#include <filesystem>
#include <functional>
#include <string_view>

namespace mavora {

// Throws Failure "<path>: <what went wrong>" and leaves the old file (and no
// temporary file) behind when anything fails.
void ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

// The same with the content written a piece at a time: produce calls write
// as often as it likes, so that a report larger than memory need not be
// held whole. A failure thrown by produce leaves the old file too.
using FileWriter = std::function<void(std::string_view bytes)>;
void ReplaceFileContents(const std::filesystem::path& path, const std::function<void(const FileWriter& write)>& produce);

}  // namespace mavora
