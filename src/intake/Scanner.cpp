#include "intake/Scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "catalogue/FileListLine.h"
#include "intake/MountTable.h"
#include "shared/Cp1250.h"
#include "shared/OrderedWork.h"

namespace mavora {
namespace {

constexpr size_t kDirentBufferSize = 64 * 1024;
constexpr long kMsdosSuperMagic = 0x4d44;

class FdCloser {
public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser() {
        if (m_fd >= 0) close(m_fd);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int m_fd;
};

std::string ErrnoText(int err) { return std::strerror(err); }

// Opens a folder given by its absolute path, also one longer than the
// system takes in one call (PATH_MAX): such a path is walked in pieces, each
// piece opened relative to the one before.
int OpenLongPath(const std::string& path, int flags) {
    if (path.size() < PATH_MAX) return open(path.c_str(), flags | O_CLOEXEC);
    int at = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t from = 1;
    while (at >= 0 && from < path.size()) {
        size_t to = path.size();
        if (to - from >= PATH_MAX) {
            // Up to the last "/" that keeps the piece short enough; a name is
            // at most NAME_MAX bytes, so there is one.
            to = path.rfind('/', from + PATH_MAX - 1);
            if (to == std::string::npos || to <= from) {
                close(at);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        const std::string piece = path.substr(from, to - from);
        const bool last = to == path.size();
        const int next = openat(at, piece.c_str(), (last ? flags : O_PATH | O_DIRECTORY) | O_CLOEXEC);
        const int saved = errno;
        close(at);
        errno = saved;
        at = next;
        from = to + 1;
    }
    return at;
}

// The catalogue form of a resolved folder below its mount point:
// "X:\" for the mount point itself, "X:\Music\Rock\" below it.
std::string CatalogPathOf(std::string_view resolved, std::string_view mountPoint) {
    std::string out = kDriveStandIn;
    out += '\\';
    std::string_view rest = mountPoint == "/" ? resolved : resolved.substr(mountPoint.size());
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    if (rest.empty()) return out;
    std::string converted;
    Utf8ToCp1250(rest, converted, true);
    for (char c : converted) out += c == '/' ? '\\' : c;
    out += '\\';
    return out;
}

}  // namespace

// Fetches the metadata of one folder's entries on other threads (OrderedWork),
// in chunks that those threads and the walking thread take in turn: the
// walking thread waits for an entry only when no other thread has reached
// it, and then fetches the next chunk nobody has taken itself, so the walk
// is never slower than doing it alone. The threads start with the first
// folder large enough to share and end with the fetcher.
class MetadataFetcher {
public:
    // The metadata of one entry, as the walk needs it.
    struct Fetched {
        struct statx sx;
        int error;  // errno of statx; 0 when it succeeded
        bool haveDosAttributes;
        uint32_t dosAttributes;
    };

    // threads: as for WorkerThreads (-1: the machine's budget).
    explicit MetadataFetcher(int threads) : m_threadsAsked(threads) {}
    MetadataFetcher(const MetadataFetcher&) = delete;
    MetadataFetcher& operator=(const MetadataFetcher&) = delete;
    ~MetadataFetcher() { End(); }

    // Starts on the entries named at arena + nameOffsets[k] (NUL-ended,
    // relative to fd), whose metadata Get(k) gives. What is given must stay
    // as it is until End.
    void Begin(int fd, const char* arena, const uint32_t* nameOffsets, size_t count, bool isFat) {
        End();
        m_fd = fd;
        m_arena = arena;
        m_nameOffsets = nameOffsets;
        m_count = count;
        m_isFat = isFat;
        if (m_results.size() < count) m_results.resize(count);
        const size_t chunks = (count + kChunk - 1) / kChunk;
        m_tickets.assign(chunks, kNotGiven);
        m_active = true;
        if (chunks < 2) return;  // alone: not worth a hand-over
        if (!m_work && m_threadsAsked != 0) {
            const int threads = WorkerThreads(m_threadsAsked, 1);
            if (threads > 0) {
                m_work = std::make_unique<OrderedWork>(threads);
                if (m_work->Threads() == 0) m_work.reset();  // no thread to be had: the walk fetches alone
            }
            if (!m_work) m_threadsAsked = 0;
        }
        if (!m_work) return;
        for (size_t c = 0; c < chunks; ++c) m_tickets[c] = m_work->Add([this, c](size_t) { RunChunk(c); });
    }

    // The metadata of entry k, once fetched.
    const Fetched& Get(size_t k) {
        const size_t chunk = k / kChunk;
        size_t& ticket = m_tickets[chunk];
        if (ticket != kFetched) {
            if (ticket == kNotGiven)
                RunChunk(chunk);
            else
                m_work->Await(ticket);
            ticket = kFetched;
        }
        return m_results[k];
    }

    // Ends the folder: no chunk is taken any more, and the other threads have
    // left the entries (they may be inside a chunk when the walk stops early).
    void End() {
        if (!m_active) return;
        if (m_work) m_work->Drop();
        m_active = false;
    }

private:
    static constexpr size_t kChunk = 32;
    static constexpr size_t kNotGiven = SIZE_MAX;      // fetched by the walk when wanted
    static constexpr size_t kFetched = SIZE_MAX - 1;

    void RunChunk(size_t chunk) {
        const size_t end = std::min(m_count, (chunk + 1) * kChunk);
        for (size_t k = chunk * kChunk; k < end; ++k) {
            const char* name = m_arena + m_nameOffsets[k];
            Fetched& f = m_results[k];
            f.error = 0;
            f.haveDosAttributes = false;
            f.dosAttributes = 0;
            if (statx(m_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                      STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME, &f.sx) != 0) {
                f.error = errno;
                continue;
            }
            if (!m_isFat) continue;
            const int entryFd = openat(m_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (entryFd < 0) continue;
            uint32_t fatAttributes = 0;
            if (ioctl(entryFd, FAT_IOCTL_GET_ATTRIBUTES, &fatAttributes) == 0) {
                f.dosAttributes = fatAttributes;
                f.haveDosAttributes = true;
            }
            close(entryFd);
        }
    }

    int m_threadsAsked;
    std::unique_ptr<OrderedWork> m_work;
    bool m_active = false;

    int m_fd = -1;
    const char* m_arena = nullptr;
    const uint32_t* m_nameOffsets = nullptr;
    size_t m_count = 0;
    bool m_isFat = false;
    std::vector<Fetched> m_results;
    std::vector<size_t> m_tickets;  // per chunk: its ticket, kNotGiven or kFetched
};

const struct statx_timestamp& CreationTimestamp(const struct statx& sx) {
    const bool born = (sx.stx_mask & STATX_BTIME) != 0 && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0);
    return born ? sx.stx_btime : sx.stx_mtime;
}

Scanner::Scanner() : m_direntBuffer(kDirentBufferSize) {}
Scanner::~Scanner() { CloseParent(); }

void Scanner::CloseParent() {
    if (m_parentFd >= 0) close(m_parentFd);
    m_parentFd = -1;
    m_parentPath.clear();
}

int Scanner::OpenFolder(const Folder& folder) {
    const int flags = O_RDONLY | O_DIRECTORY;
    if (folder.nameStart == 0) return OpenLongPath(folder.systemPath, flags);
    // Relative to the parent's descriptor, which the siblings that follow
    // one another in the queue share: no path is resolved again from the
    // root, and a tree deeper than PATH_MAX is walked whole.
    const std::string_view parent =
        std::string_view(folder.systemPath).substr(0, folder.nameStart > 1 ? folder.nameStart - 1 : 1);
    if (m_parentFd < 0 || m_parentPath != parent) {
        CloseParent();
        m_parentFd = OpenLongPath(std::string(parent), O_PATH | O_DIRECTORY);
        if (m_parentFd < 0) return -1;
        m_parentPath = parent;
    }
    // The queued folder was a folder, not a link, when it was listed; it is
    // not followed if a link has taken its place since.
    return openat(m_parentFd, folder.systemPath.c_str() + folder.nameStart, flags | O_NOFOLLOW | O_CLOEXEC);
}

bool Scanner::Execute(ScanEvents& events) {
    const auto start = std::chrono::steady_clock::now();
    m_statistics = TStatistics{};
    m_lastError.clear();
    m_rootUnreadable = false;
    m_replacedNames = 0;
    m_queue.clear();
    // The queue and the parent's descriptor belong to this walk only: an
    // event that throws must not leave them to the next one, which would
    // open its folders below a parent that may have been moved away since.
    struct EndWalk {
        Scanner& scanner;
        ~EndWalk() {
            scanner.m_queue.clear();
            scanner.CloseParent();
        }
    } endWalk{*this};
    const auto raiseStatistics = [&] {
        m_statistics.elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        events.OnStatistics(m_statistics);
    };

    bool complete = false;
    char* resolved = m_rootPath.empty() ? nullptr : realpath(m_rootPath.c_str(), nullptr);
    if (m_rootPath.empty()) {
        m_lastError = "no folder to scan was given";
        m_rootUnreadable = true;
    } else if (!resolved) {
        m_lastError = m_rootPath + ": " + ErrnoText(errno);
        m_rootUnreadable = true;
    } else {
        const std::string root = resolved;
        free(resolved);
        const std::string mountPoint = MountTable::Read(m_mountInfoPath).MountPointOf(root);
        m_queue.push_back({root, CatalogPathOf(root, mountPoint), 0});
        complete = true;
        bool first = true;
        try {
            while (!m_queue.empty()) {
                const Folder folder = std::move(m_queue.front());
                m_queue.pop_front();
                if (!ListFolder(folder, first && root == mountPoint, events)) {
                    complete = false;
                    break;
                }
                first = false;
            }
        } catch (...) {
            // A stop from inside an event still gets its statistics; the
            // stop itself goes on to the caller, not a failure of the report.
            try {
                raiseStatistics();
            } catch (...) {
            }
            throw;
        }
    }
    raiseStatistics();
    return complete;
}

bool Scanner::ListFolder(const Folder& folder, bool isVolumeRoot, ScanEvents& events) {
    events.OnFolderEntered(folder.systemPath);
    const int fd = OpenFolder(folder);
    if (fd < 0) {
        m_lastError = folder.systemPath + ": cannot list the folder: " + ErrnoText(errno);
        m_rootUnreadable = folder.nameStart == 0;
        return false;
    }
    FdCloser closer(fd);

    m_nameArena.clear();
    m_listed.clear();
    while (true) {
        const ssize_t got = getdents64(fd, m_direntBuffer.data(), m_direntBuffer.size());
        if (got < 0) {
            m_lastError = folder.systemPath + ": cannot list the folder: " + ErrnoText(errno);
            m_rootUnreadable = folder.nameStart == 0;
            return false;
        }
        if (got == 0) break;
        for (ssize_t pos = 0; pos < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(m_direntBuffer.data() + pos);
            pos += d->d_reclen;
            const std::string_view name(d->d_name);
            if (name == "." || name == "..") continue;
            m_listed.push_back({static_cast<uint32_t>(m_nameArena.size()), static_cast<uint32_t>(name.size()),
                                d->d_type});
            m_nameArena += name;
            m_nameArena += '\0';  // statx takes the name in place
        }
    }
    if (isVolumeRoot && m_listed.empty()) {
        m_lastError = folder.systemPath + ": the volume holds no entries (no medium?)";
        return false;
    }

    const char* arena = m_nameArena.data();
    m_order.resize(m_listed.size());
    for (uint32_t i = 0; i < m_order.size(); ++i) m_order[i] = i;
    std::sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) {
        return std::string_view(arena + m_listed[a].offset, m_listed[a].length) <
               std::string_view(arena + m_listed[b].offset, m_listed[b].length);
    });

