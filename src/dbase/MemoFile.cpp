#include "dbase/MemoFile.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "dbase/DbfFormat.h"
#include "shared/Failure.h"
#include "shared/LargePages.h"

namespace mavora::dbase {

using namespace format;

MemoFile MemoFile::Open(const std::filesystem::path& path, bool writable, bool dbase4) {
    MemoFile memo;
    memo.m_path = path;
    memo.m_dbase4 = dbase4;
    if (writable) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            memo.m_file = io::FileHandle(fd);
            memo.m_writable = true;
        } else if (errno != EACCES && errno != EROFS && errno != EPERM) {
            if (errno == ENOENT) io::Fail(path, [](Language l) { return problem::FileMissing(l); });
            io::FailErrno(path, problem::Step::Open, errno);
        }
    }
    if (!memo.m_file.IsOpen()) memo.m_file = io::OpenFile(path, false);
    unsigned char header[kMemoHeaderSize];
    const size_t got = io::ReadSomeAt(memo.m_file.Get(), path, header, sizeof header, 0);
    if (got < kMemoHeaderSize)
        io::Fail(path, [&](Language l) { return problem::TooShortForMemoHeader(got, l); });
    if (dbase4) {
        const uint32_t size = GetLe16(header + kMemoOffDbase4BlockSize);
        if (size < 32 || size % 32 != 0)
            io::Fail(path, [&](Language l) { return problem::BadMemoBlockSize(size, l); });
        memo.m_blockSize = size;
    } else {
        memo.m_blockSize = kDbase3BlockSize;
    }
    return memo;
}

MemoFile MemoFile::Create(const std::filesystem::path& path, uint32_t blockSize, bool dbase4,
                          std::string_view tableStem) {
    MemoFile memo;
    memo.m_path = path;
    memo.m_dbase4 = dbase4;
    memo.m_blockSize = dbase4 ? blockSize : kDbase3BlockSize;
    memo.m_file = io::CreateFile(path);
    memo.m_writable = true;
    const uint32_t first = memo.FirstDataBlock();
    std::string header(size_t(first) * memo.m_blockSize, '\0');
    auto* b = reinterpret_cast<unsigned char*>(header.data());
    PutLe32(b + kMemoOffNextFree, first);
    if (dbase4) {
        for (size_t i = 0; i < 8 && i < tableStem.size(); ++i) b[8 + i] = uint8_t(tableStem[i]);
        PutLe16(b + kMemoOffDbase4BlockSize, uint16_t(memo.m_blockSize));
    } else {
        b[16] = kVersionDbase3;  // dBASE III+ marks its memo files so
    }
    io::WriteAt(memo.m_file.Get(), path, header.data(), header.size(), 0);
    return memo;
}

uint32_t MemoFile::FirstDataBlock() const { return (kMemoHeaderSize + m_blockSize - 1) / m_blockSize; }

std::string MemoFile::Read(uint32_t block) const {
    std::string text;
    ReadInto(block, text);
    return text;
}

uint64_t MemoFile::Size() const { return io::FileSize(m_file.Get(), m_path); }

void MemoFile::CutBack(uint64_t size) {
    const int fd = m_file.Get();
    if (io::FileSize(fd, m_path) <= size) return;
    io::Truncate(fd, m_path, size);
    uint64_t next = (size + m_blockSize - 1) / m_blockSize;
    if (next < FirstDataBlock()) next = FirstDataBlock();
    unsigned char head[4];
    PutLe32(head, uint32_t(std::min<uint64_t>(next, 0xFFFFFFFFull)));
    io::WriteAt(fd, m_path, head, sizeof head, kMemoOffNextFree);
}

namespace {

// Makes text n bytes long to be read into; a text of megabytes gets its
// room in large pages first, as the fill would otherwise fault on every
// 4 kB page.
void SizeForReading(std::string& text, size_t n) {
    if (n > text.capacity() && n >= (size_t{1} << 20)) ReserveLargeText(text, n);
    text.resize(n);
}

}  // namespace

