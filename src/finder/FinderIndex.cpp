#include "finder/FinderIndex.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "catalogue/Catalogue.h"
#include "dbase/DbfFormat.h"
#include "dbase/DbfTable.h"
#include "dbase/FileCopy.h"
#include "finder/FileMatch.h"
#include "catalogue/MemoLines.h"
#include "shared/Failure.h"

namespace mavora::finder {
namespace {

constexpr char kMagic[8] = {'M', 'V', 'R', 'F', 'I', 'N', 'D', '1'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 128;
constexpr size_t kRecordSize = 24;
constexpr size_t kChunkSize = 32;
// Names per chunk: about this many bytes, whole names only.
constexpr size_t kChunkTarget = 64 * 1024;
constexpr size_t kFilterBytes = kFinderFilterBits / 8;

template <typename T>
void Put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
template <typename T>
T Get(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// An open file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Release() { m_fd = -1; }
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

uint64_t TimeNs(const struct stat& st) { return uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec); }

std::string IndexFailure(const std::filesystem::path& file, const std::string& what) {
    return file.filename().string() + " in " + file.parent_path().string() + ": " + what;
}

// Writes to a file descriptor through a buffer; failures name the file.
class Writer {
public:
    Writer(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}
    void Add(std::string_view bytes) {
        m_buffer.append(bytes);
        if (m_buffer.size() >= (1u << 20)) Flush();
    }
    // Bytes written as they are, without a copy into the buffer.
    void AddLarge(std::string_view bytes) {
        Flush();
        WriteAll(bytes.data(), bytes.size());
        m_written += bytes.size();
    }
    void Flush() {
        WriteAll(m_buffer.data(), m_buffer.size());
        m_written += m_buffer.size();
        m_buffer.clear();
    }
    uint64_t Position() const { return m_written + m_buffer.size(); }

private:
    void WriteAll(const char* p, size_t left) {
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Failure(IndexFailure(m_path, std::string("cannot write: ") + std::strerror(errno)));
            p += n;
            left -= size_t(n);
        }
    }

    int m_fd;
    std::filesystem::path m_path;
    std::string m_buffer;
    uint64_t m_written = 0;
};

// Temporary files of builds that were killed: their process is gone.
void RemoveLeftovers(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string prefix = std::string(kIndexFileName) + ".tmp-";
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)) continue;
        std::filesystem::remove(entry.path(), ec);
    }
}

}  // namespace

uint64_t HashBytes(const void* data, size_t size, uint64_t seed) {
    constexpr uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full;
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h[4] = {seed + k1, seed ^ k2, seed - k1, ~seed};
    while (size >= 32) {
        for (int i = 0; i < 4; ++i) h[i] = Rotl(h[i] ^ (Get<uint64_t>(p + 8 * i) * k2), 31) * k1;
        p += 32;
        size -= 32;
    }
    uint64_t tail = 0;
    for (size_t i = 0; i < size; ++i) tail = (tail << 8) | p[i];
    uint64_t x = Rotl(h[0], 1) + Rotl(h[1], 7) + Rotl(h[2], 12) + Rotl(h[3], 18);
    x = (x ^ (tail * k2) ^ size) * k1;
    x ^= x >> 29;
    x *= k2;
    return x ^ (x >> 32);
}

CatalogueStamp StampOf(dbase::DbfTable& table) {
    CatalogueStamp stamp;
    stamp.records = table.RecordCount();
    struct stat st {};
    if (::stat(table.DbfPath().c_str(), &st) == 0) {
        stamp.dbfSize = uint64_t(st.st_size);
        stamp.dbfTime = TimeNs(st);
        stamp.dbfInode = uint64_t(st.st_ino);
    }
    if (!table.MemoPath().empty() && ::stat(table.MemoPath().c_str(), &st) == 0) {
        stamp.dbtSize = uint64_t(st.st_size);
        stamp.dbtTime = TimeNs(st);
        stamp.dbtInode = uint64_t(st.st_ino);
    }
    return stamp;
}

