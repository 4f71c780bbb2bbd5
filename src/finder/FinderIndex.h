#pragma once
// main.idx: the file finder's index beside the catalogue. It is derived,
// never the truth: it holds the folded name of every file-list line
// (FoldAll, one per line, in catalogue order) and where each line lies in
// main.dbt, so that a query scans a few hundred megabytes of short names
// instead of the whole memo file and reads only the lines it finds.
//
// Whoever changes the catalogue (this program, an older version, another
// dBASE program) need not know about it: the index carries a stamp of the
// catalogue state it was built from (size, modification time and inode of
// main.dbf and main.dbt, and the header's record count). A scan, import,
// edit, delete, pack, renumbering, update or upgrade changes at least one of
// them: a new memo is appended (main.dbt grows), a record is appended (the
// count), a pack or repair switches to new files (inodes), an in-place
// record write changes main.dbf's time. Such an index is stale and is not
// used. What the index takes from main.dbf (which record holds which memo)
// is checked against the live record for every line it reports, and every
// reported line is read from main.dbt and tested by the full rule: the
// index only says where to look.
//
// Layout (little-endian; offsets in bytes from the start of the file):
//
//   0    8   magic "MVRFIND1"
//   8    4   format version (4)
//   12   4   header size (128)
//   16   8   main.dbf size           the stamp (16..67): the catalogue
//   24   8   main.dbf mtime, ns      state the index was built from,
//   32   8   main.dbf inode          taken before the build read anything
//   40   8   main.dbt size           and found unchanged after it
//   48   8   main.dbt mtime, ns
//   56   8   main.dbt inode
//   64   4   record count (header)
//   68   4   memo block size
//   72   4   lines
//   76   4   chunks
//   80   8   names section: offset   (bytes: each folded name and "\n")
//   88   8   names section: length
//   96   8   records section offset  (record count x 24 bytes)
//   104  8   chunks section offset   (chunks x 32 bytes)
//   112  8   lines section offset    (lines x 4 bytes)
//   120  8   hash of bytes 0..119, the records and the chunks sections and
//            the postings' hashes
//
//   record:   u32 first memo block, u32 first line, u32 memo length,
//             u32 flags (1: the memo's text lies at the offset below),
//             u64 offset of the memo's text in main.dbt
//   chunk:    u64 offset of its first name in the names section, u32 its
//             first line, u32 its names' length, u64 hash of its names,
//             u64 hash of its lines' entries
//   line:     u32 offset of the line within its memo's text
//   postings: 8192 rows, each of ceil(chunks / 64) u64 words: bit c of a
//             row (word c / 64, bit c % 64) is set when a folded name of
//             chunk c gives that row. Rows 0..4095 are the trigram bits
//             (FinderTrigramBit of three consecutive bytes), rows
//             4096..8191 the four-byte bits (FinderQuadgramRow of four
//             consecutive bytes); a text whose rows are not all set for a
//             chunk cannot be in the chunk. Then 8192 u64: the hash of each
//             row.
//
// Chunks are small (about 8 kB of names, some five hundred lines) so that
// the postings prune: a catalogue repeats the same words and numbers on
// every disc, and a big chunk holds nearly every trigram of them, where one
// of a few hundred consecutive names holds only the few it has. Where every
// trigram of a text is common (a number that every disc has, followed by a
// common letter) its four-byte windows still are not: "_209" and "209."
// lie in one or two chunks of a disc. A query reads only the rows of its
// text's windows (a few kilobytes each) and the names of the chunks all of
// them allow, consecutive ones in one go.
//
// The sections follow each other in this order: header, names (padded to 8
// bytes), records, chunks, lines, postings, postings' hashes.
//
// The file is written beside (main.idx.tmp-PID) and renamed over main.idx,
// so a kill at any moment leaves the old index, the new one, or none, never
// a part of one. A chunk's hashes and a row's hash are checked before it is
// used; the rest at open.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mavora::dbase {
class DbfTable;
}

