// Opening, creating, reading and writing records of a table. Rebuilds (Pack,
// AddColumn) and the recovery of an interrupted switch are in DbfRebuild.cpp
// and TableSwitch.cpp.
#include "dbase/DbfTable.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dbase/DbfFormat.h"
#include "dbase/DbfProblems.h"
#include "dbase/DbfSalvage.h"
#include "dbase/DbfTableImpl.h"
#include "dbase/TableSwitch.h"
#include "shared/WriteTarget.h"

namespace mavora::dbase {

using namespace format;

namespace {

// Reads the header bytes (the fixed part first, then up to the header length).
std::string ReadHeaderBytes(int fd, const std::filesystem::path& path, uint64_t fileSize) {
    std::string prefix(kHeaderSize, '\0');
    const size_t got = io::ReadSomeAt(fd, path, prefix.data(), prefix.size(), 0);
    prefix.resize(got);
    if (got < kHeaderSize) return prefix;
    const uint32_t headerLength = GetLe16(prefix.data() + kOffHeaderLength);
    if (headerLength > kHeaderSize && headerLength <= fileSize) {
        prefix.resize(headerLength);
        io::ReadAt(fd, path, prefix.data() + kHeaderSize, headerLength - kHeaderSize, kHeaderSize);
    }
    return prefix;
}

// A dBASE IV memo file: the block size at offset 20 and the first data block
// opening with FF FF 08 00. A dBASE III+ one has neither.
bool MemoLooksDbase4(const std::filesystem::path& memo) {
    try {
        io::FileHandle file = io::OpenFile(memo, false);
        unsigned char head[24];
        if (io::ReadSomeAt(file.Get(), memo, head, sizeof head, 0) < sizeof head) return false;
        const uint32_t blockSize = GetLe16(head + 20);
        if (blockSize < 32 || blockSize % 32 != 0) return false;
        unsigned char first[4];
        if (io::ReadSomeAt(file.Get(), memo, first, sizeof first, blockSize) < sizeof first) return false;
        return first[0] == 0xFF && first[1] == 0xFF && first[2] == 0x08 && first[3] == 0x00;
    } catch (const Failure&) {
        return false;
    }
}

}  // namespace

std::string MemoPointerText(uint32_t block) {
    if (block == 0) return std::string(size_t(kMemoPointerWidth), ' ');
    std::string digits = std::to_string(block);
    return std::string(size_t(kMemoPointerWidth) - digits.size(), ' ') + digits;
}

namespace {

constexpr int kOpenAttempts = 20;

}  // namespace

std::string MemoNameFor(const std::filesystem::path& dbfPath) {
    const std::string ext = dbfPath.extension().string();
    bool upper = !ext.empty();
    for (char c : ext)
        if (c >= 'a' && c <= 'z') upper = false;
    return dbfPath.stem().string() + (upper ? ".DBT" : ".dbt");
}

// ---- Impl ----------------------------------------------------------------

void DbfTable::Impl::Load() {
    const uint64_t size = io::FileSize(dbf.Get(), dbfPath);
    const std::filesystem::path dir = dbfPath.parent_path();
    const std::filesystem::path found = io::FindNoCase(dir, MemoNameFor(dbfPath));
    if (salvaged) {
        // Every descriptor a header can hold, whatever its stored length says.
        std::string prefix(std::min<uint64_t>(size, kHeaderSize + 255 * kDescriptorSize + 1), '\0');
        prefix.resize(io::ReadSomeAt(dbf.Get(), dbfPath, prefix.data(), prefix.size(), 0));
        std::vector<std::string> taken;
        header = DbfHeader::Salvage(prefix, size, dbfPath, !found.empty() && MemoLooksDbase4(found), taken);
        for (const std::string& line : taken) salvaged->push_back(io::DisplayName(dbfPath) + ": " + line);
    } else {
        header = DbfHeader::Parse(ReadHeaderBytes(dbf.Get(), dbfPath, size), size, dbfPath);
    }
    fields = std::make_shared<const std::vector<FieldDef>>(header.fields);
    offsets = std::make_shared<const std::vector<int>>(header.offsets);
    // A column of the same name keeps naming records after a rebuild.
    DbfRecord::Context named;
    named.tableName = io::DisplayName(dbfPath);
    named.slovakTableName = io::DisplayName(dbfPath, Language::Slovak);
    if (context && context->labelField >= 0 && context->labelField < int(header.fields.size())) {
        const std::string& was = context->labelName;
        for (size_t i = 0; i < header.fields.size(); ++i)
            if (header.fields[i].name == was) named.labelField = int(i);
    }
    if (named.labelField >= 0) named.labelName = header.fields[size_t(named.labelField)].name;
    context = std::make_shared<const DbfRecord::Context>(std::move(named));

    memo = MemoFile();
    memoPath.clear();
    if (header.HasMemoColumn()) {
        if (found.empty() && salvaged) {
            const std::filesystem::path missing = dir / MemoNameFor(dbfPath);
            salvaged->push_back(io::DisplayName(missing) + ": " +
                                problem::MemoFileUnusable(problem::FileMissing()));
            return;
        }
        if (found.empty()) io::Fail(dir / MemoNameFor(dbfPath), [](Language l) { return problem::NoMemoFile(l); });
    } else if (found.empty() || !HasMemoFlag(header.version)) {
        return;
    }
    if (salvaged) {
        try {
            memo = MemoFile::Open(found, writable, header.version == kVersionDbase4Memo);
        } catch (const Failure& failure) {
            // The failure names the file first; the finding says it once.
            std::string why = failure.what();
            const std::string name = io::DisplayName(found) + ": ";
            if (why.rfind(name, 0) == 0) why.erase(0, name.size());
            salvaged->push_back(name + problem::MemoFileUnusable(why));
            memoPath = found;  // Repair writes the new memo file under this name
            return;
        }
    } else {
        memo = MemoFile::Open(found, writable, header.version == kVersionDbase4Memo);
    }
    memoPath = found;
    if (writable && !memo.IsWritable()) {
        writable = false;
        readOnlyMemo = io::NameOf(found);
    }
}

uint32_t DbfTable::Impl::CountNow() {
    unsigned char stored[4];
    io::ReadAt(dbf.Get(), dbfPath, stored, sizeof stored, kOffCount);
    header.recordCount = GetLe32(stored);
    count = header.Count(io::FileSize(dbf.Get(), dbfPath));
    return count.Visible();
}

void DbfTable::Impl::RequireWritable() const {
    if (!writable)
        io::Fail(dbfPath, [this](Language l) {
            return readOnlyMemo.empty() ? problem::OpenForReadingOnly(l) : problem::MemoReadOnly(readOnlyMemo, l);
        });
    if (needsReopen)
        io::Fail(dbfPath, [](Language l) { return problem::ReopenAfterSwitch(l); });
}

void DbfTable::Impl::RequireConsistentCount() const {
    if (!count.Consistent()) io::Fail(dbfPath, [this](Language language) {
            return problem::WriteRefusedForCount(count.stored, count.complete, language);
        });
}

bool DbfTable::Impl::UncountedRecordIsWhole() {
    if (count.complete != count.stored + 1) return false;
    const uint64_t at = header.headerLength + uint64_t(count.stored) * header.recordLength;
    const uint64_t end = at + header.recordLength;
    const uint64_t size = io::FileSize(dbf.Get(), dbfPath);
    // The engine writes a record and the end-of-file mark after it in one
    // write; a table of another writer may end right after the record.
    if (size != end && size != end + 1) return false;
    std::string bytes(size_t(size - at), '\0');
    io::ReadAt(dbf.Get(), dbfPath, bytes.data(), bytes.size(), at);
    if (size == end + 1 && uint8_t(bytes.back()) != kEndOfFile) return false;
    bytes.resize(header.recordLength);
    if (bytes[0] != kRecordLive && bytes[0] != kRecordDeleted) return false;
    if (bytes.find('\0') != std::string::npos) return false;  // a hole of a write that never reached the disk
    const DbfRecord record = MakeRecord(std::move(bytes), count.stored);
    std::string text;
    for (size_t i = 0; i < fields->size(); ++i) {
        if ((*fields)[i].type != FieldType::Memo) continue;
        try {
            const uint32_t block = record.GetMemoBlock(int(i));
            if (block == 0) continue;
            if (!memo.IsOpen()) return false;
            memo.ReadInto(block, text);
        } catch (const Failure&) {
            return false;
        }
    }
    return true;
}

bool DbfTable::Impl::CountWholeUncountedRecord() {
    if (!UncountedRecordIsWhole()) return false;
    unsigned char head[7];
    StampUpdateDate(head);
    PutLe32(head + 3, count.stored + 1);
    io::WriteAt(dbf.Get(), dbfPath, head, sizeof head, kOffUpdate);
    io::SyncData(dbf.Get(), dbfPath);
    CountNow();
    return true;
}

void DbfTable::Impl::CheckLayout(const DbfRecord& record) const {
    if (record.m_bytes.size() != header.recordLength || !record.m_fields || *record.m_fields != *fields)
        io::Fail(dbfPath, [](Language l) { return problem::ForeignRecord(l); });
}

void DbfTable::Impl::StorePendingMemos(DbfRecord& record) {
    if (record.m_pendingMemos.empty()) return;
    if (!memo.IsOpen()) io::Fail(dbfPath, [](Language l) { return problem::NoMemoColumnFile(l); });
    std::vector<std::string_view> texts;
    for (const auto& pending : record.m_pendingMemos) texts.push_back(pending.second);
    const std::vector<uint32_t> blocks = memo.Append(texts, true);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int field = record.m_pendingMemos[i].first;
        record.m_bytes.replace(size_t((*offsets)[size_t(field)]), size_t(kMemoPointerWidth), MemoPointerText(blocks[i]));
    }
}