void BuildFinderIndex(const std::filesystem::path& dir, const BuildProgress& progress) {
    auto table = dbase::DbfTable::Open(dir / kCatalogueTable, dbase::OpenMode::ReadOnly);
    const int memoField = table->FieldIndex(kSUBORY);
    if (memoField < 0 || table->MemoPath().empty())
        throw Failure(IndexFailure(table->DbfPath(), "the table has no file lists (SUBORY) to index"));
    RemoveLeftovers(dir);
    const CatalogueStamp stamp = StampOf(*table);
    const bool dbase4 = table->VersionByte() == dbase::format::kVersionDbase4Memo;
    const uint32_t blockSize = table->MemoBlockSize();
    Fd memoFd(::open(table->MemoPath().c_str(), O_RDONLY | O_CLOEXEC));

    const std::filesystem::path target = dir / kIndexFileName;
    const std::filesystem::path temp = dir / (std::string(kIndexFileName) + ".tmp-" + std::to_string(::getpid()));
    Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.IsOpen()) throw Failure(IndexFailure(temp, std::string("cannot create: ") + std::strerror(errno)));
    try {
        Writer writer(out.Get(), temp);
        writer.Add(std::string(kHeaderSize, '\0'));
        std::string records, chunks, names, filters;
        std::vector<uint64_t> filter(kFilterBytes / 8, 0);
        std::vector<uint32_t> lines;
        std::vector<uint64_t> chunkNameHashes;
        uint32_t chunkFirstLine = 0;
        uint64_t chunkOffset = 0;  // within the names section
        const auto closeChunk = [&] {
            if (names.empty()) return;
            Put<uint64_t>(chunks, chunkOffset);
            Put<uint32_t>(chunks, chunkFirstLine);
            Put<uint32_t>(chunks, uint32_t(names.size()));
            Put<uint64_t>(chunks, HashBytes(names.data(), names.size(), 1));
            Put<uint64_t>(chunks, 0);  // the lines' hash, filled in when all lines are known
            writer.AddLarge(names);
            filters.append(reinterpret_cast<const char*>(filter.data()), kFilterBytes);
            std::fill(filter.begin(), filter.end(), 0);
            chunkOffset += names.size();
            chunkFirstLine = uint32_t(lines.size());
            names.clear();
        };

        std::string memo, scratch, prefix;
        const unsigned char* fold = FoldAllTable();
        names.reserve(kChunkTarget + 4096);
        lines.reserve(size_t(stamp.dbtSize / 40));
        std::vector<dbase::DbfRecord> batch;
        for (uint32_t first = 0; first < stamp.records; first += 1024) {
            const uint32_t count = std::min<uint32_t>(1024, stamp.records - first);
            table->ReadRange(first, count, batch);
            for (const dbase::DbfRecord& record : batch) {
                const uint32_t block = record.GetMemoBlock(memoField);
                memo.clear();
                if (block != 0) table->ReadMemo(record, memoField, memo);
                uint32_t flags = 0;
                const uint64_t textOffset = uint64_t(block) * blockSize + (dbase4 ? dbase::format::kMemoDbase4BlockHeader : 0);
                if (!memo.empty() && memoFd.IsOpen()) {
                    // The text is where the format puts it when its first bytes are there.
                    prefix.resize(std::min<size_t>(memo.size(), 64));
                    if (::pread(memoFd.Get(), prefix.data(), prefix.size(), off_t(textOffset)) == ssize_t(prefix.size()) &&
                        std::memcmp(prefix.data(), memo.data(), prefix.size()) == 0)
                        flags = 1;
                }
                Put<uint32_t>(records, block);
                Put<uint32_t>(records, uint32_t(lines.size()));
                Put<uint32_t>(records, uint32_t(memo.size()));
                Put<uint32_t>(records, flags);
                Put<uint64_t>(records, flags ? textOffset : 0);
                ForEachMemoLine(memo, [&](const MemoLine& line) {
                    if (names.size() >= kChunkTarget) closeChunk();
                    lines.push_back(uint32_t(line.text.data() - memo.data()));
                    std::string_view name;
                    if (line.plain && line.commas == 3) {
                        name = line.PlainName();
                    } else {
                        LineFields fields;
                        if (ReadLineFields(line.text, fields, scratch)) name = fields.name;
                    }
                    const size_t at = names.size();
                    names.append(name);
                    names.push_back('\n');
                    char* p = names.data() + at;
                    for (size_t i = 0; i < name.size(); ++i) p[i] = static_cast<char>(fold[static_cast<unsigned char>(p[i])]);
                    for (size_t i = 0; i + 3 <= name.size(); ++i) {
                        const uint32_t bit = FinderTrigramBit(p + i);
                        filter[bit >> 6] |= uint64_t(1) << (bit & 63);
                    }
                    return true;
                });
            }
            if (progress && !progress(first + count, stamp.records))
                throw Failure(IndexFailure(target, "the build was stopped; the index was not changed"));
        }
        closeChunk();
        if (!(StampOf(*table) == stamp))
            throw Failure(IndexFailure(target, "the catalogue changed while it was indexed; the index was not changed"));

        // The lines' hash of each chunk.
        const uint32_t chunkCount = uint32_t(chunks.size() / kChunkSize);
        for (uint32_t c = 0; c < chunkCount; ++c) {
            const uint32_t from = Get<uint32_t>(reinterpret_cast<const unsigned char*>(chunks.data()) + c * kChunkSize + 8);
            const uint32_t to = c + 1 < chunkCount
                                    ? Get<uint32_t>(reinterpret_cast<const unsigned char*>(chunks.data()) + (c + 1) * kChunkSize + 8)
                                    : uint32_t(lines.size());
            const uint64_t hash = HashBytes(lines.data() + from, size_t(to - from) * 4, 2);
            std::memcpy(chunks.data() + c * kChunkSize + 24, &hash, 8);
        }
        const uint64_t namesLength = chunkOffset;
        while (writer.Position() % 8 != 0) writer.Add(std::string_view("\0", 1));
        const uint64_t recordsOffset = writer.Position();
        writer.Add(records);
        const uint64_t chunksOffset = writer.Position();
        writer.Add(chunks);
        const uint64_t linesOffset = writer.Position();
        writer.AddLarge(std::string_view(reinterpret_cast<const char*>(lines.data()), lines.size() * 4));
        writer.AddLarge(filters);
        writer.Flush();

        std::string header;
        header.append(kMagic, 8);
        Put<uint32_t>(header, kVersion);
        Put<uint32_t>(header, uint32_t(kHeaderSize));
        for (uint64_t v : {stamp.dbfSize, stamp.dbfTime, stamp.dbfInode, stamp.dbtSize, stamp.dbtTime, stamp.dbtInode})
            Put<uint64_t>(header, v);
        Put<uint32_t>(header, stamp.records);
        Put<uint32_t>(header, blockSize);
        Put<uint32_t>(header, uint32_t(lines.size()));
        Put<uint32_t>(header, chunkCount);
        for (uint64_t v : {uint64_t(kHeaderSize), namesLength, recordsOffset, chunksOffset, linesOffset})
            Put<uint64_t>(header, v);
        uint64_t hash = HashBytes(header.data(), header.size(), 3);
        hash = HashBytes(records.data(), records.size(), hash);
        hash = HashBytes(chunks.data(), chunks.size(), hash);
        hash = HashBytes(filters.data(), filters.size(), hash);
        Put<uint64_t>(header, hash);
        if (::pwrite(out.Get(), header.data(), header.size(), 0) != ssize_t(header.size()))
            throw Failure(IndexFailure(temp, std::string("cannot write: ") + std::strerror(errno)));
        // No fsync: the rename makes the whole file visible to every reader at
        // once, and after a power cut a file whose blocks never reached the
        // disk fails its checksums and is built anew. Syncing two hundred
        // megabytes would cost more than the whole build.
        out.Close();
        dbase::RenameDurably(temp, target);
    } catch (...) {
        out.Close();
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        throw;
    }
}

