#pragma once
// Writing a whole file so that a failure or a crash never leaves a
// half-written file in place of a good one: the bytes go to a new file
// beside the target, reach the disc, and the new file is renamed over the
// old one. A reader sees either the old or the new content.
//
// - Through a symbolic link the link's target is replaced, not the link.
// - An existing file keeps its permissions; a file the user may not write
//   (or that is not a regular file) is refused and left as it is.
// - A new file gets what the user's umask allows.
// - A file of the catalogue is refused (shared/WriteTarget.h).
// - The folder must let us create a file: the new one is made there.
#include <filesystem>
#include <string_view>

namespace mavora {

// Throws Failure "<path>: <what went wrong>" and leaves the old file (and no
// temporary file) behind when anything fails.
void ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace mavora