void DbfTable::Impl::CutMemoBack(uint64_t size) noexcept {
    if (!memo.IsOpen()) return;
    try {
        memo.CutBack(size);
    } catch (...) {
        // The failure that led here is the one to report; blocks past the
        // last memo are only lost space.
    }
}

void DbfTable::Impl::CutDbfBack(uint64_t size, uint64_t at, const std::string& tail) noexcept {
    try {
        if (io::FileSize(dbf.Get(), dbfPath) != size) io::Truncate(dbf.Get(), dbfPath, size);
        if (!tail.empty()) io::WriteAt(dbf.Get(), dbfPath, tail.data(), tail.size(), at);
    } catch (...) {
        // As above: a record past the count is ignored by every reader.
    }
}

DbfRecord DbfTable::Impl::MakeRecord(std::string bytes, uint32_t recno) const {
    DbfRecord record;
    record.m_fields = fields;
    record.m_offsets = offsets;
    record.m_context = context;
    record.m_recno = recno;
    record.m_bytes = std::move(bytes);
    return record;
}

WriteLockGuard::WriteLockGuard(DbfTable::Impl& impl) : m_impl(impl) {
    io::WaitLock(impl.dbf.Get(), impl.dbfPath, kWriteLockByte);
}

WriteLockGuard::~WriteLockGuard() { io::Unlock(m_impl.dbf.Get(), kWriteLockByte); }