std::unique_ptr<FinderIndex> FinderIndex::Open(const std::filesystem::path& dir, dbase::DbfTable& table,
                                               IndexState& state, std::string& why) {
    const std::filesystem::path path = dir / kIndexFileName;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        state = IndexState::Missing;
        why = IndexFailure(path, errno == ENOENT ? "not there" : std::string("cannot open: ") + std::strerror(errno));
        return nullptr;
    }
    struct stat st {};
    state = IndexState::Damaged;
    if (::fstat(fd.Get(), &st) != 0 || size_t(st.st_size) < kHeaderSize) {
        why = IndexFailure(path, "shorter than its header");
        return nullptr;
    }
    std::unique_ptr<FinderIndex> index(new FinderIndex);
    index->m_size = size_t(st.st_size);
    unsigned char h[kHeaderSize];
    if (::pread(fd.Get(), h, kHeaderSize, 0) != ssize_t(kHeaderSize)) {
        why = IndexFailure(path, std::string("cannot read: ") + std::strerror(errno));
        return nullptr;
    }
    if (std::memcmp(h, kMagic, 8) != 0 || Get<uint32_t>(h + 8) != kVersion || Get<uint32_t>(h + 12) != kHeaderSize) {
        why = IndexFailure(path, "not an index of this version");
        return nullptr;
    }
    CatalogueStamp stored;
    stored.dbfSize = Get<uint64_t>(h + 16);
    stored.dbfTime = Get<uint64_t>(h + 24);
    stored.dbfInode = Get<uint64_t>(h + 32);
    stored.dbtSize = Get<uint64_t>(h + 40);
    stored.dbtTime = Get<uint64_t>(h + 48);
    stored.dbtInode = Get<uint64_t>(h + 56);
    stored.records = Get<uint32_t>(h + 64);
    index->m_records = stored.records;
    index->m_lines = Get<uint32_t>(h + 72);
    index->m_chunks = Get<uint32_t>(h + 76);
    index->m_namesOffset = Get<uint64_t>(h + 80);
    const uint64_t namesLength = Get<uint64_t>(h + 88);
    index->m_recordsOffset = Get<uint64_t>(h + 96);
    index->m_chunksOffset = Get<uint64_t>(h + 104);
    index->m_linesOffset = Get<uint64_t>(h + 112);
    index->m_filtersOffset = index->m_linesOffset + uint64_t(index->m_lines) * 4;
    const uint64_t expectedSize = index->m_filtersOffset + uint64_t(index->m_chunks) * kFilterBytes;
    if (index->m_namesOffset != kHeaderSize || index->m_recordsOffset < index->m_namesOffset + namesLength ||
        index->m_chunksOffset != index->m_recordsOffset + uint64_t(index->m_records) * kRecordSize ||
        index->m_linesOffset != index->m_chunksOffset + uint64_t(index->m_chunks) * kChunkSize ||
        expectedSize != index->m_size) {
        why = IndexFailure(path, "its length (" + std::to_string(index->m_size) + " bytes) is not what its header says");
        return nullptr;
    }
    // The tables and filters are read whole; names and lines chunk by chunk.
    const auto readSection = [&](uint64_t offset, size_t length, std::string& into) {
        into.resize(length);
        return ::pread(fd.Get(), into.data(), length, off_t(offset)) == ssize_t(length);
    };
    if (!readSection(index->m_recordsOffset, size_t(index->m_records) * kRecordSize, index->m_recordTable) ||
        !readSection(index->m_chunksOffset, size_t(index->m_chunks) * kChunkSize, index->m_chunkTable) ||
        !readSection(index->m_filtersOffset, size_t(index->m_chunks) * kFilterBytes, index->m_filters)) {
        why = IndexFailure(path, std::string("cannot read: ") + std::strerror(errno));
        return nullptr;
    }
    uint64_t hash = HashBytes(h, 120, 3);
    hash = HashBytes(index->m_recordTable.data(), index->m_recordTable.size(), hash);
    hash = HashBytes(index->m_chunkTable.data(), index->m_chunkTable.size(), hash);
    hash = HashBytes(index->m_filters.data(), index->m_filters.size(), hash);
    if (hash != Get<uint64_t>(h + 120)) {
        why = IndexFailure(path, "its header or tables do not match their checksum");
        return nullptr;
    }
    for (uint32_t c = 0; c < index->m_chunks; ++c) {
        const Chunk chunk = index->ChunkAt(c);
        if (chunk.namesOffset + chunk.namesLength > namesLength || chunk.firstLine > index->m_lines ||
            (c > 0 && chunk.firstLine < index->ChunkAt(c - 1).firstLine)) {
            why = IndexFailure(path, "chunk " + std::to_string(c) + " lies outside the names");
            return nullptr;
        }
    }
    uint32_t previous = 0;
    for (uint32_t r = 0; r < index->m_records; ++r) {
        const uint32_t first = index->RecordAt(r).firstLine;
        if (first < previous || first > index->m_lines) {
            why = IndexFailure(path, "record " + std::to_string(r) + " points outside the lines");
            return nullptr;
        }
        previous = first;
    }
    if (!(stored == StampOf(table))) {
        state = IndexState::Stale;
        why = IndexFailure(path, "built from an earlier state of the catalogue");
        return nullptr;
    }
    state = IndexState::Current;
    index->m_fd = fd.Get();
    fd.Release();
    return index;
}

