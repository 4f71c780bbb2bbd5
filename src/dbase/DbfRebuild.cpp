// Pack and AddColumn: both build a complete new pair of files beside the old
// one and switch over through TableSwitch, so the old table stays untouched
// until the commit point and a failure before it loses nothing.
#include <algorithm>
#include <map>
#include <optional>

#include "dbase/DbfFormat.h"
#include "dbase/DbfProblems.h"
#include "dbase/DbfTableImpl.h"
#include "dbase/TableSwitch.h"

namespace mavora::dbase {

using namespace format;

namespace {

constexpr uint32_t kRecordsPerChunk = 1024;

// Copies a whole file into a new one, in large steps.
void CopyFileBytes(int fromFd, const std::filesystem::path& from, int toFd, const std::filesystem::path& to) {
    std::string buffer(1 << 20, '\0');
    for (uint64_t at = 0;;) {
        const size_t got = io::ReadSomeAt(fromFd, from, buffer.data(), buffer.size(), at);
        if (got == 0) break;
        io::WriteAt(toFd, to, buffer.data(), got, at);
        at += got;
    }
}

// Where a record's memo lay in the old memo file, for finding memos that
// two records shared.
struct MemoExtent {
    uint64_t first = 0;
    uint64_t end = 0;  // one past the last block
    std::string label;
};

// What a repair learns about the old memo file as it goes.
struct MemoSurvey {
    // The first blocks of every memo pointer of the table, sorted, for a
    // dBASE III+ memo file (whose blocks carry no header that marks the
    // start of a memo); empty otherwise.
    std::vector<uint32_t> starts;
    // Where the memo starting at a block ends (one past its last block).
    std::map<uint32_t, uint64_t> ends;
    // Records whose memo of a column could not be read, by column.
    std::map<std::string, uint64_t> lost;

    // The end of the memo that starts at block; 0 when it cannot be read.
    uint64_t EndOf(const MemoFile& memo, uint32_t block, std::string& scratch) {
        const auto known = ends.find(block);
        if (known != ends.end()) return known->second;
        const bool readable = memo.ReadForRepair(block, scratch) != MemoFile::Found::Unreachable;
        const uint64_t end = readable ? block + std::max<uint64_t>(1, memo.BlocksUsed(scratch.size())) : 0;
        ends.emplace(block, end);
        return end;
    }