// ---- Open and create -----------------------------------------------------

DbfTable::DbfTable() : m_impl(std::make_unique<Impl>()) {}
DbfTable::~DbfTable() {
    UnregisterCatalogueFiles(this);
    // In-place writes not yet made durable: a destructor cannot report a
    // failure, so this is the best effort; SyncWrites is the checked way.
    if (m_impl && m_impl->unsyncedWrites) ::fdatasync(m_impl->dbf.Get());
}

namespace {

// Set by OpenTableForRepair on its thread while it opens the table.
thread_local std::vector<std::string>* t_salvaging = nullptr;

}  // namespace

std::unique_ptr<DbfTable> OpenTableForRepair(const std::filesystem::path& dbfPath, std::vector<std::string>& salvaged) {
    struct Salvaging {
        explicit Salvaging(std::vector<std::string>& lines) { t_salvaging = &lines; }
        ~Salvaging() { t_salvaging = nullptr; }
        Salvaging(const Salvaging&) = delete;
        Salvaging& operator=(const Salvaging&) = delete;
    } salvaging(salvaged);
    return DbfTable::Open(dbfPath, OpenMode::Exclusive);
}

std::unique_ptr<DbfTable> DbfTable::Open(const std::filesystem::path& dbfPath, OpenMode mode) {
    std::vector<std::string>* const salvaged = mode == OpenMode::Exclusive ? t_salvaging : nullptr;
    const std::filesystem::path dir = dbfPath.parent_path();
    const std::string wanted = dbfPath.filename().string();
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const std::filesystem::path actual = io::FindNoCase(dir, wanted);
        if (actual.empty()) {
            std::error_code ec;
            if (!std::filesystem::is_directory(dir.empty() ? "." : dir, ec)) io::Fail(dbfPath, [](Language l) { return problem::NoFolder(l); });
            io::Fail(dbfPath, [](Language l) { return problem::NoTable(l); });
        }

        std::unique_ptr<DbfTable> table(new DbfTable());
        Impl& impl = *table->m_impl;
        impl.dbfPath = actual;
        impl.mode = mode;
        impl.salvaged = salvaged;
        const int fd = ::open(actual.c_str(), (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (fd >= 0) {
            impl.dbf = io::FileHandle(fd);
            impl.writable = mode != OpenMode::ReadOnly;
        } else if ((errno == EACCES || errno == EROFS) && mode == OpenMode::Shared) {
            impl.dbf = io::OpenFile(actual, false);
            impl.writable = false;
        } else if (errno == ENOENT) {
            continue;  // renamed away between the search and the open
        } else {
            io::FailErrno(actual, problem::Step::Open, errno);
        }

        const bool exclusive = mode == OpenMode::Exclusive;
        if (!io::TryLock(impl.dbf.Get(), actual, kOpenLockByte, exclusive)) {
            if (exclusive)
                io::Fail(actual, [](Language l) { return problem::OpenElsewhere(l); });
            io::Fail(actual, [](Language l) { return problem::HeldExclusively(l); });
        }
        if (!io::IsSameFile(impl.dbf.Get(), actual)) continue;  // a switch replaced the file meanwhile

        if (TableSwitch::HasLeftovers(actual)) {
            // Past its commit point the switch must be finished before the
            // table can be read. Before it, the leftovers are no part of the
            // table: a writer clears them away, a reader (or a writer that may
            // not remove files here) reads the table as it is.
            const bool committed = TableSwitch::IsCommitted(actual);
            if (impl.writable) {
                try {
                    WriteLockGuard lock(impl);
                    TableSwitch::Recover(actual);
                    continue;  // the recovered file may be a different one: open it anew
                } catch (const Failure&) {
                    if (committed) throw;
                }
            } else if (committed) {
                io::Fail(actual, [](Language language) { return problem::UnfinishedSwitch(language); });
            }
        }
        impl.Load();
        impl.salvaged = nullptr;  // later loads (after a switch) read the new files as they are
        // Writers of other files refuse this pair while it is open.
        RegisterCatalogueFiles(table.get(), {actual, actual.parent_path() / MemoNameFor(actual), impl.memoPath});
        if (impl.writable) {
            // A record an append wrote whole but could not count is counted
            // now, before anything could be appended over it. When that
            // fails, every append tries again before it writes.
            // The lock is taken only when the file's length shows a
            // record beyond the count (which may also be an append of
            // another writer in progress: its lock is waited for).
            try {
                impl.CountNow();
                if (impl.count.complete == impl.count.stored + 1) {
                    WriteLockGuard lock(impl);
                    impl.CountNow();
                    impl.CountWholeUncountedRecord();
                }
            } catch (const Failure&) {
            }
        }
        return table;
    }
    io::Fail(dbfPath, [](Language l) { return problem::KeepsChanging(l); });
}

DbfTable::Leftovers DbfTable::SwitchLeftovers(const std::filesystem::path& dbfPath) {
    if (!TableSwitch::HasLeftovers(dbfPath)) return Leftovers::None;
    return TableSwitch::IsCommitted(dbfPath) ? Leftovers::AfterCommit : Leftovers::BeforeCommit;
}

void DbfTable::Create(const std::filesystem::path& dbfPath, const std::vector<FieldDef>& fields) {
    const std::filesystem::path dir = dbfPath.parent_path();
    const DbfHeader header = DbfHeader::ForFields(fields, kVersionDbase3Memo, kLanguageCp1250, dbfPath);
    const std::string memoName = MemoNameFor(dbfPath);
    for (const std::string& name : {dbfPath.filename().string(), memoName}) {
        const std::filesystem::path existing = io::FindNoCase(dir, name);
        if (!existing.empty()) io::Fail(existing, [](Language l) { return problem::TableFileExists(l); });
    }
    const std::filesystem::path memoPath = dir / memoName;
    bool madeMemo = false;
    bool madeTable = false;
    try {
        MemoFile memo = MemoFile::Create(memoPath, kDbase3BlockSize, false, dbfPath.stem().string());
        madeMemo = true;
        io::SyncData(memo.Fd(), memoPath);
        io::FileHandle dbf = io::CreateFile(dbfPath);
        madeTable = true;
        std::string bytes = header.Build();
        bytes.push_back(char(kEndOfFile));
        io::WriteAt(dbf.Get(), dbfPath, bytes.data(), bytes.size(), 0);
        io::SyncData(dbf.Get(), dbfPath);
        io::SyncDir(dir);
    } catch (...) {
        std::error_code ec;
        if (madeTable) std::filesystem::remove(dbfPath, ec);
        if (madeMemo) std::filesystem::remove(memoPath, ec);
        throw;
    }
}

// ---- Accessors -----------------------------------------------------------

const std::filesystem::path& DbfTable::DbfPath() const { return m_impl->dbfPath; }
const std::filesystem::path& DbfTable::MemoPath() const { return m_impl->memoPath; }
uint8_t DbfTable::VersionByte() const { return m_impl->header.version; }
uint8_t DbfTable::LanguageByte() const { return m_impl->header.language; }
uint32_t DbfTable::MemoBlockSize() const { return m_impl->memo.IsOpen() ? m_impl->memo.BlockSize() : 0; }
bool DbfTable::IsExclusive() const { return m_impl->mode == OpenMode::Exclusive; }
const std::vector<FieldDef>& DbfTable::Fields() const { return *m_impl->fields; }

void DbfTable::SetLabelColumn(std::string_view name) {
    DbfRecord::Context named = *m_impl->context;
    named.labelField = FieldIndex(name);
    named.labelName = named.labelField >= 0 ? (*m_impl->fields)[size_t(named.labelField)].name : std::string();
    m_impl->context = std::make_shared<const DbfRecord::Context>(std::move(named));
}

int DbfTable::FieldIndex(std::string_view name) const {
    const auto& fields = *m_impl->fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& f = fields[i].name;
        if (f.size() != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < f.size() && same; ++k) {
            char c = name[k];
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            same = c == f[k];
        }
        if (same) return int(i);
    }
    return -1;
}