FinderIndex::~FinderIndex() {
    if (m_fd >= 0) ::close(m_fd);
}

FinderIndex::Record FinderIndex::RecordAt(uint32_t i) const {
    const auto* p = reinterpret_cast<const unsigned char*>(m_recordTable.data()) + size_t(i) * kRecordSize;
    return {Get<uint32_t>(p), Get<uint32_t>(p + 4), Get<uint32_t>(p + 8), Get<uint32_t>(p + 12), Get<uint64_t>(p + 16)};
}

FinderIndex::Chunk FinderIndex::ChunkAt(uint32_t i) const {
    const auto* p = reinterpret_cast<const unsigned char*>(m_chunkTable.data()) + size_t(i) * kChunkSize;
    return {Get<uint64_t>(p), Get<uint32_t>(p + 8), Get<uint32_t>(p + 12), Get<uint64_t>(p + 16), Get<uint64_t>(p + 24)};
}

uint32_t FinderIndex::LineOffset(uint32_t line) const {
    uint32_t offset = UINT32_MAX;  // unreadable: no line fits it
    if (::pread(m_fd, &offset, 4, off_t(m_linesOffset + uint64_t(line) * 4)) != 4) return UINT32_MAX;
    return offset;
}

bool FinderIndex::ChunkNames(uint32_t chunk, std::string& names) const {
    const Chunk c = ChunkAt(chunk);
    names.resize(c.namesLength);
    return ::pread(m_fd, names.data(), c.namesLength, off_t(m_namesOffset + c.namesOffset)) == ssize_t(c.namesLength) &&
           HashBytes(names.data(), names.size(), 1) == c.namesHash;
}