    // The start of another memo whose text runs over block, or 0: then the
    // text at block is the tail of that memo, not a memo of its own.
    uint32_t InsideOf(const MemoFile& memo, uint32_t block, std::string& scratch) {
        auto it = std::lower_bound(starts.begin(), starts.end(), block);
        if (it == starts.begin()) return 0;
        const uint32_t before = *--it;
        return EndOf(memo, before, scratch) > block ? before : 0;
    }
};

// One record of a repair: a damaged deletion flag becomes blank, a cell that
// cannot be read becomes blank, a memo that cannot be reached or that begins
// inside another memo is dropped and one without its end marker is kept up to
// the end of the file; then the caller's own rules; then the memos are
// written anew into newMemo.
void RepairOne(DbfTable::Impl& impl, DbfRecord& record, const std::vector<int>& memoFields, MemoFile& newMemo,
               const DbfTable::RepairRecord& more, std::vector<MemoExtent>& extents, MemoSurvey& survey,
               std::vector<std::string>& changes) {
    const std::string where = io::DisplayName(impl.dbfPath) + ": " + record.Label() + ": ";
    const std::string memoWhere = io::DisplayName(impl.memoPath) + ": " + record.Label() + ": ";
    std::string bytes = record.Bytes();
    if (record.FlagByte() != kRecordLive && record.FlagByte() != kRecordDeleted) {
        changes.push_back(where + problem::FlagRepaired(uint8_t(record.FlagByte())));
        bytes[0] = kRecordLive;
    }
    const auto& fields = *impl.fields;
    std::map<int, std::string> memos;
    for (size_t i = 0; i < fields.size(); ++i) {
        const int field = int(i);
        const size_t at = size_t((*impl.offsets)[i]);
        const size_t width = size_t(fields[i].length);
        if (!record.CellProblem(field).empty()) {
            changes.push_back(where + problem::CellBlanked(fields[i].name, record.GetText(field)));
            bytes.replace(at, width, width, ' ');
            if (fields[i].type == FieldType::Memo) memos[field].clear();  // the record now has no memo
            continue;
        }
        if (fields[i].type != FieldType::Memo) continue;
        const uint32_t block = record.GetMemoBlock(field);
        std::string text;
        if (block != 0 && impl.memo.IsOpen()) {
            std::string scratch;
            if (const uint32_t first = survey.InsideOf(impl.memo, block, scratch)) {
                changes.push_back(memoWhere + problem::MemoInsideAnother(block, first));
                ++survey.lost[fields[i].name];
                memos[field].clear();
                continue;
            }
            switch (impl.memo.ReadForRepair(block, text)) {
                case MemoFile::Found::Whole: break;
                case MemoFile::Found::Unterminated:
                    changes.push_back(memoWhere + problem::MemoKeptToEnd(block));
                    break;
                case MemoFile::Found::Unreachable:
                    changes.push_back(memoWhere + problem::MemoDropped(block));
                    ++survey.lost[fields[i].name];
                    text.clear();
                    break;
            }
            if (!text.empty()) {
                const uint64_t end = block + impl.memo.BlocksUsed(text.size());
                extents.push_back({block, end, record.Label()});
                survey.ends.emplace(block, end);
            }
        } else if (block != 0) {
            // No memo file to read from (Load said why, once): the memo is lost.
            ++survey.lost[fields[i].name];
        }
        memos[field] = std::move(text);
    }
    record = impl.MakeRecord(std::move(bytes), record.RecordNumber());
    more(record, memos, changes);
    for (int field : memoFields) {
        const std::string& text = memos[field];
        const uint32_t newBlock = newMemo.Append({std::string_view(text)}, false).front();
        std::string pointer = MemoPointerText(newBlock);
        std::string replaced = record.Bytes();
        replaced.replace(size_t((*impl.offsets)[size_t(field)]), size_t(kMemoPointerWidth), pointer);
        record = impl.MakeRecord(std::move(replaced), record.RecordNumber());
    }
}

// Memos that two records shared (a pointer copied by hand, a damaged
// pointer that happens to hit another memo): each record now has its own copy.
void ReportSharedMemos(const DbfTable::Impl& impl, std::vector<MemoExtent>& extents, std::vector<std::string>& changes) {
    std::sort(extents.begin(), extents.end(), [](const MemoExtent& a, const MemoExtent& b) { return a.first < b.first; });
    for (size_t i = 1; i < extents.size(); ++i) {
        const MemoExtent& before = extents[i - 1];
        if (extents[i].first < before.end)
            changes.push_back(io::DisplayName(impl.memoPath) + ": " +
                              problem::SharedMemoRepaired(before.label, extents[i].label, extents[i].first));
    }
}

}  // namespace

void DbfTable::Impl::SwitchToNewFiles(const std::filesystem::path& memoFile, const FillNewFiles& fill) {
    const std::filesystem::path newDbfPath = TableSwitch::NewName(dbfPath);
    const std::filesystem::path newMemoPath = memoFile.empty() ? std::filesystem::path() : TableSwitch::NewName(memoFile);

    // Leftovers of an earlier attempt that died before its commit point.
    TableSwitch::Recover(dbfPath);

    io::FileHandle newDbf;
    bool committing = false;
    try {
        newDbf = io::CreateFile(newDbfPath);
        // Locked before it becomes the table, so no other program can open
        // the new file between the switch and our taking it over.
        if (!io::TryLock(newDbf.Get(), newDbfPath, kOpenLockByte, true))
            io::Fail(newDbfPath, [](Language l) { return problem::NewFileLocked(l); });
        fill(newDbf, newDbfPath, newMemoPath);
        committing = true;
        TableSwitch::Commit(dbfPath, memoFile);
    } catch (...) {
        // Before the commit point the old table is whole: drop the new files.
        // After it, the next open finishes the switch from the journal.
        std::error_code ec;
        if (committing && (TableSwitch::IsCommitted(dbfPath) || !std::filesystem::exists(newDbfPath, ec))) {
            // This object still holds the old files, which the next open
            // replaces: nothing may be written into them any more.
            needsReopen = true;
        } else {
            newDbf.Close();
            std::filesystem::remove(newDbfPath, ec);
            if (!newMemoPath.empty()) std::filesystem::remove(newMemoPath, ec);
        }
        throw;
    }
    dbf = std::move(newDbf);
    Load();
}

void DbfTable::Rebuild(const std::optional<FieldDef>& added, const RepairRecord* repair,
                       std::vector<std::string>* changes) {
    DbfTable& table = *this;
    Impl& impl = *m_impl;
    impl.RequireWritable();
    impl.CountNow();
    const CountState countBefore = impl.count;
    if (!repair) impl.RequireConsistentCount();
    const std::filesystem::path dir = impl.dbfPath.parent_path();
    DbfHeader header = impl.header;
    if (added) {
        DbfHeader::CheckDefinition(*added, impl.dbfPath);
        FieldDef field = *added;
        for (char& c : field.name)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (field.type != FieldType::Numeric) field.decimals = 0;
        for (const FieldDef& f : header.fields)
            if (f.name == field.name) io::Fail(impl.dbfPath, [&](Language l) { return problem::ColumnExists(field.name, l); });
        if (header.fields.size() >= 255) io::Fail(impl.dbfPath, [](Language l) { return problem::No256thColumn(l); });
        if (header.recordLength + uint32_t(field.length) > 65535 || header.headerLength + kDescriptorSize > 65535)
            io::Fail(impl.dbfPath, [](Language l) { return problem::RecordTooLong(l); });
        header.offsets.push_back(int(header.recordLength));
        header.recordLength += uint32_t(field.length);
        header.headerLength += uint32_t(kDescriptorSize);
        header.descriptorBytes += DbfHeader::Describe(field);
        if (field.type == FieldType::Memo && header.version == kVersionDbase3) header.version = kVersionDbase3Memo;
        header.fields.push_back(std::move(field));
    }

    // A table with a memo column and the version byte of a table without
    // memos: other readers refuse it (or skip the memo file).
    if (repair && header.HasMemoColumn() && header.version == kVersionDbase3) {
        header.version = kVersionDbase3Memo;
        changes->push_back(io::DisplayName(impl.dbfPath) + ": " +
                           problem::VersionRepaired(kVersionDbase3, kVersionDbase3Memo));
    }

    const bool hasMemo = impl.memo.IsOpen() || header.HasMemoColumn();
    // A memo file that could not be used keeps its name (Repair's new one replaces it).
    const std::filesystem::path memoPath =
        !impl.memoPath.empty() ? impl.memoPath : (hasMemo ? dir / MemoNameFor(impl.dbfPath) : std::filesystem::path());
    impl.SwitchToNewFiles(memoPath, [&](io::FileHandle& newDbf, const std::filesystem::path& newDbfPath,
                                        const std::filesystem::path& newMemoPath) {
        MemoFile newMemo;
        if (hasMemo) {
            if (impl.memo.IsOpen() && !added) {
                newMemo = MemoFile::Create(newMemoPath, impl.memo.BlockSize(), impl.memo.IsDbase4(),
                                           impl.dbfPath.stem().string());
            } else if (impl.memo.IsOpen()) {
                // A new column leaves every memo where it is: copy the file as is.
                newMemo = MemoFile::Create(newMemoPath, impl.memo.BlockSize(), impl.memo.IsDbase4(),
                                           impl.dbfPath.stem().string());
                CopyFileBytes(impl.memo.Fd(), impl.memoPath, newMemo.Fd(), newMemoPath);
            } else {
                newMemo = MemoFile::Create(newMemoPath, kDbase3BlockSize, false, impl.dbfPath.stem().string());
            }
        }

        // The records, in stored order, chunk by chunk.
        const uint32_t count = impl.CountNow();
        std::vector<MemoExtent> extents;
        MemoSurvey survey;
        const size_t newLen = header.recordLength;
        std::vector<int> memoFields;
        for (size_t i = 0; i < impl.fields->size(); ++i)
            if ((*impl.fields)[i].type == FieldType::Memo) memoFields.push_back(int(i));
        if (repair && impl.memo.IsOpen() && !impl.memo.IsDbase4()) {
            for (uint32_t first = 0; first < count; first += kRecordsPerChunk)
                for (const DbfRecord& record : table.ReadRange(first, std::min(kRecordsPerChunk, count - first)))
                    for (int field : memoFields)
                        if (record.CellProblem(field).empty())
                            if (const uint32_t block = record.GetMemoBlock(field)) survey.starts.push_back(block);
            std::sort(survey.starts.begin(), survey.starts.end());
            survey.starts.erase(std::unique(survey.starts.begin(), survey.starts.end()), survey.starts.end());
        }
        uint32_t written = 0;
        std::string out;
        std::string memoText;  // one buffer for every memo copied by a pack
        for (uint32_t first = 0; first < count; first += kRecordsPerChunk) {
            const uint32_t n = std::min(kRecordsPerChunk, count - first);
            out.clear();
            for (DbfRecord& record : table.ReadRange(first, n)) {
                if (repair) {
                    RepairOne(impl, record, memoFields, newMemo, *repair, extents, survey, *changes);
                } else if (!added) {
                    if (record.IsDeleted()) continue;
                    for (int field : memoFields) {
                        const uint32_t from = record.GetMemoBlock(field);
                        if (from != 0 && !impl.memo.IsOpen())
                            io::Fail(impl.dbfPath, [&](Language l) { return record.Label(l) + ": " + problem::NoMemoColumnFile(l); });
                        const uint32_t block = newMemo.CopyFrom(impl.memo, from, memoText, [&record](Language l) { return record.Label(l); });
                        record.m_bytes.replace(size_t((*impl.offsets)[size_t(field)]), size_t(kMemoPointerWidth),
                                               MemoPointerText(block));
                    }
                }
                out += record.m_bytes;
                out.resize(out.size() + (newLen - record.m_bytes.size()), ' ');
                ++written;
            }
            if (!out.empty())
                io::WriteAt(newDbf.Get(), newDbfPath, out.data(), out.size(),
                            header.headerLength + uint64_t(written) * newLen - out.size());
        }
        const char eof = char(kEndOfFile);
        io::WriteAt(newDbf.Get(), newDbfPath, &eof, 1, header.headerLength + uint64_t(written) * newLen);
        header.recordCount = written;
        if (repair) {
            if (!countBefore.Consistent())
                changes->push_back(io::DisplayName(impl.dbfPath) + ": " +
                                   problem::CountRepaired(countBefore.stored, written));
            ReportSharedMemos(impl, extents, *changes);
            for (const auto& [column, records] : survey.lost)
                changes->push_back(io::DisplayName(memoPath) + ": " + problem::MemosLost(column, records));
        }
        if (newMemo.IsOpen()) newMemo.FinishCopies();
        const std::string headerBytes = header.Build();
        io::WriteAt(newDbf.Get(), newDbfPath, headerBytes.data(), headerBytes.size(), 0);
        if (newMemo.IsOpen()) io::SyncData(newMemo.Fd(), newMemoPath);
        io::SyncData(newDbf.Get(), newDbfPath);

    });
}

uint32_t DbfTable::RewriteRecords(const ChangeRecord& change) {
    Impl& impl = *m_impl;
    if (!IsExclusive())
        io::Fail(impl.dbfPath, [](Language l) { return problem::NeedsExclusive(problem::ExclusiveUse::Rewrite, l); });
    impl.RequireWritable();
    SyncWrites();
    const uint32_t count = impl.CountNow();
    impl.RequireConsistentCount();
    const uint32_t headerLength = impl.header.headerLength;
    const uint32_t recordLength = impl.header.recordLength;

    // Thrown out of the fill when no record changed: the new file is dropped
    // before the commit point and the table stays as it is.
    struct NothingChanged {};
    uint32_t changed = 0;
    try {
        impl.SwitchToNewFiles({}, [&](io::FileHandle& newDbf, const std::filesystem::path& newDbfPath,
                                      const std::filesystem::path&) {
            // The header as stored (whatever its reserved bytes hold), with
            // the records it now counts and today's date; written last.
            std::string headerBytes(headerLength, '\0');
            io::ReadAt(impl.dbf.Get(), impl.dbfPath, headerBytes.data(), headerBytes.size(), 0);
            PutLe32(reinterpret_cast<unsigned char*>(headerBytes.data()) + kOffCount, count);
            StampUpdateDate(reinterpret_cast<unsigned char*>(headerBytes.data()) + kOffUpdate);

            std::vector<DbfRecord> records;
            std::string out;
            for (uint32_t first = 0; first < count; first += kRecordsPerChunk) {
                const uint32_t n = std::min(kRecordsPerChunk, count - first);
                ReadRange(first, n, records);
                out.clear();
                for (DbfRecord& record : records) {
                    if (change(record)) {
                        impl.CheckLayout(record);
                        if (!record.m_pendingMemos.empty())
                            io::Fail(impl.dbfPath, [](Language l) { return problem::NewMemoInPlace(l); });
                        ++changed;
                    }
                    out += record.m_bytes;
                }
                io::WriteAt(newDbf.Get(), newDbfPath, out.data(), out.size(),
                            headerLength + uint64_t(first) * recordLength);
            }
            if (changed == 0) throw NothingChanged();
            const char eof = char(kEndOfFile);
            io::WriteAt(newDbf.Get(), newDbfPath, &eof, 1, headerLength + uint64_t(count) * recordLength);
            io::WriteAt(newDbf.Get(), newDbfPath, headerBytes.data(), headerBytes.size(), 0);
            io::SyncData(newDbf.Get(), newDbfPath);
        });
    } catch (const NothingChanged&) {
        return 0;
    }
    return changed;
}

std::vector<std::string> DbfTable::Repair(const RepairRecord& more) {
    if (!IsExclusive()) io::Fail(m_impl->dbfPath, [](Language l) { return problem::NeedsExclusive(problem::ExclusiveUse::Repair, l); });
    std::vector<std::string> changes;
    const RepairRecord none = [](DbfRecord&, std::map<int, std::string>&, std::vector<std::string>&) {};
    Rebuild(std::nullopt, more ? &more : &none, &changes);
    return changes;
}

void DbfTable::Pack() {
    if (!IsExclusive()) io::Fail(m_impl->dbfPath, [](Language l) { return problem::NeedsExclusive(problem::ExclusiveUse::Pack, l); });
    Rebuild(std::nullopt, nullptr, nullptr);
}

void DbfTable::AddColumn(const FieldDef& field) {
    if (!IsExclusive()) io::Fail(m_impl->dbfPath, [](Language l) { return problem::NeedsExclusive(problem::ExclusiveUse::AddColumn, l); });
    Rebuild(field, nullptr, nullptr);
}

}  // namespace mavora::dbase