uint32_t DbfTable::RecordCount() { return m_impl->CountNow(); }

bool DbfTable::HasUncountedWholeRecord() {
    m_impl->CountNow();
    return m_impl->UncountedRecordIsWhole();
}

CountState DbfTable::RecordCountState() {
    m_impl->CountNow();
    return m_impl->count;
}

uint32_t DbfTable::CountLive() {
    Impl& impl = *m_impl;
    const uint32_t visible = impl.CountNow();
    const size_t recLen = impl.header.recordLength;
    const uint32_t perChunk = uint32_t(std::max<size_t>(1, (4u << 20) / recLen));
    std::string buffer;
    uint32_t live = 0;
    for (uint32_t done = 0; done < visible;) {
        const uint32_t n = std::min(perChunk, visible - done);
        buffer.resize(size_t(n) * recLen);
        io::ReadAt(impl.dbf.Get(), impl.dbfPath, buffer.data(), buffer.size(),
                   impl.header.headerLength + uint64_t(done) * recLen);
        for (uint32_t i = 0; i < n; ++i) live += buffer[size_t(i) * recLen] != kRecordDeleted;
        done += n;
    }
    return live;
}

DbfRecord DbfTable::NewRecord() const {
    return m_impl->MakeRecord(std::string(m_impl->header.recordLength, ' '));
}