    struct statfs fs {};
    const bool isFat = fstatfs(fd, &fs) == 0 && static_cast<long>(fs.f_type) == kMsdosSuperMagic;

    // A file without a dot is never reported, so it costs no metadata call.
    m_toFetch.clear();
    m_fetchNames.clear();
    for (uint32_t index : m_order) {
        const Listed& entry = m_listed[index];
        const bool hasDot = std::memchr(arena + entry.offset, '.', entry.length) != nullptr;
        if (!hasDot && entry.type != DT_DIR && entry.type != DT_UNKNOWN) continue;
        m_toFetch.push_back(index);
        m_fetchNames.push_back(entry.offset);
    }
    if (!m_fetcher) m_fetcher = std::make_unique<MetadataFetcher>(m_workerThreads);
    m_fetcher->Begin(fd, arena, m_fetchNames.data(), m_fetchNames.size(), isFat);
    // Before the folder is closed, also when an event throws.
    struct EndFetch {
        MetadataFetcher& fetcher;
        ~EndFetch() { fetcher.End(); }
    } endFetch{*m_fetcher};

    m_info.path = folder.catalogPath;
    bool anyFile = false;
    for (size_t k = 0; k < m_toFetch.size(); ++k) {
        const Listed& entry = m_listed[m_toFetch[k]];
        const std::string_view name(arena + entry.offset, entry.length);
        const bool hasDot = name.find('.') != std::string_view::npos;
        const MetadataFetcher::Fetched& fetched = m_fetcher->Get(k);
        if (fetched.error != 0) {
            if (fetched.error == ENOENT) continue;  // removed while we walk
            m_lastError = folder.systemPath + "/" + std::string(name) + ": " + ErrnoText(fetched.error);
            return false;
        }
        const struct statx& sx = fetched.sx;
        const bool isDir = S_ISDIR(sx.stx_mode);
        if (!isDir && !hasDot) continue;

        if (Utf8ToCp1250(name, m_info.name, true) > 0) ++m_replacedNames;
        uint32_t attributes = isDir ? uint32_t{kAttrDirectory} : 0u;
        if (fetched.haveDosAttributes) {
            // FAT keeps the DOS bits with the values the catalogue uses.
            attributes |= fetched.dosAttributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
        } else {
            if (name.front() == '.') attributes |= kAttrHidden;
            if ((sx.stx_mode & 0222) == 0) attributes |= kAttrReadOnly;
        }
        m_info.attributes = attributes;
        m_info.size = isDir ? 0 : static_cast<int64_t>(sx.stx_size);
        const struct statx_timestamp& born = CreationTimestamp(sx);
        m_info.creationTime = m_clock.Convert(born.tv_sec, born.tv_nsec);
        m_info.lastAccessTime = m_clock.Convert(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
        m_info.lastWriteTime = m_clock.Convert(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);

        if (isDir) {
            std::string childSystem = folder.systemPath;
            if (childSystem.back() != '/') childSystem += '/';
            const size_t nameStart = childSystem.size();
            childSystem += name;
            m_queue.push_back({std::move(childSystem), folder.catalogPath + m_info.name + '\\', nameStart});
            ++m_statistics.folders;
        } else {
            ++m_statistics.files;
            anyFile = true;
        }
        events.OnFileFound(m_info);
    }
    if (anyFile) ++m_statistics.foldersWithFiles;
    return true;
}

}  // namespace mavora