bool FinderIndex::ChunkLines(uint32_t chunk, std::vector<uint32_t>& lines) const {
    const Chunk c = ChunkAt(chunk);
    const uint32_t endLine = chunk + 1 < m_chunks ? ChunkAt(chunk + 1).firstLine : m_lines;
    lines.resize(endLine - c.firstLine);
    const size_t bytes = lines.size() * 4;
    return ::pread(m_fd, lines.data(), bytes, off_t(m_linesOffset + uint64_t(c.firstLine) * 4)) == ssize_t(bytes) &&
           HashBytes(lines.data(), bytes, 2) == c.linesHash;
}

bool FinderIndex::ChunkMayHold(uint32_t chunk, const std::vector<uint32_t>& trigramBits) const {
    const auto* filter = reinterpret_cast<const unsigned char*>(m_filters.data()) + size_t(chunk) * kFilterBytes;
    for (uint32_t bit : trigramBits)
        if ((filter[bit >> 3] & (1u << (bit & 7))) == 0) return false;
    return true;
}

std::vector<uint32_t> FinderTrigramBits(std::string_view folded) {
    std::vector<uint32_t> bits;
    for (size_t i = 0; i + 3 <= folded.size(); ++i) bits.push_back(FinderTrigramBit(folded.data() + i));
    std::sort(bits.begin(), bits.end());
    bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
    return bits;
}

uint32_t FinderIndex::RecordOfLine(uint32_t line) const {
    uint32_t lo = 0, hi = m_records;  // the last record whose first line <= line
    while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (RecordAt(mid).firstLine <= line) lo = mid;
        else hi = mid;
    }
    return lo;
}

bool FinderIndex::CheckAllChunks(std::string& why) const {
    std::string names;
    std::vector<uint32_t> lines;
    for (uint32_t c = 0; c < m_chunks; ++c)
        if (!ChunkNames(c, names) || !ChunkLines(c, lines)) {
            why = "chunk " + std::to_string(c) + " of the names does not match its checksum";
            return false;
        }
    return true;
}

IndexState CheckFinderIndex(const std::filesystem::path& dir, std::string& why) {
    auto table = dbase::DbfTable::Open(dir / kCatalogueTable, dbase::OpenMode::ReadOnly);
    IndexState state = IndexState::Missing;
    auto index = FinderIndex::Open(dir, *table, state, why);
    if (index && !index->CheckAllChunks(why)) {
        why = IndexFailure(dir / kIndexFileName, why);
        return IndexState::Damaged;
    }
    return state;
}

std::string FinderIndexNote(const std::filesystem::path& dir) {
    std::string why;
    try {
        const IndexState state = CheckFinderIndex(dir, why);
        if (state == IndexState::Current || state == IndexState::Missing) return {};
    } catch (const Failure&) {
        return {};  // the catalogue itself cannot be opened: check says so
    }
    return "note: " + why + " (the finder's index; the next search builds it anew)";
}

std::string RenewFinderIndex(const std::filesystem::path& dir) {
    std::string why;
    try {
        const IndexState state = CheckFinderIndex(dir, why);
        if (state == IndexState::Current || state == IndexState::Missing) return {};
        BuildFinderIndex(dir);
        return std::string(kIndexFileName) + ": built anew (" + why + ")";
    } catch (const Failure& e) {
        return std::string(kIndexFileName) + ": not built: " + e.what();
    }
}

}  // namespace mavora::finder
