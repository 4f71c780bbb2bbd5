/*
 * Wraps the POSIX calls made on table files (open, positioned reads and writes, truncate, sync,
 * rename, unlink and one-byte locks) so that each failure is thrown through Fail, naming the file
 * and its folder in English and Slovak. Every call that changes the disk first passes a short step
 * name to the process-wide fault hook, which may throw or end the process before the change
 * happens. Lock waits poll with a growing pause until a limit that tests can lower.
 */
#include "dbase/DbfIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "dbase/DbfProblems.h"
#include "shared/Failure.h"

namespace mavora::dbase::io {

namespace {

// A function-local static exists before its first use, whatever order static objects start in; it
// stays empty until SetFaultHook is called.
FaultHook& Hook() {
    static FaultHook hook;
    return hook;
}

// Runs before the system call, so a hook that throws or exits leaves that step undone on disk.
void Step(std::string_view step) {
    if (Hook()) Hook()(step);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Only ASCII letters are folded; every other byte, such as those of multi-byte UTF-8 characters,
// must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

}  // namespace

void SetFaultHook(FaultHook hook) { Hook() = std::move(hook); }

std::string NameOf(const std::filesystem::path& path) { return path.filename().string(); }

// Example: for "data/main.dbf" with working folder /srv the folder shown is /srv/data; a bare
// "main.dbf" uses ".", which becomes "/srv/." and normalises to "/srv/", whose trailing slash is
// cut, giving "main.dbf in /srv". If absolute() fails, the folder is shown as given.
std::string DisplayName(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    if (!ec) folder = absolute.lexically_normal();
    std::string shown = folder.string();
    // A lone "/" is kept, because only longer paths lose their trailing slash.
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    return NameOf(path) + " in " + shown;
}

std::string DisplayName(const std::filesystem::path& path, Language language) {
    std::string shown = DisplayName(path);
    // Relies on the English form being the file name followed by exactly " in " (four characters),
    // which is swapped for the Slovak phrase.
    if (language == Language::Slovak) shown.replace(NameOf(path).size(), 4, " v priečinku ");
    return shown;
}

// Both texts are built before the throw, so problem runs once for each language.
void Fail(const std::filesystem::path& file, const std::function<std::string(Language)>& problem) {
    throw WordedFailure(DisplayName(file, Language::English) + ": " + problem(Language::English),
                  DisplayName(file, Language::Slovak) + ": " + problem(Language::Slovak));
}

void FailErrno(const std::filesystem::path& file, problem::Step step, int err, std::string_view other) {
    Fail(file, [&](Language language) { return problem::StepFailed(step, other, err, language); });
}

// The exact spelling is tried first with one existence check. Otherwise the folder is scanned and,
// among names equal without case, the one smallest in byte order wins, so the result does not
// depend on directory order. A folder that cannot be read gives an empty path.
std::filesystem::path FindNoCase(const std::filesystem::path& dir, std::string_view name) {
    std::error_code ec;
    const std::filesystem::path exact = dir / std::string(name);
    if (std::filesystem::exists(exact, ec)) return exact;
    std::filesystem::path found;
    // increment(ec) is used instead of ++ so that a read error ends the scan rather than throwing.
    for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (EqualsNoCase(entry, name) && (found.empty() || entry < found.filename().string()))
            found = dir / entry;
    }
    return found;
}

FileHandle::~FileHandle() { Close(); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // The check keeps a move into itself from closing its own descriptor.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void FileHandle::Close() {
    if (m_fd >= 0) ::close(m_fd);
    // Resetting to -1 makes a second Close, or the destructor after it, do nothing; errors from
    // close are not reported.
    m_fd = -1;
}

FileHandle OpenFile(const std::filesystem::path& path, bool writable) {
    // O_CLOEXEC keeps the descriptor from passing into programs started by exec.
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) Fail(path, [](Language l) { return problem::FileMissing(l); });
        FailErrno(path, problem::Step::Open, errno);
    }
    return FileHandle(fd);
}

FileHandle CreateFile(const std::filesystem::path& path) {
    Step("create");
    // O_EXCL makes the call fail with EEXIST when the name exists, so an existing file is never
    // opened in place of a new one; 0644 is still reduced by the umask.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) Fail(path, [](Language l) { return problem::FileExists(l); });
        FailErrno(path, problem::Step::Create, errno);
    }
    return FileHandle(fd);
}

uint64_t FileSize(int fd, const std::filesystem::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) FailErrno(path, problem::Step::ReadSize, errno);
    return uint64_t(st.st_size);
}

size_t ReadSomeAt(int fd, const std::filesystem::path& path, void* buffer, size_t size, uint64_t offset) {
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // pread may return fewer bytes than asked, so it is repeated. EINTR is retried, and a zero
    // return (end of file) ends the loop, so the count falls short only when the file ends inside
    // the range.
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            FailErrno(path, problem::Step::Read, errno);
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return done;
}

void ReadAt(int fd, const std::filesystem::path& path, void* buffer, size_t size, uint64_t offset) {
    // The failure names offset + size, the end of the range that was wanted.
    if (ReadSomeAt(fd, path, buffer, size, offset) != size)
        Fail(path, [&](Language l) { return problem::FileEndsBefore(offset + size, l); });
}

void WriteAt(int fd, const std::filesystem::path& path, const void* data, size_t size, uint64_t offset) {
    // The hook sees one "write" per call, however many pwrite calls the loop needs.
    Step("write");
    size_t done = 0;
    const auto* in = static_cast<const char*>(data);
    while (done < size) {
        const ssize_t n = ::pwrite(fd, in + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            FailErrno(path, problem::Step::Write, errno);
        }
        done += size_t(n);
    }
}

