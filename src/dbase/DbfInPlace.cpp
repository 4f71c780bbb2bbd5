// Writes that skip the per-record fsync (a batch made durable once), and the
// replacement of a table's files by another table's (DbfTable::Impl::SwitchToNewFiles).
#include "dbase/DbfFormat.h"
#include "dbase/DbfTableImpl.h"
#include "dbase/FileCopy.h"

namespace mavora::dbase {

using namespace format;

void DbfTable::WriteInPlace(uint32_t recno, const DbfRecord& record) {
    Impl& impl = *m_impl;
    impl.RequireWritable();
    impl.CheckLayout(record);
    if (!record.m_pendingMemos.empty())
        io::Fail(impl.dbfPath, [](Language l) { return problem::NewMemoInPlace(l); });
    // Records are only ever added while the table is open (removing them
    // takes an exclusive open), so a record below the count last read is
    // there: no lock or header read is needed per record of a walk. Only a
    // record beyond the records last counted in the file is checked anew.
    if (recno >= impl.inPlaceHeld) {
        WriteLockGuard lock(impl);
        const uint32_t held = impl.CountNow();
        impl.RequireConsistentCount();
        impl.inPlaceHeld = held;
        if (recno >= held)
            io::Fail(impl.dbfPath, [&](Language l) { return problem::RecordBeyondEnd(uint64_t(recno) + 1, held, l); });
    }
    // One write of the whole record: a crash leaves it old or new.
    const uint64_t at = impl.header.headerLength + uint64_t(recno) * impl.header.recordLength;
    impl.unsyncedWrites = true;
    io::WriteAt(impl.dbf.Get(), impl.dbfPath, record.m_bytes.data(), record.m_bytes.size(), at);
}

void DbfTable::SyncWrites() {
    Impl& impl = *m_impl;
    if (!impl.unsyncedWrites) return;
    {
        WriteLockGuard lock(impl);
        unsigned char date[3];
        StampUpdateDate(date);
        io::WriteAt(impl.dbf.Get(), impl.dbfPath, date, sizeof date, kOffUpdate);
    }
    io::SyncData(impl.dbf.Get(), impl.dbfPath);
    impl.unsyncedWrites = false;
}

void DbfTable::ReplaceWith(const std::filesystem::path& source) {
    Impl& impl = *m_impl;
    if (!IsExclusive()) io::Fail(impl.dbfPath, [](Language l) { return problem::NeedsExclusive(problem::ExclusiveUse::Replace, l); });
    impl.RequireWritable();
    SyncWrites();

    // Opening the source checks that it is a table we can read, finds its
    // memo file and keeps another program from switching it meanwhile.
    std::unique_ptr<DbfTable> from = DbfTable::Open(source, OpenMode::Shared);
    const bool hasMemo = !from->MemoPath().empty();
    const std::filesystem::path memoPath =
        !hasMemo ? std::filesystem::path()
                 : (impl.memo.IsOpen() ? impl.memoPath : impl.dbfPath.parent_path() / MemoNameFor(impl.dbfPath));
    impl.SwitchToNewFiles(memoPath,
                          [&](io::FileHandle& newDbf, const std::filesystem::path& newDbfPath,
                              const std::filesystem::path& newMemoPath) {
                              if (hasMemo) {
                                  io::FileHandle newMemo = io::CreateFile(newMemoPath);
                                  CopyBytesChecked(from->m_impl->memo.Fd(), from->MemoPath(), newMemo.Get(),
                                                   newMemoPath);
                              }
                              CopyBytesChecked(from->m_impl->dbf.Get(), from->DbfPath(), newDbf.Get(), newDbfPath);
                              from.reset();
                          });
}

}  // namespace mavora::dbase
