#pragma once
// Replacing a whole file so that a failure or a crash never leaves a
// half-written file in place of a good one: the bytes go to a new file beside
// the target, reach the disc (fsync), the new file is renamed over the old
// one, and the folder is synced so that the rename reaches the disc too. A
// reader sees either the old or the new content, never a mixture.
//
// Every writer of a whole file outside the catalogue goes through here: the
// settings file, the lent list and the movie list, the statistics file, the
// saved search report.
//
// - The target is refused when it is a file of the catalogue
//   (shared/WriteTarget.h); that failure comes through as it is.
// - Through a symbolic link the link's destination is replaced, not the link,
//   also when the destination does not exist yet (it is created there). The
//   destination is found by ResolveWriteTarget, the same resolution that the
//   refusal of catalogue files uses, so both always judge the same file.
//   std::filesystem::canonical fails on a link to a file not there yet, and
//   weakly_canonical stops at such a link and gives the link itself.
// - An existing target keeps its permissions; a target that is not a regular
//   file, or that the user may not write, is refused and left as it is,
//   although its folder would let a new file take its place.
// - A new file gets what the user's umask allows, not the private mode of a
//   temporary file.
// - Nothing stays beside the target when anything fails.
#include <filesystem>
#include <string>
#include <string_view>

#include "shared/Failure.h"

namespace mavora {

// The step at which replacing a file failed; each caller words it in its own
// texts.
enum class AtomicStep {
    Folder,          // the target is a folder
    NotRegular,      // the target is something else that is not a regular file
    NotWritable,     // the user may not write the existing target (errno from access)
    CreatingBeside,  // the new file could not be made beside the target
    Writing,         // writing, syncing, closing or renaming failed; a loop of links
};

class AtomicFileFailure : public Failure {
public:
    AtomicFileFailure(std::filesystem::path target, AtomicStep step, int err);
    // The file that was to be replaced: the link's destination for a link,
    // otherwise the path as given.
    const std::filesystem::path& Target() const { return m_target; }
    AtomicStep Step() const { return m_step; }
    int Errno() const { return m_errno; }

private:
    std::filesystem::path m_target;
    AtomicStep m_step;
    int m_errno;
};

class AtomicFile {
public:
    // Checks the target and creates the new file beside it. Throws
    // AtomicFileFailure (or the refusal of a catalogue file).
    explicit AtomicFile(const std::filesystem::path& path);
    // A file that was not committed is removed; the target stays as it was.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::filesystem::path& Target() const { return m_target; }

    // Appends to the new file. Throws AtomicFileFailure (Writing).
    void Write(std::string_view bytes);
    // Syncs the new file, renames it over the target and syncs the folder.
    // Throws AtomicFileFailure (Writing); the target is then as it was.
    void Commit();

private:
    [[noreturn]] void Fail(int err);

    std::filesystem::path m_target;
    std::string m_temp;
    int m_fd = -1;
    bool m_tempGone = false;  // renamed into place or removed
};

// The whole of bytes as the new content of path, in one AtomicFile.
void ReplaceAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace mavora