// pieces is taken by value because the loop trims the views as their bytes are written.
void WriteGatherAt(int fd, const std::filesystem::path& path, std::vector<std::string_view> pieces, uint64_t offset) {
    Step("write");
    std::vector<struct iovec> parts;
    size_t next = 0;  // the first piece not yet written whole
    while (true) {
        while (next < pieces.size() && pieces[next].empty()) ++next;
        if (next == pieces.size()) return;
        parts.clear();
        // At most IOV_MAX vectors go to one pwritev, with empty pieces left out; a longer list is
        // written over several turns of the outer loop.
        for (size_t i = next; i < pieces.size() && parts.size() < IOV_MAX; ++i)
            if (!pieces[i].empty()) parts.push_back({const_cast<char*>(pieces[i].data()), pieces[i].size()});
        const ssize_t n = ::pwritev(fd, parts.data(), int(parts.size()), off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            FailErrno(path, problem::Step::Write, errno);
        }
        // A zero-byte write while bytes remain would never progress, so it is reported as an I/O
        // error.
        if (n == 0) FailErrno(path, problem::Step::Write, EIO);
        // Past what was written: whole pieces are passed, a piece written in
        // part keeps its rest.
        offset += uint64_t(n);
        // Example: pieces of 3, 0 and 5 bytes with n = 4. The first piece is used up (next 1), the
        // empty one takes nothing and is passed (next 2), and the third loses 1 byte, leaving 4
        // bytes to write at offset + 4.
        for (size_t left = size_t(n); left > 0;) {
            std::string_view& piece = pieces[next];
            const size_t used = std::min(left, piece.size());
            piece.remove_prefix(used);
            left -= used;
            if (piece.empty()) ++next;
        }
    }
}

void Truncate(int fd, const std::filesystem::path& path, uint64_t size) {
    Step("truncate");
    if (::ftruncate(fd, off_t(size)) != 0) FailErrno(path, problem::Step::Truncate, errno);
}

void SyncData(int fd, const std::filesystem::path& path) {
    Step("fsync");
    // fdatasync flushes the data and the metadata needed to read it back, such as the size, but
    // not necessarily every timestamp.
    if (::fdatasync(fd) != 0) FailErrno(path, problem::Step::Flush, errno);
}

void Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    Step("rename");
    // The failure names the destination, with the source as the second file.
    if (::rename(from.c_str(), to.c_str()) != 0) FailErrno(to, problem::Step::Rename, errno, NameOf(from));
}

void Unlink(const std::filesystem::path& path) {
    Step("unlink");
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) FailErrno(path, problem::Step::Remove, errno);
}

// Syncing the folder makes the creates, renames and unlinks in it durable; an empty path means the
// working folder.
void SyncDir(const std::filesystem::path& dir) {
    Step("fsync-dir");
    const std::filesystem::path d = dir.empty() ? "." : dir;
    const int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) FailErrno(d, problem::Step::OpenFolder, errno);
    // Taken before fsync so that the descriptor is also closed when the fsync failure throws.
    FileHandle handle(fd);
    if (::fsync(fd) != 0) FailErrno(d, problem::Step::FlushFolder, errno);
}

namespace {

struct flock MakeLock(short type, int64_t byte) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(byte);
    // Each lock covers one byte counted from the start of the file.
    lock.l_len = 1;
    // Open file description locks require l_pid to be 0.
    lock.l_pid = 0;
    return lock;
}

}  // namespace

bool TryLock(int fd, const std::filesystem::path& path, int64_t byte, bool exclusive) {
    struct flock lock = MakeLock(exclusive ? F_WRLCK : F_RDLCK, byte);
    // F_OFD_SETLK never waits. These locks belong to the open file description, so two separate
    // opens of the same file in one process also conflict.
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    // Either errno value means that a conflicting lock is held.
    if (errno == EAGAIN || errno == EACCES) return false;
    FailErrno(path, problem::Step::Lock, errno);
}

namespace {
// In milliseconds; WaitLock reads it on each call, so a change applies from the next wait.
int g_lockWaitLimit = 10000;
}  // namespace

int LockWaitLimit() { return g_lockWaitLimit; }
void SetLockWaitLimit(int milliseconds) { g_lockWaitLimit = milliseconds; }

void WaitLock(int fd, const std::filesystem::path& path, int64_t byte) {
    // Polled rather than blocking, so that the wait has an end. Writes hold
    // the lock for milliseconds: the first retries come quickly.
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(g_lockWaitLimit);
    // The pause doubles from 200 µs (200, 400 … 25,600 µs) and stays at 50 ms from the ninth sleep
    // on. A 10-second limit is therefore reached after roughly 200 pauses of 50 ms.
    auto pause = std::chrono::microseconds(200);
    while (!TryLock(fd, path, byte, true)) {
        // The limit is checked only after a failed try, so the wait ends at the first failed try
        // at or past the limit.
        if (std::chrono::steady_clock::now() - start >= limit) Fail(path, [](Language language) { return problem::CatalogueHeld(g_lockWaitLimit, language); });
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(50));
    }
}

void Unlock(int fd, int64_t byte) {
    struct flock lock = MakeLock(F_UNLCK, byte);
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

bool IsSameFile(int fd, const std::filesystem::path& path) {
    struct stat a {}, b {};
    // Compares the device and inode of the open descriptor with those of whatever path names now;
    // if either stat fails, for instance because path no longer exists, the answer is false.
    if (::fstat(fd, &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace mavora::dbase::io
