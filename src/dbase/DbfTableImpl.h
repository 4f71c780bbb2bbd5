#pragma once
// The state of an open table (internal). Shared by the record I/O in
// DbfTable.cpp and the rebuilds (Pack, AddColumn) in DbfRebuild.cpp.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbase/DbfHeader.h"
#include "dbase/DbfIo.h"
#include "dbase/DbfTable.h"
#include "dbase/MemoFile.h"

namespace mavora::dbase {

struct DbfTable::Impl {
    std::filesystem::path dbfPath;
    std::filesystem::path memoPath;
    io::FileHandle dbf;
    MemoFile memo;
    OpenMode mode = OpenMode::Shared;
    bool writable = true;
    std::string readOnlyMemo;  // the memo file that may only be read, when that makes the table read-only
    bool needsReopen = false;  // a switch failed after its commit point
    // While OpenForRepair loads the table: what Load took past, else null.
    std::vector<std::string>* salvaged = nullptr;
    bool unsyncedWrites = false;  // WriteInPlace since the last SyncWrites
    uint32_t inPlaceHeld = 0;     // records known to be in the file, for WriteInPlace
    DbfHeader header;
    CountState count;          // as last read by CountNow
    std::shared_ptr<const std::vector<FieldDef>> fields;
    std::shared_ptr<const std::vector<int>> offsets;
    std::shared_ptr<const DbfRecord::Context> context;

    // Loads header, fields and memo file from the open, locked dbf.
    void Load();
    // Re-reads the stored count and the file length; the records readers see.
    uint32_t CountNow();
    void RequireWritable() const;
    // Under the write lock, after CountNow: refuses a write into a table
    // whose count disagrees with its length.
    void RequireConsistentCount() const;
    // After CountNow: true when the one record beyond the count is whole, as
    // an append leaves it when it stopped between writing its record and
    // counting it (its memo blocks readable, its flag sound, no byte of it
    // missing, the end-of-file mark after it). A record cut short by a crash
    // while it was being written is not.
    bool UncountedRecordIsWhole();
    // Under the write lock, after CountNow: counts that whole record, which
    // the next append would otherwise write over. Returns true when it did.
    bool CountWholeUncountedRecord();
    // Writes the pending memos of record, puts their blocks into it.
    void StorePendingMemos(DbfRecord& record);
    void CheckLayout(const DbfRecord& record) const;
    // Under the write lock: checks that recno is a counted record, writes
    // record's pending memos and then the record over it, stamps the date and
    // fsyncs.
    void WriteLocked(uint32_t recno, DbfRecord& record);
    // After a failed write: the memo file back to size, the table file back to
    // size with tail (its old bytes from at) restored. Never throw.
    void CutMemoBack(uint64_t size) noexcept;
    void CutDbfBack(uint64_t size, uint64_t at, const std::string& tail) noexcept;
    DbfRecord MakeRecord(std::string bytes, uint32_t recno = DbfRecord::kNotRead) const;
    // Replaces the table's files by new ones that fill writes beside them
    // (memoFile is the memo file after the switch; newMemoPath is empty when
    // it is: a table without a memo file),
    // switching over through TableSwitch. Before the commit point a failure
    // drops the new files and the old table stays whole; after it the next
    // open finishes the switch, and this object writes nothing more.
    using FillNewFiles = std::function<void(io::FileHandle& newDbf, const std::filesystem::path& newDbfPath,
                                            const std::filesystem::path& newMemoPath)>;
    void SwitchToNewFiles(const std::filesystem::path& memoFile, const FillNewFiles& fill);
    // Record bytes as read from the file, kept between reads so that a walk
    // does not allocate and clear a new buffer for every block.
    std::unique_ptr<char[]> readBuffer;
    size_t readBufferSize = 0;
    char* ReadBuffer(size_t size);
};

// Holds the table's write lock for one write; released on every path out.
class WriteLockGuard {
public:
    explicit WriteLockGuard(DbfTable::Impl& impl);
    ~WriteLockGuard();
    WriteLockGuard(const WriteLockGuard&) = delete;
    WriteLockGuard& operator=(const WriteLockGuard&) = delete;

private:
    DbfTable::Impl& m_impl;
};

// The memo file's name beside a table file: the stem with .dbt, its letter
// case following the extension of the table file (main.dbf -> main.dbt,
// MAIN.DBF -> MAIN.DBT).
std::string MemoNameFor(const std::filesystem::path& dbfPath);

// The 10 characters of a memo pointer: the block right aligned, blanks for none.
std::string MemoPointerText(uint32_t block);

}  // namespace mavora::dbase
