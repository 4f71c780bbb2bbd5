#include "shared/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/WriteTarget.h"

namespace mavora {
namespace {

std::string DefaultText(const std::filesystem::path& target, AtomicStep step, int err) {
    switch (step) {
    case AtomicStep::Folder:
        return target.string() + ": it is a folder";
    case AtomicStep::NotRegular:
        return target.string() + ": not a regular file";
    default:
        return target.string() + ": " + std::strerror(err);
    }
}

// Read without changing it: umask can only be read by setting it.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

AtomicFileFailure::AtomicFileFailure(std::filesystem::path target, AtomicStep step, int err)
    : Failure(DefaultText(target, step, err)), m_target(std::move(target)), m_step(step), m_errno(err) {}

AtomicFile::AtomicFile(const std::filesystem::path& path) : m_target(path) {
    RefuseCatalogueTarget(path);
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        const std::filesystem::path resolved = ResolveWriteTarget(path);
        if (!resolved.empty()) m_target = resolved;
        // Still a link after resolving: a loop, which a plain open refuses
        // as well. Renaming over it would put a file in the loop's place.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(m_target, ec)))
            throw AtomicFileFailure(m_target, AtomicStep::Writing, ELOOP);
    }

    mode_t mode = 0666 & ~CurrentUmask();
    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw AtomicFileFailure(m_target, AtomicStep::Folder, EISDIR);
        if (!S_ISREG(st.st_mode)) throw AtomicFileFailure(m_target, AtomicStep::NotRegular, EINVAL);
        if (::access(m_target.c_str(), W_OK) != 0) throw AtomicFileFailure(m_target, AtomicStep::NotWritable, errno);
        mode = st.st_mode & 07777;
    }

    m_temp = m_target.string() + ".XXXXXX";
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0) throw AtomicFileFailure(m_target, AtomicStep::CreatingBeside, errno);
    if (::fchmod(m_fd, mode) != 0) Fail(errno);
}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_tempGone) ::unlink(m_temp.c_str());
}

void AtomicFile::Fail(int err) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temp.c_str());
    m_tempGone = true;
    throw AtomicFileFailure(m_target, AtomicStep::Writing, err);
}

void AtomicFile::Write(std::string_view bytes) {
    if (m_fd < 0) Fail(EBADF);
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A regular file takes nothing more only when the disc is full.
        if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(size_t(n));
    }
}

void AtomicFile::Commit() {
    if (m_fd < 0) Fail(EBADF);
    if (::fsync(m_fd) != 0) Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) Fail(errno);
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) Fail(errno);
    m_tempGone = true;
    // The rename itself must reach the disc too. The new content is in place
    // by now, so a folder that cannot be synced is not reported as a failed
    // write.
    std::filesystem::path folder = m_target.parent_path();
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void ReplaceAtomically(const std::filesystem::path& path, std::string_view bytes) {
    AtomicFile file(path);
    file.Write(bytes);
    file.Commit();
}

}  // namespace mavora