void MemoFile::ReadInto(uint32_t block, std::string& text, const RecordName& context) const {
    if (block == 0) {
        text.clear();
        return;
    }
    const int fd = m_file.Get();
    const auto damaged = [this, block, &context](problem::MemoDamage damage) {
        io::Fail(m_path, [&](Language l) {
            return problem::DamagedMemoBlock(context ? context(l) : std::string(), block, damage, l);
        });
    };
    if (block < FirstDataBlock()) damaged(problem::MemoDamage::InsideHeader);
    const uint64_t offset = uint64_t(block) * m_blockSize;

    // The text is read straight into the caller's string: a string reused
    // over a walk only grows, so no byte is filled or copied twice.
    if (m_dbase4) {
        unsigned char head[kMemoDbase4BlockHeader];
        const size_t got = io::ReadSomeAt(fd, m_path, head, sizeof head, offset);
        if (got == 0) damaged(problem::MemoDamage::BeyondEnd);
        if (got < sizeof head) damaged(problem::MemoDamage::PastEnd);
        if (std::memcmp(head, kMemoDbase4Signature, 4) != 0)
            damaged(problem::MemoDamage::NoBlockHeader);
        const uint32_t length = GetLe32(head + 4);
        if (length < kMemoDbase4BlockHeader)
            io::Fail(m_path, [&](Language l) {
                return problem::MemoLengthTooSmall(context ? context(l) : std::string(), block, length, l);
            });
        if (offset + length > io::FileSize(fd, m_path)) damaged(problem::MemoDamage::PastEnd);
        SizeForReading(text, length - kMemoDbase4BlockHeader);
        io::ReadAt(fd, m_path, text.data(), text.size(), offset + kMemoDbase4BlockHeader);
        return;
    }

    // dBASE III+: the text runs to the first 0x1A (the writer puts two), so
    // its length shows only when the marker is found. The first read asks
    // for what the previous memo needed plus an eighth (memos of one table
    // tend to be alike, so a walk reads each byte about once). A longer memo
    // is measured first with a small buffer, then read at its exact length:
    // a memo without its marker costs one pass to the end of the file and
    // no memory beyond the first read.
    const size_t want = std::min<size_t>(m_lengthHint + m_lengthHint / 8 + 2 * m_blockSize, 16u << 20);
    if (text.size() < want) SizeForReading(text, want);
    const size_t got = io::ReadSomeAt(fd, m_path, text.data(), want, offset);
    if (got == 0) {
        text.clear();
        damaged(problem::MemoDamage::BeyondEnd);
    }
    if (const void* end = std::memchr(text.data(), kEndOfFile, got)) {
        text.resize(size_t(static_cast<const char*>(end) - text.data()));
        m_lengthHint = text.size();
        return;
    }
    uint64_t length = got;
    std::string chunk(64 * 1024, '\0');
    while (true) {
        const size_t n = got < want ? 0 : io::ReadSomeAt(fd, m_path, chunk.data(), chunk.size(), offset + length);
        if (n == 0) {
            text.clear();
            damaged(problem::MemoDamage::NoEndMarker);
        }
        if (const void* end = std::memchr(chunk.data(), kEndOfFile, n)) {
            length += uint64_t(static_cast<const char*>(end) - chunk.data());
            break;
        }
        length += n;
    }
    SizeForReading(text, size_t(length));
    io::ReadAt(fd, m_path, text.data() + got, size_t(length) - got, offset + got);
    m_lengthHint = text.size();
}

MemoFile::Found MemoFile::ReadForRepair(uint32_t block, std::string& text) const {
    text.clear();
    const uint64_t size = Size();
    const uint64_t offset = uint64_t(block) * m_blockSize;
    if (block < FirstDataBlock() || offset >= size) return Found::Unreachable;
    try {
        ReadInto(block, text);
        return Found::Whole;
    } catch (const Failure&) {
        text.clear();
    }
    if (m_dbase4) return Found::Unreachable;
    text.resize(size_t(size - offset));
    io::ReadAt(m_file.Get(), m_path, text.data(), text.size(), offset);
    if (const void* end = std::memchr(text.data(), kEndOfFile, text.size())) {
        text.resize(size_t(static_cast<const char*>(end) - text.data()));
        return Found::Whole;  // the file grew meanwhile
    }
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return Found::Unterminated;
}

uint64_t MemoFile::BlocksUsed(uint64_t textLength) const {
    const uint64_t bytes = textLength + (m_dbase4 ? kMemoDbase4BlockHeader : 2);
    return (bytes + m_blockSize - 1) / m_blockSize;
}

void MemoFile::CheckStorable(std::string_view text) const {
    if (!m_dbase4 && text.find(char(kEndOfFile)) != std::string_view::npos)
        io::Fail(m_path, [](Language l) { return problem::MemoHolds1A(l); });
}

