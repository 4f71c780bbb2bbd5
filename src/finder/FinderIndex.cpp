#include "finder/FinderIndex.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "catalogue/Catalogue.h"
#include "dbase/DbfFormat.h"
#include "dbase/DbfTable.h"
#include "dbase/FileCopy.h"
#include "finder/FileMatch.h"
#include "catalogue/MemoLines.h"
#include "shared/Failure.h"
#include "shared/LargePages.h"
#include "shared/OrderedWork.h"

namespace mavora::finder {
namespace {

constexpr char kMagic[8] = {'M', 'V', 'R', 'F', 'I', 'N', 'D', '1'};
constexpr uint32_t kVersion = 4;
constexpr size_t kHeaderSize = 128;
constexpr size_t kRecordSize = 24;
constexpr size_t kChunkSize = 32;
// Names per chunk: about this many bytes, whole names only.
constexpr size_t kChunkTarget = 8 * 1024;
constexpr size_t kFilterBytes = kFinderPostingRows / 8;  // a chunk's rows, one bit each
// The seed of posting row r's hash is kRowSeed + r: a row moved is a row damaged.
constexpr uint64_t kRowSeed = 0x100;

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
    // Goes on length bytes further, past what others write there with pwrite.
    void Skip(uint64_t length) {
        Flush();
        m_written += length;
        if (::lseek(m_fd, off_t(m_written), SEEK_SET) != off_t(m_written))
            throw Failure(IndexFailure(m_path, std::string("cannot write: ") + std::strerror(errno)));
    }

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

// Writes size bytes at offset of fd; failures name the file.
void WriteAt(int fd, const char* p, size_t size, uint64_t offset, const std::filesystem::path& path) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Failure(IndexFailure(path, std::string("cannot write: ") + std::strerror(errno)));
        p += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
}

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
    // Each lane takes its words through xor and a multiply by an odd
    // constant, both one-to-one: a damaged word always changes its lane,
    // and the lanes are mixed at the end. One multiply per eight bytes
    // keeps the names of a whole query's chunks cheap to check.
    uint64_t h[4] = {seed + k1, seed ^ k2, seed - k1, ~seed};
    while (size >= 32) {
        for (int i = 0; i < 4; ++i) h[i] = (h[i] ^ Get<uint64_t>(p + 8 * i)) * k1;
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

namespace {

// Records handed to one task of the build: some three megabytes of memos.
constexpr uint32_t kRecordsPerJob = 32;

// What one task makes of its records: their entries, folded names, lines,
// chunks and the chunks' posting rows, numbered from the task's own start;
// the calling thread puts them in place. The records' last chunk ends with
// the task, so a chunk never spans two tasks.
struct BuildJob {
    uint32_t firstRecord = 0;
    std::vector<dbase::DbfRecord> records;  // read by the calling thread
    std::string entries;                    // kRecordSize each, first line counted from the task's
    std::string names;                      // names[0, namesUsed) and slack for a word read past the end
    size_t namesUsed = 0;
    // Names of the task that used this place before, put in order but not
    // yet written: the next task here writes them at their place in the
    // file before it makes its own (the write is a task's work, not the
    // calling thread's).
    size_t namesToWrite = 0;
    uint64_t writeAt = 0;
    std::vector<uint32_t> lines;
    struct Chunk {
        size_t namesOffset, namesLength;
        uint32_t firstLine;
        uint64_t namesHash, linesHash;
    };
    std::vector<Chunk> chunks;
    std::vector<uint64_t> filters;  // kFilterBytes / 8 words per chunk
};

// What a thread of the build keeps of its own: its handle on the table (the
// memo reader keeps state), the memo it reads and the rows of a chunk.
struct BuildWorker {
    std::unique_ptr<dbase::DbfTable> table;
    int memoFd = -1;
    std::string memo, scratch, prefix;
    // One byte per posting row, and as many for windows over a line break
    // (never read); a byte store per window, no read-modify-write that
    // would chain them.
    std::vector<unsigned char> seen = std::vector<unsigned char>(2 * kFinderPostingRows, 0);
    ~BuildWorker() {
        if (memoFd >= 0) ::close(memoFd);
    }
};

// FoldAll over bytes in place. Runs of plain ASCII go sixteen at a time
// when the table folds ASCII as plain lower case does (it does: the
// accents are all above 127), the rest through the table.
void FoldInPlace(char* p, size_t size, const unsigned char* fold) {
    static const bool asciiIsLower = [fold] {
        for (int c = 0; c < 128; ++c)
            if (fold[c] != ((c >= 'A' && c <= 'Z') ? c + 32 : c)) return false;
        return true;
    }();
    size_t i = 0;
#if defined(__SSE2__)
    if (asciiIsLower) {
        const __m128i below = _mm_set1_epi8('A' - 1), above = _mm_set1_epi8('Z' + 1), gap = _mm_set1_epi8(32);
        for (; i + 16 <= size; i += 16) {
            // Bytes above 127 compare as negative: below 'A', left as they
            // are for the table afterwards.
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
            v = _mm_add_epi8(v, _mm_and_si128(upper, gap));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
            for (unsigned high = unsigned(_mm_movemask_epi8(v)); high != 0; high &= high - 1) {
                const size_t k = i + size_t(__builtin_ctz(high));
                p[k] = static_cast<char>(fold[static_cast<unsigned char>(p[k])]);
            }
        }
    }
#endif
    for (; i < size; ++i) p[i] = static_cast<char>(fold[static_cast<unsigned char>(p[i])]);
}

// Marks in seen the posting row of every three and of every four
// consecutive bytes of the folded names p[0, size) ("\n" after each); a
// window over a line break marks a byte at kFinderPostingRows or above,
// which is never read (without a branch: where the names end is not
// predictable). p[size] must be readable.
#if defined(__x86_64__)
// Eight positions at a time, both windows of each in one pass over the
// bytes: each window becomes a 32-bit lane (the trigram's bytes 0, 1, 2 and
// a zero; the four bytes), multiplied and shifted as FinderTrigramBit and
// FinderQuadgramRow do; the stores stay one byte each. p[size, size + 15]
// must be readable.
__attribute__((target("avx2"))) size_t MarkGramsAvx2(const char* p, size_t size, unsigned char* seen) {
    const __m256i windows3 = _mm256_setr_epi8(0, 1, 2, -1, 1, 2, 3, -1, 2, 3, 4, -1, 3, 4, 5, -1,  //
                                              4, 5, 6, -1, 5, 6, 7, -1, 6, 7, 8, -1, 7, 8, 9, -1);
    const __m256i windows4 = _mm256_setr_epi8(0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6,  //
                                              4, 5, 6, 7, 5, 6, 7, 8, 6, 7, 8, 9, 7, 8, 9, 10);
    const __m256i lineBreak = _mm256_set1_epi8('\n');
    const __m256i factor3 = _mm256_set1_epi32(int(0x9E3779B1u));
    const __m256i factor4 = _mm256_set1_epi32(int(kFinderQuadgramFactor));
    const __m256i quadBase = _mm256_set1_epi32(int(kFinderFilterBits));
    const __m256i over = _mm256_set1_epi32(int(kFinderPostingRows));
    alignas(32) uint32_t bits[16];
    size_t i = 0;
    for (; i + 11 <= size; i += 8) {
        const __m256i bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        const __m256i t3 = _mm256_shuffle_epi8(bytes, windows3);
        const __m256i t4 = _mm256_shuffle_epi8(bytes, windows4);
        // Lanes with a line break: not all zero after the compare.
        const __m256i clean3 = _mm256_cmpeq_epi32(_mm256_cmpeq_epi8(t3, lineBreak), _mm256_setzero_si256());
        const __m256i clean4 = _mm256_cmpeq_epi32(_mm256_cmpeq_epi8(t4, lineBreak), _mm256_setzero_si256());
        const __m256i row3 = _mm256_srli_epi32(_mm256_mullo_epi32(t3, factor3), kFinderFilterShift);
        const __m256i row4 =
            _mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(t4, factor4), kFinderFilterShift), quadBase);
        _mm256_store_si256(reinterpret_cast<__m256i*>(bits), _mm256_or_si256(row3, _mm256_andnot_si256(clean3, over)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(bits + 8),
                           _mm256_or_si256(row4, _mm256_andnot_si256(clean4, over)));
        // Unrolled: a loop's count and jump would cost as much as the stores.
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k) seen[bits[k]] = 1;
    }
    return i;
}
#endif

void MarkGrams(const char* p, size_t size, unsigned char* seen) {
    size_t i = 0;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) i = MarkGramsAvx2(p, size, seen);
#endif
    static_assert(kFinderFilterBits == 1u << 12 && kFinderPostingRows == 1u << 13);
    for (; i + 3 <= size; ++i) {
        uint32_t t;
        std::memcpy(&t, p + i, 4);
        const uint32_t t3 = t & 0xFFFFFFu;
        uint32_t v = t3 ^ 0x0A0A0Au;  // a zero byte where a line break was
        const uint32_t overBreak3 = uint32_t(((v - 0x010101u) & ~v & 0x808080u) != 0);
        seen[((t3 * 0x9E3779B1u) >> kFinderFilterShift) | (overBreak3 << 13)] = 1;
        // The last three bytes have no four-byte window: the one that
        // reads past them is marked over.
        v = t ^ 0x0A0A0A0Au;
        const uint32_t overBreak4 = uint32_t(((v - 0x01010101u) & ~v & 0x80808080u) != 0 || i + 4 > size);
        seen[(kFinderFilterBits + ((t * kFinderQuadgramFactor) >> kFinderFilterShift)) | (overBreak4 << 13)] = 1;
    }
}

