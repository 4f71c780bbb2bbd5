#pragma once
// File primitives of the engine (internal, not part of the contract). Every
// step that changes a file on disk goes through one of the functions below,
// which first calls the fault hook: tests count the steps and make the
// process die (or fail) at any one of them to prove that a crash there leaves
// a table that opens as either the old or the new content.
//
// Failures name the file and its folder ("main.dbt in /home/jan/Mavora: ..."),
// so a person with several catalogues knows which one is meant.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/DbfProblems.h"
#include "shared/WordedFailure.h"

namespace mavora::dbase::io {

// Called with a short name of the step ("write", "fsync", "rename", ...)
// before each step that changes the disk. It may throw or end the process.
using FaultHook = std::function<void(std::string_view step)>;
void SetFaultHook(FaultHook hook);

std::string NameOf(const std::filesystem::path& path);
// The file as failure texts name it: "main.dbf in /home/jan/Mavora".
std::string DisplayName(const std::filesystem::path& path);
// The same in Slovak or English ("main.dbt v priečinku /home/jan/Mavora").
std::string DisplayName(const std::filesystem::path& path, Language language);
// A failure about file, worded in both languages by problem (a function of
// DbfProblems.h): what() is English, Slovak() is what a window shows.
[[noreturn]] void Fail(const std::filesystem::path& file, const std::function<std::string(Language)>& problem);
// A system call on file that failed with err; other names the second file of
// a rename or copy.
[[noreturn]] void FailErrno(const std::filesystem::path& file, problem::Step step, int err, std::string_view other = {});

// The entry of dir whose name equals name ignoring ASCII letter case; the
// exact spelling wins when several match. Empty when there is none.
std::filesystem::path FindNoCase(const std::filesystem::path& dir, std::string_view name);

// An open file descriptor that closes itself.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

private:
    int m_fd = -1;
};

FileHandle OpenFile(const std::filesystem::path& path, bool writable);
// Creates a new file; fails when it exists.
FileHandle CreateFile(const std::filesystem::path& path);
uint64_t FileSize(int fd, const std::filesystem::path& path);

// Reads exactly size bytes at offset; a short read is a failure.
void ReadAt(int fd, const std::filesystem::path& path, void* buffer, size_t size, uint64_t offset);
// Reads up to size bytes at offset; returns how many were read.
size_t ReadSomeAt(int fd, const std::filesystem::path& path, void* buffer, size_t size, uint64_t offset);
void WriteAt(int fd, const std::filesystem::path& path, const void* data, size_t size, uint64_t offset);
// Writes the pieces one after another from offset, as one step: what would
// have to be joined into one buffer first is written from where it lies.
void WriteGatherAt(int fd, const std::filesystem::path& path, std::vector<std::string_view> pieces, uint64_t offset);
void Truncate(int fd, const std::filesystem::path& path, uint64_t size);
void SyncData(int fd, const std::filesystem::path& path);
void Rename(const std::filesystem::path& from, const std::filesystem::path& to);
void Unlink(const std::filesystem::path& path);
void SyncDir(const std::filesystem::path& dir);

// Open file description locks on one byte. TryLock returns false when another
// open file description holds a conflicting lock. WaitLock waits for a write
// lock at most LockWaitLimit() milliseconds (10 seconds; a process that was
// stopped while holding the lock would otherwise block us for ever), then
// fails saying that another program holds the catalogue.
bool TryLock(int fd, const std::filesystem::path& path, int64_t byte, bool exclusive);
void WaitLock(int fd, const std::filesystem::path& path, int64_t byte);
int LockWaitLimit();
void SetLockWaitLimit(int milliseconds);  // for tests
void Unlock(int fd, int64_t byte);

// True when fd still is the file at path (no rename replaced it).
bool IsSameFile(int fd, const std::filesystem::path& path);

}  // namespace mavora::dbase::io