// ---- Reading -------------------------------------------------------------

DbfRecord DbfTable::Read(uint32_t recno) {
    std::vector<DbfRecord> one = ReadRange(recno, 1);
    return std::move(one.front());
}

std::vector<DbfRecord> DbfTable::ReadRange(uint32_t first, uint32_t count) {
    std::vector<DbfRecord> records;
    ReadRange(first, count, records);
    return records;
}

char* DbfTable::Impl::ReadBuffer(size_t size) {
    if (size > readBufferSize) {
        readBuffer = std::make_unique_for_overwrite<char[]>(size);
        readBufferSize = size;
    }
    return readBuffer.get();
}

void DbfTable::ReadRange(uint32_t first, uint32_t count, std::vector<DbfRecord>& records) {
    Impl& impl = *m_impl;
    const uint32_t held = impl.CountNow();
    if (uint64_t(first) + count > held) {
        records.clear();
        const uint64_t bad = first >= held ? first : held;
        io::Fail(impl.dbfPath, [&](Language l) { return problem::RecordBeyondEnd(bad + 1, held, l); });
    }
    const size_t recLen = impl.header.recordLength;
    // Records beyond count go; those kept take the new bytes into the
    // storage they have, with the table's layout.
    if (records.size() > count) records.resize(count);
    records.reserve(count);
    for (DbfRecord& record : records) {
        if (record.m_fields != impl.fields) record.m_fields = impl.fields;
        if (record.m_offsets != impl.offsets) record.m_offsets = impl.offsets;
        if (record.m_context != impl.context) record.m_context = impl.context;
        record.m_bytes.resize(recLen);
        record.m_pendingMemos.clear();
    }
    while (records.size() < count) records.push_back(impl.MakeRecord(std::string(recLen, ' ')));
    // The file's bytes go straight into the records, one scattered read for
    // up to kPerRead records: no buffer between, no copy per record. A
    // deletion flag other than '*' reads as a present record, as other dBASE
    // readers take it.
    constexpr uint32_t kPerRead = 1024;  // IOV_MAX on Linux
    std::vector<iovec> parts(std::min(count, kPerRead));
    try {
        for (uint32_t done = 0; done < count;) {
            const uint32_t n = std::min(kPerRead, count - done);
            for (uint32_t i = 0; i < n; ++i) {
                DbfRecord& record = records[done + i];
                record.m_recno = first + done + i;
                parts[i] = {record.m_bytes.data(), recLen};
            }
            const uint64_t offset = impl.header.headerLength + uint64_t(first + done) * recLen;
            const size_t wanted = size_t(n) * recLen;
            ssize_t got;
            do {
                got = ::preadv(impl.dbf.Get(), parts.data(), int(n), off_t(offset));
            } while (got < 0 && errno == EINTR);
            if (got < 0) io::FailErrno(impl.dbfPath, problem::Step::Read, errno);
            if (size_t(got) != wanted) {
                // A short read (the file shrank meanwhile, a signal): read
                // the block again whole, which fails when the file ends.
                char* buffer = impl.ReadBuffer(wanted);
                io::ReadAt(impl.dbf.Get(), impl.dbfPath, buffer, wanted, offset);
                for (uint32_t i = 0; i < n; ++i)
                    records[done + i].m_bytes.assign(buffer + size_t(i) * recLen, recLen);
            }
            done += n;
        }
    } catch (...) {
        records.clear();
        throw;
    }
}

