/*
 * Copies whole files through the engine's file primitives, checking that the copy's length matches
 * the source and removing a partial copy on failure; renames are followed by a directory sync.
 */
#include "dbase/FileCopy.h"

#include <string>

#include "dbase/DbfIo.h"
#include "shared/WriteTarget.h"

namespace mavora::dbase {

void CopyBytesChecked(int fromFd, const std::filesystem::path& from, int toFd, const std::filesystem::path& to) {
    const uint64_t size = io::FileSize(fromFd, from);
    // One 1 MB buffer serves the whole copy; each chunk is written at the offset it was read from.
    std::string buffer(1u << 20, '\0');
    uint64_t at = 0;
    for (;;) {
        const size_t got = io::ReadSomeAt(fromFd, from, buffer.data(), buffer.size(), at);
        // A read of zero bytes ends the copy, so the loop stops at the source's current end.
        if (got == 0) break;
        io::WriteAt(toFd, to, buffer.data(), got, at);
        at += got;
    }
    io::SyncData(toFd, to);
    // A file that changed length while being copied gives no trusted copy.
    if (at != size || io::FileSize(toFd, to) != size)
        io::Fail(to, [&, copied = io::FileSize(toFd, to)](Language l) {
            return problem::CopyIncomplete(io::NameOf(from), copied, size, l);
        });
}

void CopyFileChecked(const std::filesystem::path& from, const std::filesystem::path& to) {
    RefuseCatalogueTarget(to);
    io::FileHandle source = io::OpenFile(from, false);
    io::FileHandle target = io::CreateFile(to);
    try {
        CopyBytesChecked(source.Get(), from, target.Get(), to);
    } catch (...) {
        // The partial target is closed, then removed, and the original failure is rethrown.
        target.Close();
        std::error_code ec;
        std::filesystem::remove(to, ec);
        throw;
    }
}

void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    io::Rename(from, to);
    // Syncing the parent directory makes the rename itself persist.
    io::SyncDir(to.parent_path());
}

void RemoveIfPresent(const std::filesystem::path& path) { io::Unlink(path); }

}  // namespace mavora::dbase