namespace mavora::finder {

inline constexpr const char* kIndexFileName = "main.idx";
inline constexpr uint32_t kFinderFilterBits = 4096;
inline constexpr int kFinderFilterShift = 20;  // 32 - log2(kFinderFilterBits)

// Trigram rows first, then as many four-byte rows.
inline constexpr uint32_t kFinderPostingRows = 2 * kFinderFilterBits;
inline constexpr uint32_t kFinderQuadgramFactor = 0x85EBCA6Bu;

// The trigram bit (posting row) of the three folded bytes at p.
inline uint32_t FinderTrigramBit(const char* p) {
    const uint32_t t = uint32_t(static_cast<unsigned char>(p[0])) | uint32_t(static_cast<unsigned char>(p[1])) << 8 |
                       uint32_t(static_cast<unsigned char>(p[2])) << 16;
    return (t * 0x9E3779B1u) >> kFinderFilterShift;
}
// The posting row of the four folded bytes at p (kFinderFilterBits and up).
inline uint32_t FinderQuadgramRow(const char* p) {
    const uint32_t t = uint32_t(static_cast<unsigned char>(p[0])) | uint32_t(static_cast<unsigned char>(p[1])) << 8 |
                       uint32_t(static_cast<unsigned char>(p[2])) << 16 |
                       uint32_t(static_cast<unsigned char>(p[3])) << 24;
    return kFinderFilterBits + ((t * kFinderQuadgramFactor) >> kFinderFilterShift);
}
// The distinct filter bits of every three consecutive bytes of a folded text.
std::vector<uint32_t> FinderTrigramBits(std::string_view folded);
// The distinct posting rows a chunk must have set to hold a folded text:
// its trigram bits and the rows of its four-byte windows.
std::vector<uint32_t> FinderPostingRowsOf(std::string_view folded);

struct CatalogueStamp {
    uint64_t dbfSize = 0, dbfTime = 0, dbfInode = 0;
    uint64_t dbtSize = 0, dbtTime = 0, dbtInode = 0;
    uint32_t records = 0;
    friend bool operator==(const CatalogueStamp&, const CatalogueStamp&) = default;
};

// The stamp of an open table as its files are now.
CatalogueStamp StampOf(dbase::DbfTable& table);

// Called during a build with records done and all; false stops the build.
using BuildProgress = std::function<bool(uint32_t done, uint32_t all)>;

// Builds main.idx for the catalogue in dir. Throws Failure when the
// catalogue cannot be read, the folder cannot be written, the catalogue
// changed while it was read (nothing is installed then) or the build was
// stopped; an index already there stays as it was in each case. threads:
// threads besides the calling one that read and fold the memos (-1: one per
// further core the process may run on, at most three, whatever the load);
// the file is the same for any.
void BuildFinderIndex(const std::filesystem::path& dir, const BuildProgress& progress = {}, int threads = -1);

enum class IndexState { Current, Missing, Stale, Damaged };

// Opens main.idx of dir against the open table. Current only when the
// header, the stamp and the tables check out; chunks are checked as used.
class FinderIndex {
public:
    static std::unique_ptr<FinderIndex> Open(const std::filesystem::path& dir, dbase::DbfTable& table,
                                             IndexState& state, std::string& why);
    ~FinderIndex();
    FinderIndex(const FinderIndex&) = delete;
    FinderIndex& operator=(const FinderIndex&) = delete;

    struct Record {
        uint32_t memoBlock, firstLine, memoLength, flags;
        uint64_t textOffset;
    };
    struct Chunk {
        uint64_t namesOffset;
        uint32_t firstLine, namesLength;
        uint64_t namesHash, linesHash;
    };

    uint32_t RecordCount() const { return m_records; }
    uint32_t LineCount() const { return m_lines; }
    uint32_t ChunkCount() const { return m_chunks; }
    Record RecordAt(uint32_t i) const;
    Chunk ChunkAt(uint32_t i) const;
    // The offset of a line in its memo, read alone (UINT32_MAX when it cannot be read).
    uint32_t LineOffset(uint32_t line) const;
    // The names of a chunk, and its lines' offsets; false when they cannot
    // be read or do not match their hash.
    bool ChunkNames(uint32_t chunk, std::string& names) const;
    // The names of count consecutive chunks from first, read at once; false
    // when they cannot be read or one does not match its hash. With only,
    // the chunks whose bit is not set there (as CandidateChunks gives) are
    // read but not checked: they are not to be used.
    bool ChunkRunNames(uint32_t first, uint32_t count, std::string& names,
                       const std::vector<uint64_t>* only = nullptr) const;
    bool ChunkLines(uint32_t chunk, std::vector<uint32_t>& lines) const;
    // The chunks that may hold a name with all these posting rows, one bit
    // per chunk (word c / 64, bit c % 64); every chunk for no rows. False
    // when a row cannot be read or does not match its hash.
    bool CandidateChunks(const std::vector<uint32_t>& rows, std::vector<uint64_t>& chunks) const;
    // The record that holds a line.
    uint32_t RecordOfLine(uint32_t line) const;
    // Every chunk and posting row checked (for `check`); the first damaged
    // one in why.
    bool CheckAllChunks(std::string& why) const;

private:
    FinderIndex() = default;
    // A posting row read and checked; false when it cannot be.
    bool ReadRow(uint32_t row, std::vector<uint64_t>& words) const;

    // Names, lines and posting rows are read as used with pread: no mapping
    // whose pages would count to the process's memory or fault one by one.
    int m_fd = -1;
    size_t m_size = 0;
    std::string m_recordTable, m_chunkTable, m_rowHashes;
    uint32_t m_records = 0, m_lines = 0, m_chunks = 0;
    uint64_t m_namesOffset = 0, m_recordsOffset = 0, m_chunksOffset = 0, m_linesOffset = 0, m_postingsOffset = 0;
    size_t m_rowWords = 0;  // u64 words of a posting row
};

// The state of dir's index and one line saying why it is not current
// (every chunk is checked); for `check`.
IndexState CheckFinderIndex(const std::filesystem::path& dir, std::string& why);

// For `check`: a note on an index that is there but damaged or stale
// (which the next query rebuilds); empty when it is current or missing. A
// derived file is never a fault of the catalogue.
std::string FinderIndexNote(const std::filesystem::path& dir);
// For `repair`: builds the index anew when one is there and not current.
// Returns what it did, empty when nothing; a failure is said, not thrown.
std::string RenewFinderIndex(const std::filesystem::path& dir);

// 64-bit hash of bytes, seeded.
uint64_t HashBytes(const void* data, size_t size, uint64_t seed);

}  // namespace mavora::finder