std::string DbfTable::ReadMemo(uint32_t block) {
    if (block == 0) return {};
    if (!m_impl->memo.IsOpen()) io::Fail(m_impl->dbfPath, [](Language l) { return problem::NoMemoColumnFile(l); });
    return m_impl->memo.Read(block);
}

void DbfTable::ReadMemo(uint32_t block, std::string& text) {
    if (block == 0) {
        text.clear();
        return;
    }
    if (!m_impl->memo.IsOpen()) io::Fail(m_impl->dbfPath, [](Language l) { return problem::NoMemoColumnFile(l); });
    m_impl->memo.ReadInto(block, text);
}

void DbfTable::ReadMemo(const DbfRecord& record, int field, std::string& text) {
    const uint32_t block = record.GetMemoBlock(field);
    if (block == 0) {
        text.clear();
        return;
    }
    if (!m_impl->memo.IsOpen())
        io::Fail(m_impl->dbfPath, [&](Language l) { return record.Label(l) + ": " + problem::NoMemoColumnFile(l); });
    m_impl->memo.ReadInto(block, text, [&record](Language l) { return record.Label(l); });
}

// ---- Writing -------------------------------------------------------------

void DbfTable::Impl::WriteLocked(uint32_t recno, DbfRecord& record) {
    const uint32_t held = CountNow();
    RequireConsistentCount();
    if (recno >= held)
        io::Fail(dbfPath, [&](Language l) { return problem::RecordBeyondEnd(uint64_t(recno) + 1, held, l); });
    const uint64_t memoSize = memo.IsOpen() ? memo.Size() : 0;
    const uint64_t at = header.headerLength + uint64_t(recno) * header.recordLength;
    try {
        StorePendingMemos(record);
        // In place: a failure here leaves the old record (and the new memo
        // blocks, which nothing points at, are cut away).
        io::WriteAt(dbf.Get(), dbfPath, record.m_bytes.data(), record.m_bytes.size(), at);
    } catch (...) {
        CutMemoBack(memoSize);
        throw;
    }
    unsigned char date[3];
    StampUpdateDate(date);
    io::WriteAt(dbf.Get(), dbfPath, date, sizeof date, kOffUpdate);
    io::SyncData(dbf.Get(), dbfPath);
    record.m_pendingMemos.clear();
}

void DbfTable::Write(uint32_t recno, DbfRecord& record) {
    Impl& impl = *m_impl;
    impl.RequireWritable();
    impl.CheckLayout(record);
    WriteLockGuard lock(impl);
    impl.WriteLocked(recno, record);
}

