#pragma once
// The memo file (.dbt) of a table, dBASE III+ or dBASE IV (layout in
// DbfFormat.h). New memos are only ever appended after everything the file
// holds; the next-free number of the header is kept up to date for other
// programs but never decides where we write, so a crash, a damaged header or
// another writer that did not update it cannot make two memos share blocks.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/WordedFailure.h"

#include "dbase/DbfIo.h"

namespace mavora::dbase {

class MemoFile {
public:
    MemoFile() = default;
    // Opens an existing memo file of a table with this version byte. Asked
    // for writing, a file that may only be read opens for reading (see
    // IsWritable).
    static MemoFile Open(const std::filesystem::path& path, bool writable, bool dbase4);
    // Creates a new, empty memo file (fails when the file exists).
    static MemoFile Create(const std::filesystem::path& path, uint32_t blockSize, bool dbase4,
                           std::string_view tableStem);

    bool IsOpen() const { return m_file.IsOpen(); }
    bool IsWritable() const { return m_writable; }
    uint64_t Size() const;
    const std::filesystem::path& Path() const { return m_path; }
    uint32_t BlockSize() const { return m_blockSize; }
    bool IsDbase4() const { return m_dbase4; }
    int Fd() const { return m_file.Get(); }

    // The text of the memo starting at block (0 gives empty text).
    std::string Read(uint32_t block) const;
    // The same into text, whose earlier content is replaced; on failure text
    // is left empty or with undefined content. A read never asks for more
    // than the file holds after the block. context names the record in
    // failure texts ("record 3 (PORADIE 7)"), asked only when one is thrown.
    using RecordName = std::function<std::string(Language)>;
    void ReadInto(uint32_t block, std::string& text, const RecordName& context = {}) const;

    // The memo at block for a repair, never failing for damage: Whole (read
    // as Read would), Unterminated (no end marker: the text up to the end of
    // the file, trailing NULs dropped) or Unreachable (outside the file or a
    // damaged dBASE IV block header; text empty).
    enum class Found { Whole, Unterminated, Unreachable };
    Found ReadForRepair(uint32_t block, std::string& text) const;
    // The blocks a memo of this length takes.
    uint64_t BlocksUsed(uint64_t textLength) const;

    // Fails when text cannot be stored in this kind of memo file.
    void CheckStorable(std::string_view text) const;

    // Appends the memos after the end of the file, then updates the
    // next-free number; returns the first block of each. With sync the data
    // is on disk when it returns. Empty texts get block 0 and take no space.
    // The caller holds the table's write lock.
    std::vector<uint32_t> Append(const std::vector<std::string_view>& texts, bool sync);

    // Appends a copy of the memo at block of from (a memo file of the same
    // kind and block size) after the end of this file and returns its block
    // here; 0 for block 0 or an empty memo. The text is read into scratch
    // (reused over a walk, so it is allocated once) and written from there
    // with its end marker and padding. The next-free number is written once
    // by FinishCopies, after the last copy. For the rebuild of a table held
    // exclusively.
    uint32_t CopyFrom(const MemoFile& from, uint32_t block, std::string& scratch, const RecordName& context = {});
    void FinishCopies();

    // Cuts the file back to size (taken before an Append that failed later)
    // and puts back the next-free number of that size. Under the write lock.
    void CutBack(uint64_t size);

private:
    uint32_t FirstDataBlock() const;

    std::filesystem::path m_path;
    io::FileHandle m_file;
    uint32_t m_blockSize = 512;
    bool m_dbase4 = false;
    bool m_writable = false;
    mutable size_t m_lengthHint = 0;  // length of the last dBASE III+ memo read
    uint64_t m_copyNext = 0;          // the block the next CopyFrom writes; 0 before the first
};

}  // namespace mavora::dbase