// The marks of seen as posting rows (row r: word r / 64, bit r % 64), seen cleared.
void PackGrams(unsigned char* seen, uint64_t* words) {
    for (uint32_t w = 0; w < kFinderPostingRows / 64; ++w) {
        uint64_t word = 0;
#if defined(__SSE2__)
        for (int q = 0; q < 4; ++q) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seen + w * 64 + q * 16));
            const unsigned zero = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
            word |= uint64_t(~zero & 0xFFFFu) << (q * 16);
        }
#else
        for (int b = 0; b < 64; ++b) word |= uint64_t(seen[w * 64 + b] != 0) << b;
#endif
        words[w] = word;
    }
    std::memset(seen, 0, kFinderPostingRows);
}

// Turns a square of 64 x 64 bits over: bit j of word i becomes bit i of word j.
void TransposeBits(uint64_t* a) {
    uint64_t m = 0x00000000FFFFFFFFull;
    for (int j = 32; j != 0; j >>= 1, m ^= (m << j))
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k | j] ^= t;
            a[k] ^= t << j;
        }
}

// The task: reads the memos of job's records and makes their part of the index.
void MakeJob(BuildJob& job, BuildWorker& w, int memoField, bool dbase4, uint32_t blockSize) {
    job.entries.clear();
    job.lines.clear();
    job.chunks.clear();
    job.filters.clear();
    job.namesUsed = 0;
    const unsigned char* fold = FoldAllTable();
    size_t chunkStart = 0;
    uint32_t chunkFirstLine = 0;
    const auto closeChunk = [&] {
        const size_t length = job.namesUsed - chunkStart;
        if (length == 0) return;  // every line gives at least its "\n"
        char* p = job.names.data() + chunkStart;
        FoldInPlace(p, length, fold);
        MarkGrams(p, length, w.seen.data());
        job.filters.resize(job.filters.size() + kFilterBytes / 8);
        PackGrams(w.seen.data(), job.filters.data() + job.filters.size() - kFilterBytes / 8);
        const uint32_t lineCount = uint32_t(job.lines.size()) - chunkFirstLine;
        job.chunks.push_back({chunkStart, length, chunkFirstLine, HashBytes(p, length, 1),
                              HashBytes(job.lines.data() + chunkFirstLine, size_t(lineCount) * 4, 2)});
        chunkStart = job.namesUsed;
        chunkFirstLine = uint32_t(job.lines.size());
    };
    for (const dbase::DbfRecord& record : job.records) {
        const uint32_t block = record.GetMemoBlock(memoField);
        std::string& memo = w.memo;
        // Read over the last memo: clearing it first would have the reader
        // fill the whole length with zeros before every read.
        if (block != 0) w.table->ReadMemo(record, memoField, memo);
        else memo.clear();
        uint32_t flags = 0;
        const uint64_t textOffset = uint64_t(block) * blockSize + (dbase4 ? dbase::format::kMemoDbase4BlockHeader : 0);
        if (!memo.empty() && w.memoFd >= 0) {
            // The text is where the format puts it when its first bytes are there.
            w.prefix.resize(std::min<size_t>(memo.size(), 64));
            if (::pread(w.memoFd, w.prefix.data(), w.prefix.size(), off_t(textOffset)) == ssize_t(w.prefix.size()) &&
                std::memcmp(w.prefix.data(), memo.data(), w.prefix.size()) == 0)
                flags = 1;
        }
        Put<uint32_t>(job.entries, block);
        Put<uint32_t>(job.entries, uint32_t(job.lines.size()));
        Put<uint32_t>(job.entries, uint32_t(memo.size()));
        Put<uint32_t>(job.entries, flags);
        Put<uint64_t>(job.entries, flags ? textOffset : 0);
        // Names are copied as they stand; a chunk is folded and its
        // windows marked in one pass each when it is closed.
        if (job.names.size() < job.namesUsed + memo.size() + 64) job.names.resize(job.namesUsed + memo.size() + (1u << 20));
        const char* memoEnd = memo.data() + memo.size();
        ForEachMemoLine(memo, [&](const MemoLine& line) {
            if (job.namesUsed - chunkStart >= kChunkTarget) closeChunk();
            job.lines.push_back(uint32_t(line.text.data() - memo.data()));
            std::string_view name;
            if (line.plain && line.commas == 3) {
                name = line.PlainName();
            } else {
                LineFields fields;
                if (ReadLineFields(line.text, fields, w.scratch)) name = fields.name;
            }
            // A name is part of its line, so the memo's size bounds them all
            // (and the scratch of a six-token line holds only its date).
            char* p = job.names.data() + job.namesUsed;
            const auto at = reinterpret_cast<uintptr_t>(name.data());
            if (name.size() <= 32 && at >= reinterpret_cast<uintptr_t>(memo.data()) &&
                at + 32 <= reinterpret_cast<uintptr_t>(memoEnd)) {
                // Two moves for the usual short name, no call; what lies
                // past it is overwritten by what follows.
                std::memcpy(p, name.data(), 16);
                std::memcpy(p + 16, name.data() + 16, 16);
            } else if (!name.empty()) {
                // An empty name may have no address at all, which memcpy
                // must not be given even for no bytes.
                std::memcpy(p, name.data(), name.size());
            }
            p[name.size()] = '\n';
            job.namesUsed += name.size() + 1;
            return true;
        });
    }
    closeChunk();
}