void DbfTable::Update(uint32_t recno, const DbfRecord& original, DbfRecord& changed) {
    Impl& impl = *m_impl;
    impl.RequireWritable();
    impl.CheckLayout(original);
    impl.CheckLayout(changed);
    const std::vector<FieldDef>& fields = *impl.fields;
    const std::vector<int>& offsets = *impl.offsets;
    const auto slice = [&](const std::string& bytes, size_t field) {
        return std::string_view(bytes).substr(size_t(offsets[field]), size_t(fields[field].length));
    };
    std::vector<size_t> mine;
    for (size_t i = 0; i < fields.size(); ++i) {
        bool pending = false;
        for (const auto& memo : changed.m_pendingMemos) pending = pending || memo.first == int(i);
        if (pending || slice(changed.m_bytes, i) != slice(original.m_bytes, i)) mine.push_back(i);
    }
    const bool flagChanged = changed.IsDeleted() != original.IsDeleted();
    if (mine.empty() && !flagChanged) return;

    WriteLockGuard lock(impl);
    const uint32_t held = impl.CountNow();
    if (recno >= held)
        io::Fail(impl.dbfPath, [&](Language l) { return problem::RecordBeyondEnd(uint64_t(recno) + 1, held, l); });
    std::string now(impl.header.recordLength, '\0');
    io::ReadAt(impl.dbf.Get(), impl.dbfPath, now.data(), now.size(),
               impl.header.headerLength + uint64_t(recno) * impl.header.recordLength);
    const DbfRecord current = impl.MakeRecord(now, recno);
    if (current.IsDeleted() != original.IsDeleted())
        current.Fail([deleted = current.IsDeleted()](Language l) { return problem::DeletedMeanwhile(deleted, l); });
    for (size_t field : mine)
        if (slice(now, field) != slice(original.m_bytes, field))
            current.Fail([&](Language l) { return problem::ChangedMeanwhile(fields[field].name, l); });

    std::string merged = std::move(now);
    if (flagChanged) merged[0] = changed.m_bytes[0];
    for (size_t field : mine)
        merged.replace(size_t(offsets[field]), size_t(fields[field].length), slice(changed.m_bytes, field));
    DbfRecord record = impl.MakeRecord(std::move(merged), recno);
    // The memo texts (a file list runs to megabytes) are lent, not copied.
    record.m_pendingMemos = std::move(changed.m_pendingMemos);
    try {
        impl.WriteLocked(recno, record);
    } catch (...) {
        changed.m_pendingMemos = std::move(record.m_pendingMemos);
        throw;
    }
    changed.m_bytes = std::move(record.m_bytes);
    changed.m_recno = recno;
    changed.m_pendingMemos.clear();
}

uint32_t DbfTable::Append(DbfRecord& record, const BeforeAppend& beforeWrite) {
    Impl& impl = *m_impl;
    impl.RequireWritable();
    impl.CheckLayout(record);
    WriteLockGuard lock(impl);
    uint32_t recno = impl.CountNow();
    if (impl.CountWholeUncountedRecord()) recno = impl.count.Visible();
    impl.RequireConsistentCount();
    if (recno == 0xFFFFFFFFu) io::Fail(impl.dbfPath, [](Language l) { return problem::TableFull(l); });
    if (beforeWrite) {
        beforeWrite(*this, record);
        impl.CheckLayout(record);
    }

    // What lies from the new record's place to the end of the file (the
    // end-of-file byte, a record an interrupted append left) is kept, so a
    // failure before the count is written leaves both files as they were: a
    // full disk must not stay full of a post that did not happen.
    const uint64_t at = impl.header.headerLength + uint64_t(recno) * impl.header.recordLength;
    const uint64_t dbfSize = io::FileSize(impl.dbf.Get(), impl.dbfPath);
    std::string tail(dbfSize > at ? size_t(dbfSize - at) : 0, '\0');
    io::ReadAt(impl.dbf.Get(), impl.dbfPath, tail.data(), tail.size(), at);
    const uint64_t memoSize = impl.memo.IsOpen() ? impl.memo.Size() : 0;
    try {
        impl.StorePendingMemos(record);

        // The record (with the end-of-file byte after it) is on disk before
        // the header counts it: a crash in between leaves a record past the
        // count, which every reader ignores and the next append overwrites.
        std::string bytes = record.m_bytes;
        bytes.push_back(char(kEndOfFile));
        io::WriteAt(impl.dbf.Get(), impl.dbfPath, bytes.data(), bytes.size(), at);
        io::SyncData(impl.dbf.Get(), impl.dbfPath);

        unsigned char head[7];
        StampUpdateDate(head);
        PutLe32(head + 3, recno + 1);
        io::WriteAt(impl.dbf.Get(), impl.dbfPath, head, sizeof head, kOffUpdate);
    } catch (...) {
        impl.CutDbfBack(dbfSize, at, tail);
        impl.CutMemoBack(memoSize);
        throw;
    }
    // Past this point the record is counted: a failure of the last flush is
    // reported, and the record stays.
    io::SyncData(impl.dbf.Get(), impl.dbfPath);
    impl.header.recordCount = recno + 1;
    record.m_pendingMemos.clear();
    return recno;
}


