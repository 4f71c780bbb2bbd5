#pragma once
// Checked, durable copies of whole files (the backups and working copies of
// the schema upgrades, and the replacement of a table by another). Every
// step goes through the engine's file primitives, so the tests' fault hook
// reaches each of them.
#include <filesystem>

namespace mavora::dbase {

// Copies the open file from (all of it, from offset 0) into the open, empty
// file to and fsyncs it. Fails, naming the file, when a read or write fails
// or when the copy's length differs from the source's.
void CopyBytesChecked(int fromFd, const std::filesystem::path& from, int toFd, const std::filesystem::path& to);

// Copies the file from to a new file to (which must not exist), checked and
// on disk when it returns. A failure removes the partial copy.
void CopyFileChecked(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames from over to, then makes the rename durable.
void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file if it is there (a leftover of an interrupted copy).
void RemoveIfPresent(const std::filesystem::path& path);

}  // namespace mavora::dbase