// Threads besides the calling one for a build (threads as asked when 0 or
// more). Unlike a walk that runs beside the user's typing, the build is what
// the user waits for: it takes every core the process may run on, whatever
// the load average says. That average counts every process waiting for a
// core, and the scheduler still gives each of the build's threads its share:
// on a busy machine two threads get twice the turns of one. A task is some
// three megabytes of memos, so handing it over costs nothing worth keeping
// a core idle for.
int BuildThreads(int threads) {
    if (threads >= 0) return threads;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                                    : int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, 3);
}

}  // namespace

void BuildFinderIndex(const std::filesystem::path& dir, const BuildProgress& progress, int threads) {
    auto table = dbase::DbfTable::Open(dir / kCatalogueTable, dbase::OpenMode::ReadOnly);
    const int memoField = table->FieldIndex(kSUBORY);
    if (memoField < 0 || table->MemoPath().empty())
        throw Failure(IndexFailure(table->DbfPath(), "the table has no file lists (SUBORY) to index"));
    RemoveLeftovers(dir);
    const CatalogueStamp stamp = StampOf(*table);
    const bool dbase4 = table->VersionByte() == dbase::format::kVersionDbase4Memo;
    const uint32_t blockSize = table->MemoBlockSize();

    const std::filesystem::path target = dir / kIndexFileName;
    const std::filesystem::path temp = dir / (std::string(kIndexFileName) + ".tmp-" + std::to_string(::getpid()));
    Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.IsOpen()) throw Failure(IndexFailure(temp, std::string("cannot create: ") + std::strerror(errno)));
    try {
        Writer writer(out.Get(), temp);
        writer.Add(std::string(kHeaderSize, '\0'));
        writer.Flush();
        std::string records, chunks;
        // Room for what a catalogue of this memo size usually needs: a line
        // takes some fifty bytes of the memo file, its name a third of that.
        std::vector<uint32_t> lines;
        lines.reserve(size_t(stamp.dbtSize / 40));
        PreferLargePages(lines);
        uint64_t namesLength = 0;

        // The chunks' rows turned into posting rows as the chunks come, 64
        // chunks at a time: word w of their row sets, one word per chunk, is
        // a square of bits turned over into rows 64w..64w+63 of the block (a
        // chunk's row set holds thousands of bits, and setting them one by
        // one would cost more than the turn). A block holds word c / 64 of
        // every posting row; the rows are put together when written.
        constexpr size_t kChunkWords = kFilterBytes / 8;
        std::vector<uint64_t> pending;  // row sets of chunks not yet in a block
        size_t pendingUsed = 0;
        std::vector<uint64_t> blocks;  // kFinderPostingRows words per 64 chunks
        blocks.reserve(size_t(stamp.dbtSize / 3 / kChunkTarget / 64 + 2) * kFinderPostingRows);
        PreferLargePages(blocks);
        const auto turnBlock = [&](size_t count) {
            const size_t base = blocks.size();
            blocks.resize(base + kFinderPostingRows);
            uint64_t square[64];
            for (size_t w = 0; w < kChunkWords; ++w) {
                for (size_t k = 0; k < 64; ++k) square[k] = k < count ? pending[pendingUsed + k * kChunkWords + w] : 0;
                TransposeBits(square);
                std::memcpy(blocks.data() + base + w * 64, square, sizeof square);
            }
            pendingUsed += count * kChunkWords;
        };

        // Tasks of consecutive records on the threads the machine leaves
        // free; their results are put in place in order. The jobs outlive
        // the work, whose end waits for tasks still running.
        const uint32_t jobCount = (stamp.records + kRecordsPerJob - 1) / kRecordsPerJob;
        std::vector<BuildJob> jobs;
        std::vector<std::unique_ptr<BuildWorker>> workers;
        {
            OrderedWork work(BuildThreads(threads));
            const size_t ring = 2 * (work.Threads() + 1);
            jobs.resize(ring);
            for (size_t i = 0; i <= work.Threads(); ++i) workers.push_back(std::make_unique<BuildWorker>());
            const auto take = [&](uint32_t j) {
                work.Await(j);
                BuildJob& job = jobs[j % ring];
                const uint32_t lineBase = uint32_t(lines.size());
                for (size_t e = 0; e < job.entries.size(); e += kRecordSize) {
                    uint32_t first;
                    std::memcpy(&first, job.entries.data() + e + 4, 4);
                    first += lineBase;
                    std::memcpy(job.entries.data() + e + 4, &first, 4);
                }
                records += job.entries;
                for (const BuildJob::Chunk& c : job.chunks) {
                    Put<uint64_t>(chunks, namesLength + c.namesOffset);
                    Put<uint32_t>(chunks, lineBase + c.firstLine);
                    Put<uint32_t>(chunks, uint32_t(c.namesLength));
                    Put<uint64_t>(chunks, c.namesHash);
                    Put<uint64_t>(chunks, c.linesHash);
                }
                job.namesToWrite = job.namesUsed;
                job.writeAt = kHeaderSize + namesLength;
                namesLength += job.namesUsed;
                lines.insert(lines.end(), job.lines.begin(), job.lines.end());
                pending.insert(pending.end(), job.filters.begin(), job.filters.end());
                while (pending.size() - pendingUsed >= 64 * kChunkWords) turnBlock(64);
                pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(pendingUsed));
                pendingUsed = 0;
                const uint32_t done = std::min<uint32_t>(stamp.records, (j + 1) * kRecordsPerJob);
                if (progress && !progress(done, stamp.records))
                    throw Failure(IndexFailure(target, "the build was stopped; the index was not changed"));
            };
            for (uint32_t j = 0; j < jobCount; ++j) {
                if (j >= ring) take(uint32_t(j - ring));
                BuildJob& job = jobs[j % ring];
                job.firstRecord = j * kRecordsPerJob;
                table->ReadRange(job.firstRecord, std::min<uint32_t>(kRecordsPerJob, stamp.records - job.firstRecord),
                                 job.records);
                work.Add([&, j](size_t worker) {
                    BuildWorker& w = *workers[worker];
                    if (!w.table) {
                        w.table = dbase::DbfTable::Open(table->DbfPath(), dbase::OpenMode::ReadOnly);
                        w.memoFd = ::open(table->MemoPath().c_str(), O_RDONLY | O_CLOEXEC);
                    }
                    BuildJob& mine = jobs[j % ring];
                    if (mine.namesToWrite > 0) {
                        WriteAt(out.Get(), mine.names.data(), mine.namesToWrite, mine.writeAt, temp);
                        mine.namesToWrite = 0;
                    }
                    MakeJob(mine, w, memoField, dbase4, blockSize);
                });
            }
            for (uint32_t j = jobCount > ring ? uint32_t(jobCount - ring) : 0; j < jobCount; ++j) take(j);
            for (BuildJob& job : jobs)
                if (job.namesToWrite > 0) WriteAt(out.Get(), job.names.data(), job.namesToWrite, job.writeAt, temp);
        }
        writer.Skip(namesLength);
        jobs.clear();
        workers.clear();
        if (!(StampOf(*table) == stamp))
            throw Failure(IndexFailure(target, "the catalogue changed while it was indexed; the index was not changed"));

        if (pending.size() > pendingUsed) turnBlock((pending.size() - pendingUsed) / kChunkWords);
        pending = {};
        const uint32_t chunkCount = uint32_t(chunks.size() / kChunkSize);
        const size_t rowWords = (size_t(chunkCount) + 63) / 64;
        if (blocks.size() != rowWords * kFinderPostingRows)
            throw Failure(IndexFailure(target, "the posting rows do not cover the chunks; the index was not changed"));

        while (writer.Position() % 8 != 0) writer.Add(std::string_view("\0", 1));
        const uint64_t recordsOffset = writer.Position();
        writer.Add(records);
        const uint64_t chunksOffset = writer.Position();
        writer.Add(chunks);
        const uint64_t linesOffset = writer.Position();
        writer.AddLarge(std::string_view(reinterpret_cast<const char*>(lines.data()), lines.size() * 4));
        // Eight rows at a time: their words of a block share a cache line.
        std::string rowHashes;
        std::vector<uint64_t> eight(8 * rowWords);
        static_assert(kFinderPostingRows % 8 == 0);
        for (uint32_t r0 = 0; r0 < kFinderPostingRows; r0 += 8) {
            for (size_t b = 0; b < rowWords; ++b) {
                const uint64_t* from = blocks.data() + b * kFinderPostingRows + r0;
                for (size_t i = 0; i < 8; ++i) eight[i * rowWords + b] = from[i];
            }
            for (uint32_t i = 0; i < 8; ++i) {
                const uint64_t* row = eight.data() + size_t(i) * rowWords;
                Put<uint64_t>(rowHashes, HashBytes(row, rowWords * 8, kRowSeed + r0 + i));
                writer.Add(std::string_view(reinterpret_cast<const char*>(row), rowWords * 8));
            }
        }
        blocks = {};
        writer.Add(rowHashes);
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
        hash = HashBytes(rowHashes.data(), rowHashes.size(), hash);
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
    index->m_postingsOffset = index->m_linesOffset + uint64_t(index->m_lines) * 4;
    index->m_rowWords = (size_t(index->m_chunks) + 63) / 64;
    const uint64_t rowHashesOffset = index->m_postingsOffset + uint64_t(kFinderPostingRows) * index->m_rowWords * 8;
    const uint64_t expectedSize = rowHashesOffset + uint64_t(kFinderPostingRows) * 8;
    if (index->m_namesOffset != kHeaderSize || index->m_recordsOffset < index->m_namesOffset + namesLength ||
        index->m_chunksOffset != index->m_recordsOffset + uint64_t(index->m_records) * kRecordSize ||
        index->m_linesOffset != index->m_chunksOffset + uint64_t(index->m_chunks) * kChunkSize ||
        expectedSize != index->m_size) {
        why = IndexFailure(path, "its length (" + std::to_string(index->m_size) + " bytes) is not what its header says");
        return nullptr;
    }
    // The tables are read whole; names, lines and posting rows as used.
    const auto readSection = [&](uint64_t offset, size_t length, std::string& into) {
        into.resize(length);
        return ::pread(fd.Get(), into.data(), length, off_t(offset)) == ssize_t(length);
    };
    if (!readSection(index->m_recordsOffset, size_t(index->m_records) * kRecordSize, index->m_recordTable) ||
        !readSection(index->m_chunksOffset, size_t(index->m_chunks) * kChunkSize, index->m_chunkTable) ||
        !readSection(rowHashesOffset, size_t(kFinderPostingRows) * 8, index->m_rowHashes)) {
        why = IndexFailure(path, std::string("cannot read: ") + std::strerror(errno));
        return nullptr;
    }
    uint64_t hash = HashBytes(h, 120, 3);
    hash = HashBytes(index->m_recordTable.data(), index->m_recordTable.size(), hash);
    hash = HashBytes(index->m_chunkTable.data(), index->m_chunkTable.size(), hash);
    hash = HashBytes(index->m_rowHashes.data(), index->m_rowHashes.size(), hash);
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