uint32_t DbfTable::AppendBatch(std::vector<DbfRecord>& records, const BeforeAppendBatch& beforeWrite) {
    Impl& impl = *m_impl;
    impl.RequireWritable();
    for (const DbfRecord& record : records) impl.CheckLayout(record);
    WriteLockGuard lock(impl);
    uint32_t first = impl.CountNow();
    if (impl.CountWholeUncountedRecord()) first = impl.count.Visible();
    impl.RequireConsistentCount();
    if (records.empty()) return first;
    if (uint64_t(first) + records.size() > 0xFFFFFFFFull)
        io::Fail(impl.dbfPath, [](Language l) { return problem::TableFull(l); });
    if (beforeWrite) {
        beforeWrite(*this, records);
        for (const DbfRecord& record : records) impl.CheckLayout(record);
    }

    // As in Append, what lies from the first new record's place to the end
    // of the file is kept, so that a failure before the first count leaves
    // both files as they were.
    const uint64_t recordLength = impl.header.recordLength;
    const uint64_t at = impl.header.headerLength + uint64_t(first) * recordLength;
    const uint64_t dbfSize = io::FileSize(impl.dbf.Get(), impl.dbfPath);
    std::string tail(dbfSize > at ? size_t(dbfSize - at) : 0, '\0');
    io::ReadAt(impl.dbf.Get(), impl.dbfPath, tail.data(), tail.size(), at);
    const uint64_t memoSize = impl.memo.IsOpen() ? impl.memo.Size() : 0;

    // The memos of every record in one write and one fsync; memoStart[i] is
    // where the memos of record i begin, for cutting back after a failure.
    std::vector<uint64_t> memoStart(records.size(), memoSize);
    bool anyMemo = false;
    for (const DbfRecord& record : records) anyMemo = anyMemo || !record.m_pendingMemos.empty();
    if (anyMemo) {
        if (!impl.memo.IsOpen()) io::Fail(impl.dbfPath, [](Language l) { return problem::NoMemoColumnFile(l); });
        std::vector<std::string_view> texts;
        for (const DbfRecord& record : records)
            for (const auto& pending : record.m_pendingMemos) texts.push_back(pending.second);
        std::vector<uint32_t> blocks;
        try {
            blocks = impl.memo.Append(texts, true);
        } catch (...) {
            impl.CutMemoBack(memoSize);
            throw;
        }
        // The memos lie one after another in the order of the records.
        size_t next = 0;
        uint64_t end = memoSize;
        for (size_t r = 0; r < records.size(); ++r) {
            memoStart[r] = end;
            DbfRecord& record = records[r];
            for (const auto& pending : record.m_pendingMemos) {
                const uint32_t block = blocks[next++];
                if (block != 0)
                    end = (uint64_t(block) + impl.memo.BlocksUsed(pending.second.size())) * impl.memo.BlockSize();
                record.m_bytes.replace(size_t((*impl.offsets)[size_t(pending.first)]), size_t(kMemoPointerWidth),
                                       MemoPointerText(block));
            }
        }
    }

    // Record by record: the record and the end-of-file byte, then the count
    // that takes it in. No fsync between: a kill keeps every write done so
    // far, in order, so at most the record in hand lies beyond the count.
    uint32_t counted = 0;
    std::string bytes;
    try {
        for (DbfRecord& record : records) {
            bytes.assign(record.m_bytes);
            bytes.push_back(char(kEndOfFile));
            io::WriteAt(impl.dbf.Get(), impl.dbfPath, bytes.data(), bytes.size(), at + uint64_t(counted) * recordLength);
            unsigned char head[7];
            StampUpdateDate(head);
            PutLe32(head + 3, first + counted + 1);
            io::WriteAt(impl.dbf.Get(), impl.dbfPath, head, sizeof head, kOffUpdate);
            record.m_recno = first + counted;
            ++counted;
        }
    } catch (...) {
        // The record in hand is not counted: it goes, and so do the memos of
        // it and of the records after it. The counted ones stay and are
        // made durable as far as the disk lets us.
        if (counted == 0) {
            impl.CutDbfBack(dbfSize, at, tail);
            impl.CutMemoBack(memoSize);
        } else {
            const uint64_t end = at + uint64_t(counted) * recordLength;
            const std::string endMark(1, char(kEndOfFile));
            impl.CutDbfBack(end + 1, end, endMark);
            impl.CutMemoBack(memoStart[counted]);
            try {
                io::SyncData(impl.dbf.Get(), impl.dbfPath);
            } catch (...) {
                // The failure that led here is the one to report.
            }
        }
        impl.header.recordCount = first + counted;
        for (size_t r = 0; r < counted; ++r) records[r].m_pendingMemos.clear();
        // Those not stored point at no memo block; their texts stay pending.
        for (size_t r = counted; r < records.size(); ++r)
            for (const auto& pending : records[r].m_pendingMemos)
                records[r].m_bytes.replace(size_t((*impl.offsets)[size_t(pending.first)]),
                                           size_t(kMemoPointerWidth), MemoPointerText(0));
        throw;
    }
    // Past this point every record is counted: a failure of the last flush
    // is reported, and the records stay.
    impl.header.recordCount = first + counted;
    for (DbfRecord& record : records) record.m_pendingMemos.clear();
    io::SyncData(impl.dbf.Get(), impl.dbfPath);
    return first;
}

}  // namespace mavora::dbase
