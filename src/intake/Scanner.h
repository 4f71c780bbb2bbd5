#pragma once
// The file-search component of the new-disc scan (TEasyFileSearch), walking
// one folder tree and reporting each entry through ScanEvents.
//
// Walk contract:
// - Breadth first: a queue of folders starts with the root; the first folder
//   is taken and all its entries are listed in a stable order (sorted by the
//   bytes of their names, the order CD and NTFS folders list them), hidden
//   ones included, "." and ".." skipped. Each subfolder met is appended to the
//   queue at that moment. Then the next folder, until the queue is empty.
// - Reported: every folder, and every other entry whose name contains a ".".
//   The root itself is not reported.
// - Symbolic links are reported as entries of their own (not folders) and
//   never followed, so a link loop cannot make the walk endless.
// - A folder that cannot be listed stops the walk at once; folders still
//   queued are not visited and Execute returns false. A volume root without
//   any entry counts as such a folder (a drive without a medium).
//   RootUnreadable() tells apart a root that could not be opened at all.
// - Each folder is opened relative to its parent's descriptor, so a tree
//   whose paths grow beyond PATH_MAX (4096 bytes) is walked whole.
// - OnStatistics is raised once after the walk, also after a stop, and also
//   when an event threw (the exception then goes on to the caller). Nothing
//   of a walk, stopped however, is left over for the next one.
// - The metadata of a folder's entries (statx, and the DOS attributes on FAT)
//   is fetched by other threads while the walking thread reports the
//   entries before, in the same order as ever; every event is raised on the
//   thread that called Execute, and an event that throws stops the walk.
//
// Fields of a report:
// - name: the entry's name, converted once from UTF-8 to CP1250: letters
//   written decomposed are composed first (NFC); a character CP1250 lacks
//   and every control character below 0x20 become "?" (a TAB, CR, LF or
//   0x1A would break the file-list line and the memo). ReplacedNames()
//   counts the names so changed.
// - path: the folder holding it as the catalogue writes paths: the drive
//   stand-in kDriveStandIn, then the path below the mount point of the volume
//   holding the scanned root, "\" between components and at the end
//   ("X:\Music\" for /media/user/DATA/Music on a disc mounted at
//   /media/user/DATA). Dropping the first two characters of path + name gives
//   the path field of a file-list line.
// - attributes: FileAttribute bits. FAT keeps real DOS attributes and they
//   are read from it; elsewhere hidden = name starts with ".", read-only = no
//   write permission bit at all, archive and system clear.
// - size: the true size in bytes (also 2 GiB and more); 0 for a folder.
// - times: local calendar fields. The creation time is the birth time where
//   the file system records one, else the modification time (what a CD keeps).
#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "intake/LocalClock.h"

namespace mavora {

// Two characters standing for the drive letter and colon of the original
// paths, so that "drop the first two characters" keeps its meaning.
inline constexpr const char* kDriveStandIn = "X:";

struct TFileInformations {
    std::string name;  // CP1250
    std::string path;  // CP1250, ends with "\"
    uint32_t attributes = 0;
    int64_t size = 0;
    LocalTimeFields creationTime;
    LocalTimeFields lastAccessTime;
    LocalTimeFields lastWriteTime;
};

struct TStatistics {
    int64_t files = 0;             // files reported
    int64_t foldersWithFiles = 0;  // folders in which at least one file was reported
    int64_t folders = 0;           // folders reported
    int64_t elapsedMs = 0;
};

class ScanEvents {
public:
    virtual ~ScanEvents() = default;
    // The strings of info are reused for the next entry: copy what you keep.
    virtual void OnFileFound(const TFileInformations& info) = 0;
    virtual void OnStatistics(const TStatistics& statistics) = 0;
    // A folder is about to be listed (its file-system path, UTF-8).
    virtual void OnFolderEntered(const std::string& /*systemPath*/) {}
};

// The timestamp that stands for the creation time: the birth time, unless
// the file system records none or gives 0 for it (as some do for every
// file), then the modification time.
const struct statx_timestamp& CreationTimestamp(const struct statx& sx);

class MetadataFetcher;

class Scanner {
public:
    Scanner();
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // The file-system path of the folder to walk (UTF-8).
    void SetRootPath(std::string rootPath) { m_rootPath = std::move(rootPath); }
    const std::string& RootPath() const { return m_rootPath; }
    // Where mount points are looked up; tests point it elsewhere.
    void SetMountInfoPath(std::string path) { m_mountInfoPath = std::move(path); }
    // How many threads fetch metadata besides the walking one (see
    // WorkerThreads): -1, the default, as the machine allows; tests force it.
    // Set before Execute.
    void SetWorkerThreads(int threads) { m_workerThreads = threads; }

    // Walks synchronously; true when the whole tree was walked, false when a
    // folder could not be listed (LastError then says which and why).
    bool Execute(ScanEvents& events);
    const std::string& LastError() const { return m_lastError; }
    // After a false Execute: the root itself could not be opened or listed
    // (no such folder, not a folder, no permission, no path given), so
    // nothing at all was walked.
    bool RootUnreadable() const { return m_rootUnreadable; }
    // Reported names of the last walk in which some character became "?".
    int64_t ReplacedNames() const { return m_replacedNames; }

private:
    struct Folder {
        std::string systemPath;   // UTF-8, no trailing "/" except for "/"
        std::string catalogPath;  // CP1250, "X:\...\"
        size_t nameStart = 0;     // where the folder's own name starts in systemPath; 0 for the root
    };
    bool ListFolder(const Folder& folder, bool isVolumeRoot, ScanEvents& events);
    int OpenFolder(const Folder& folder);
    void CloseParent();

    std::string m_rootPath;
    std::string m_mountInfoPath = "/proc/self/mountinfo";
    int m_workerThreads = -1;
    std::string m_lastError;
    bool m_rootUnreadable = false;
    int64_t m_replacedNames = 0;
    TStatistics m_statistics;
    // The parent folder of the folders being opened, kept open while its
    // subfolders, which follow one another in the queue, are opened.
    int m_parentFd = -1;
    std::string m_parentPath;

    // Buffers reused from folder to folder.
    std::vector<char> m_direntBuffer;
    std::string m_nameArena;
    struct Listed {
        uint32_t offset;
        uint32_t length;
        unsigned char type;
    };
    std::vector<Listed> m_listed;
    std::vector<uint32_t> m_order;
    // The entries of the folder that need their metadata, in the order they
    // are reported, and where their names lie in m_nameArena.
    std::vector<uint32_t> m_toFetch;
    std::vector<uint32_t> m_fetchNames;
    std::unique_ptr<MetadataFetcher> m_fetcher;
    std::deque<Folder> m_queue;
    TFileInformations m_info;
    LocalClock m_clock;
};

}  // namespace mavora