bool FinderIndex::ChunkRunNames(uint32_t first, uint32_t count, std::string& names,
                                const std::vector<uint64_t>* only) const {
    if (count == 0) {
        names.clear();
        return true;
    }
    const Chunk start = ChunkAt(first);
    const Chunk last = ChunkAt(first + count - 1);
    if (last.namesOffset + last.namesLength < start.namesOffset) return false;
    const size_t length = size_t(last.namesOffset + last.namesLength - start.namesOffset);
    names.resize(length);
    if (::pread(m_fd, names.data(), length, off_t(m_namesOffset + start.namesOffset)) != ssize_t(length)) return false;
    for (uint32_t c = first; c < first + count; ++c) {
        if (only && ((*only)[c / 64] >> (c % 64) & 1) == 0) continue;
        const Chunk chunk = ChunkAt(c);
        if (chunk.namesOffset < start.namesOffset || chunk.namesOffset - start.namesOffset + chunk.namesLength > length ||
            HashBytes(names.data() + (chunk.namesOffset - start.namesOffset), chunk.namesLength, 1) != chunk.namesHash)
            return false;
    }
    return true;
}

bool FinderIndex::ChunkLines(uint32_t chunk, std::vector<uint32_t>& lines) const {
    const Chunk c = ChunkAt(chunk);
    const uint32_t endLine = chunk + 1 < m_chunks ? ChunkAt(chunk + 1).firstLine : m_lines;
    lines.resize(endLine - c.firstLine);
    const size_t bytes = lines.size() * 4;
    return ::pread(m_fd, lines.data(), bytes, off_t(m_linesOffset + uint64_t(c.firstLine) * 4)) == ssize_t(bytes) &&
           HashBytes(lines.data(), bytes, 2) == c.linesHash;
}

