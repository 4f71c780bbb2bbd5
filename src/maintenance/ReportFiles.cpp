#include "maintenance/ReportFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/Failure.h"

namespace mavora {
namespace {

bool SameFile(const struct stat& a, const std::filesystem::path& other) {
    struct stat b {};
    return !other.empty() && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void FailWrite(const std::filesystem::path& path, int error) {
    throw Failure(path.string() + ": the file cannot be written (" + std::strerror(error) + ")");
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// The engine finds a table's files ignoring letter case, so MAIN.DBT beside
// main.dbf would be taken for its memo as well.
bool SameNameInFolder(const std::filesystem::path& path, const std::filesystem::path& file) {
    if (file.empty()) return false;
    std::error_code ec;
    const auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec).parent_path(), ec);
    if (ec) return false;
    const auto fileFolder = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec).parent_path(), ec);
    return !ec && folder == fileFolder && Lower(path.filename().string()) == Lower(file.filename().string());
}

}  // namespace

void RefuseCatalogueFile(const std::filesystem::path& path, const ResultSet& query) {
    const dbase::DbfTable* table = query.Table();
    if (table == nullptr) return;
    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if ((exists && (SameFile(target, table->DbfPath()) || SameFile(target, table->MemoPath()))) ||
        SameNameInFolder(path, table->DbfPath()) || SameNameInFolder(path, table->MemoPath()))
        throw Failure(path.string() + ": this is a file of the catalogue itself; a report cannot be written over it");
}

void ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const auto resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec) target = resolved;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw Failure(path.string() + ": this is a folder, not a file");
        if (!S_ISREG(st.st_mode)) throw Failure(path.string() + ": this is not a regular file");
        if (::access(target.c_str(), W_OK) != 0) FailWrite(path, errno);
        mode = st.st_mode & 07777;
    }
    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) FailWrite(path, errno);
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    for (size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : ENOSPC;
        else done += size_t(n);
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        FailWrite(path, error);
    }
    // The rename itself must reach the disc too.
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace mavora
