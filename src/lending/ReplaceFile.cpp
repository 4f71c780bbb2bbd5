#include "lending/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "shared/ErrnoText.h"
#include "shared/WordedFailure.h"
#include "shared/WriteTarget.h"

namespace mavora {
namespace {

// What failed on the way to replacing the file.
enum class Doing { Writing, CreatingBeside };

[[noreturn]] void Fail(const std::filesystem::path& path, Doing doing, int err) {
    const std::string english = doing == Doing::Writing ? "writing" : "creating a new file beside it";
    const std::string slovak = doing == Doing::Writing ? "zápis zlyhal" : "vytvorenie nového súboru vedľa neho zlyhalo";
    throw WordedFailure(path.string() + ": " + english + " failed (" + ErrnoText(err) + ")",
                        path.string() + ": " + slovak + " (" + ErrnoText(err, Language::Slovak) + ")");
}

}  // namespace

void ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
    RefuseCatalogueTarget(path);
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
        if (!S_ISREG(st.st_mode))
            throw WordedFailure(target.string() + ": not a regular file", target.string() + ": nie je to obyčajný súbor");
        if (::access(target.c_str(), W_OK) != 0) Fail(target, Doing::Writing, errno);
        mode = st.st_mode & 07777;
    }

    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) Fail(target, Doing::CreatingBeside, errno);
    int err = 0;
    if (::fchmod(fd, mode) != 0) err = errno;
    for (size_t done = 0; err == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += size_t(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        Fail(target, Doing::Writing, err);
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