bool FinderIndex::ReadRow(uint32_t row, std::vector<uint64_t>& words) const {
    words.resize(m_rowWords);
    const size_t bytes = m_rowWords * 8;
    return row < kFinderPostingRows &&
           ::pread(m_fd, words.data(), bytes, off_t(m_postingsOffset + uint64_t(row) * bytes)) == ssize_t(bytes) &&
           HashBytes(words.data(), bytes, kRowSeed + row) == Get<uint64_t>(reinterpret_cast<const unsigned char*>(
                                                                  m_rowHashes.data()) + size_t(row) * 8);
}

bool FinderIndex::CandidateChunks(const std::vector<uint32_t>& rows, std::vector<uint64_t>& chunks) const {
    chunks.assign(m_rowWords, ~uint64_t(0));
    if (m_chunks % 64 != 0) chunks.back() = (uint64_t(1) << (m_chunks % 64)) - 1;
    std::vector<uint64_t> row;
    for (uint32_t r : rows) {
        if (!ReadRow(r, row)) return false;
        for (size_t w = 0; w < m_rowWords; ++w) chunks[w] &= row[w];
    }
    return true;
}

std::vector<uint32_t> FinderTrigramBits(std::string_view folded) {
    std::vector<uint32_t> bits;
    for (size_t i = 0; i + 3 <= folded.size(); ++i) bits.push_back(FinderTrigramBit(folded.data() + i));
    std::sort(bits.begin(), bits.end());
    bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
    return bits;
}

std::vector<uint32_t> FinderPostingRowsOf(std::string_view folded) {
    std::vector<uint32_t> rows = FinderTrigramBits(folded);
    const size_t trigrams = rows.size();
    for (size_t i = 0; i + 4 <= folded.size(); ++i) rows.push_back(FinderQuadgramRow(folded.data() + i));
    std::sort(rows.begin() + std::ptrdiff_t(trigrams), rows.end());
    rows.erase(std::unique(rows.begin() + std::ptrdiff_t(trigrams), rows.end()), rows.end());
    return rows;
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
    std::vector<uint64_t> row;
    for (uint32_t r = 0; r < kFinderPostingRows; ++r)
        if (!ReadRow(r, row)) {
            why = r < kFinderFilterBits
                      ? "row " + std::to_string(r) + " of the trigram postings does not match its checksum"
                      : "row " + std::to_string(r - kFinderFilterBits) +
                            " of the four-byte postings does not match its checksum";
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