std::vector<uint32_t> MemoFile::Append(const std::vector<std::string_view>& texts, bool sync) {
    const int fd = m_file.Get();
    unsigned char head[4];
    const uint64_t fileSize = io::FileSize(fd, m_path);
    // New memos go after the last byte the file holds. The header's
    // next-free number is not trusted: one below the end would overwrite
    // memos, one far beyond it (a damaged header) would leave a huge hole.
    uint64_t next = (fileSize + m_blockSize - 1) / m_blockSize;
    if (next < FirstDataBlock()) next = FirstDataBlock();

    // The texts are written from where they lie, each between its block
    // header (dBASE IV) and its end marker and padding: a memo of many
    // megabytes is not copied into a buffer first.
    std::vector<uint32_t> blocks;
    std::vector<std::string_view> pieces;
    pieces.reserve(texts.size() * 3);
    std::vector<std::array<char, kMemoDbase4BlockHeader>> blockHeads;
    blockHeads.reserve(texts.size());  // the pieces point into it
    // Two end markers, then the NULs that fill the last block.
    std::string filler(2 + m_blockSize, '\0');
    filler[0] = filler[1] = char(kEndOfFile);
    const uint64_t start = next;
    for (std::string_view text : texts) {
        if (text.empty()) {
            blocks.push_back(0);
            continue;
        }
        CheckStorable(text);
        if (m_dbase4 && text.size() > 0xFFFFFFFFull - kMemoDbase4BlockHeader)
            io::Fail(m_path, [](Language l) { return problem::MemoTooLong(l); });
        if (next > 0xFFFFFFFFull) io::Fail(m_path, [](Language l) { return problem::MemoFileFull(l); });
        blocks.push_back(uint32_t(next));
        const uint64_t blocksUsed = BlocksUsed(text.size());
        const size_t used = text.size() + (m_dbase4 ? kMemoDbase4BlockHeader : 2);
        const size_t padding = size_t(blocksUsed * m_blockSize - used);
        if (m_dbase4) {
            auto& blockHead = blockHeads.emplace_back();
            std::memcpy(blockHead.data(), kMemoDbase4Signature, 4);
            PutLe32(reinterpret_cast<unsigned char*>(blockHead.data()) + 4,
                    uint32_t(text.size() + kMemoDbase4BlockHeader));
            pieces.emplace_back(blockHead.data(), blockHead.size());
            pieces.push_back(text);
            pieces.push_back(std::string_view(filler).substr(2, padding));
        } else {
            pieces.push_back(text);
            pieces.push_back(std::string_view(filler).substr(0, 2 + padding));
        }
        next += blocksUsed;
    }
    if (pieces.empty()) return blocks;
    if (next > 0xFFFFFFFFull) io::Fail(m_path, [](Language l) { return problem::MemoFileFull(l); });
    io::WriteGatherAt(fd, m_path, std::move(pieces), start * m_blockSize);
    PutLe32(head, uint32_t(next));
    io::WriteAt(fd, m_path, head, sizeof head, kMemoOffNextFree);
    if (sync) io::SyncData(fd, m_path);
    return blocks;
}

uint32_t MemoFile::CopyFrom(const MemoFile& from, uint32_t block, std::string& scratch, const RecordName& context) {
    if (block == 0) return 0;
    if (from.m_dbase4 != m_dbase4 || from.m_blockSize != m_blockSize)
        io::Fail(m_path, [](Language l) { return problem::MemoKindsDiffer(l); });
    from.ReadInto(block, scratch, context);
    if (scratch.empty()) return 0;
    const int fd = m_file.Get();
    if (m_copyNext == 0) {
        // After the last byte the file holds, as Append places memos.
        m_copyNext = (io::FileSize(fd, m_path) + m_blockSize - 1) / m_blockSize;
        if (m_copyNext < FirstDataBlock()) m_copyNext = FirstDataBlock();
    }
    const uint64_t at = m_copyNext;
    if (at > 0xFFFFFFFFull) io::Fail(m_path, [](Language l) { return problem::MemoFileFull(l); });
    const size_t textLength = scratch.size();
    // A dBASE III+ text read here holds no 0x1A (the first one ended it); a
    // dBASE IV text was read by its stored length, which fits.
    uint64_t offset = at * m_blockSize;
    if (m_dbase4) {
        unsigned char blockHead[kMemoDbase4BlockHeader];
        std::memcpy(blockHead, kMemoDbase4Signature, 4);
        PutLe32(blockHead + 4, uint32_t(textLength + kMemoDbase4BlockHeader));
        io::WriteAt(fd, m_path, blockHead, sizeof blockHead, offset);
        offset += sizeof blockHead;
    } else {
        scratch.push_back(char(kEndOfFile));
        scratch.push_back(char(kEndOfFile));
    }
    const uint64_t blocks = BlocksUsed(textLength);
    scratch.resize(size_t(blocks * m_blockSize - (m_dbase4 ? kMemoDbase4BlockHeader : 0)), '\0');
    io::WriteAt(fd, m_path, scratch.data(), scratch.size(), offset);
    m_copyNext = at + blocks;
    return uint32_t(at);
}

void MemoFile::FinishCopies() {
    if (m_copyNext == 0) return;
    if (m_copyNext > 0xFFFFFFFFull) io::Fail(m_path, [](Language l) { return problem::MemoFileFull(l); });
    unsigned char head[4];
    PutLe32(head, uint32_t(m_copyNext));
    io::WriteAt(m_file.Get(), m_path, head, sizeof head, kMemoOffNextFree);
}

}  // namespace mavora::dbase
