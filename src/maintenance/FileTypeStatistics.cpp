#include "maintenance/FileTypeStatistics.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "lending/ReplaceFile.h"
#include "maintenance/FileTypeMatcher.h"
#include "maintenance/MemoLineScan.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mavora {
namespace {

constexpr const char* kSection = "Statistics";
constexpr int64_t kMegabyte = 1048576;

// The file-name part of a path: after its last "\" or ":".
std::string_view FileNameOf(std::string_view path) {
    const size_t separator = path.find_last_of("\\:");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// A decimal number (an optional sign and digits, nothing else) that fits T;
// 0 for any other text.
template <typename T>
T NumberOrZero(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

[[noreturn]] void FailLine(std::string_view disc, std::string_view line) {
    throw Failure("SUBORY of disc " + std::string(disc) + ": the file-list line \"" + Cp1250ToUtf8(line) +
                  "\" has fewer than four fields");
}

// A size token of up to 18 digits is read here; anything else (a sign, a
// letter, a longer number) by SizeTokenValue.
int64_t SizeOf(std::string_view token) {
    if (token.empty() || token.size() > 18) return SizeTokenValue(token);
    int64_t value = 0;
    for (char c : token) {
        const unsigned digit = unsigned(c) - '0';
        if (digit > 9) return SizeTokenValue(token);
        value = value * 10 + int64_t(digit);
    }
    return value;
}

// Eight decimal digits, the first in the lowest byte, each byte 0..9.
uint64_t EightDigits(uint64_t digits) {
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFF;
    return (digits * 10000 + (digits >> 32)) & 0xFFFFFFFF;
}

uint64_t LoadLittle64(const char* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
}

// The size token memo[begin, end): a token of 1 to 16 digits that does not
// start within the memo's first 16 bytes is read eight digits at a time,
// without a branch per digit; any other by SizeOf.
int64_t SizeAt(std::string_view memo, size_t begin, size_t end) {
    const size_t length = end - begin;
    if (length - 1 >= 16 || end < 16) return SizeOf(memo.substr(begin, length));
    constexpr uint64_t kZeros = 0x3030303030303030;
    constexpr uint64_t kHighBits = 0x8080808080808080;
    const size_t lowLength = length < 8 ? length : 8;
    const size_t highLength = length - lowLength;
    // The digits are the top bytes of the last sixteen bytes before end.
    const uint64_t lowMask = ~uint64_t(0) << (8 * (8 - lowLength));
    const uint64_t highMask = (~uint64_t(0) << ((8 * (8 - highLength)) & 63)) & (uint64_t(0) - (highLength != 0));
    const uint64_t low = (LoadLittle64(memo.data() + end - 8) ^ kZeros) & lowMask;
    const uint64_t high = (LoadLittle64(memo.data() + end - 16) ^ kZeros) & highMask;
    // A byte above 9 (not a digit) gets its high bit from the addition or
    // had it already.
    if ((((low + 0x7676767676767676) | low | (high + 0x7676767676767676) | high) & kHighBits) != 0)
        return SizeOf(memo.substr(begin, length));
    return int64_t(EightDigits(high) * 100000000 + EightDigits(low));
}

// What one record's file list adds to the figures. When a line has fewer
// than four tokens the record's count ends there: files and counts keep the
// lines before it, failedLine is that line.
struct RecordTally {
    int64_t files = 0;
    int64_t bytes = 0;
    std::vector<int64_t> counts;
    bool failed = false;
    std::string failedLine;
};

// Bit rows over a memo, one bit per byte: the line breaks, the commas, the
// bytes that make a line other than plain (blanks, other control characters,
// double quotes: SplitCommaText reads such a line) and the name separators
// ("\" and ":"). Two zero words follow the last one.
class MemoBits {
public:
    void Build(std::string_view memo);

    const uint64_t* breaks() const { return m_breaks.data(); }
    const uint64_t* commas() const { return m_commas.data(); }
    const uint64_t* special() const { return m_special.data(); }
    const uint64_t* separators() const { return m_separators.data(); }

    // The first set bit of row at or after from; SIZE_MAX when there is none.
    size_t Next(const uint64_t* row, size_t from) const {
        size_t word = from >> 6;
        if (word >= m_words) return SIZE_MAX;
        uint64_t bits = row[word] & (~uint64_t(0) << (from & 63));
        while (bits == 0) {
            if (++word >= m_words) return SIZE_MAX;
            bits = row[word];
        }
        return word * 64 + size_t(__builtin_ctzll(bits));
    }
    // The 64 bits of row from pos on (pos inside the memo).
    static uint64_t Window(const uint64_t* row, size_t pos) {
        const size_t word = pos >> 6;
        const unsigned shift = unsigned(pos & 63);
        return (row[word] >> shift) | ((row[word + 1] << 1) << (63 - shift));
    }
    // Whether row has a bit in [from, to); from < to.
    static bool Any(const uint64_t* row, size_t from, size_t to) {
        const size_t first = from >> 6;
        const size_t last = (to - 1) >> 6;
        const uint64_t low = ~uint64_t(0) << (from & 63);
        const uint64_t high = ~uint64_t(0) >> (63 - ((to - 1) & 63));
        if (first == last) return (row[first] & low & high) != 0;
        if ((row[first] & low) != 0) return true;
        for (size_t word = first + 1; word < last; ++word)
            if (row[word] != 0) return true;
        return (row[last] & high) != 0;
    }
    // The last set bit of row in [from, to); SIZE_MAX when there is none.
    static size_t Last(const uint64_t* row, size_t from, size_t to) {
        if (from >= to) return SIZE_MAX;
        const size_t first = from >> 6;
        size_t word = (to - 1) >> 6;
        uint64_t bits = row[word] & (~uint64_t(0) >> (63 - ((to - 1) & 63)));
        for (;;) {
            if (word == first) bits &= ~uint64_t(0) << (from & 63);
            if (bits != 0) return word * 64 + 63 - size_t(__builtin_clzll(bits));
            if (word == first) return SIZE_MAX;
            bits = row[--word];
        }
    }

private:
    size_t m_words = 0;
    std::vector<uint64_t> m_breaks, m_commas, m_special, m_separators;
};

#if defined(__GNUC__) && defined(__x86_64__)
#define MAVORA_MEMO_BITS_AVX2 1

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The four rows of words whole 64-byte blocks of p, 32 bytes at a time (the
// same rows as the 16-byte way of Build).
__attribute__((target("avx2"))) void Avx2Words(const unsigned char* p, size_t words, uint64_t* breaks,
                                                uint64_t* commas, uint64_t* special, uint64_t* separators) {
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i colon = _mm256_set1_epi8(':');
    for (size_t word = 0; word < words; ++word) {
        uint64_t rows[4] = {};
        for (int half = 0; half < 2; ++half) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + word * 64 + 32 * size_t(half)));
            const __m256i lineBreak = _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf));
            const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(v, blank), v);
            const __m256i odd = _mm256_or_si256(_mm256_andnot_si256(lineBreak, low), _mm256_cmpeq_epi8(v, quote));
            const __m256i separator = _mm256_or_si256(_mm256_cmpeq_epi8(v, backslash), _mm256_cmpeq_epi8(v, colon));
            const int shift = 32 * half;
            rows[0] |= uint64_t(uint32_t(_mm256_movemask_epi8(lineBreak))) << shift;
            rows[1] |= uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, comma)))) << shift;
            rows[2] |= uint64_t(uint32_t(_mm256_movemask_epi8(odd))) << shift;
            rows[3] |= uint64_t(uint32_t(_mm256_movemask_epi8(separator))) << shift;
        }
        breaks[word] = rows[0];
        commas[word] = rows[1];
        special[word] = rows[2];
        separators[word] = rows[3];
    }
}
#endif

void MemoBits::Build(std::string_view memo) {
    const size_t n = memo.size();
    m_words = (n + 63) / 64;
    for (std::vector<uint64_t>* row : {&m_breaks, &m_commas, &m_special, &m_separators})
        if (row->size() < m_words + 2) row->resize(m_words + 2);
    const auto* p = reinterpret_cast<const unsigned char*>(memo.data());
    const auto block = [&](const unsigned char* b, size_t word) {
        uint64_t breaks = 0, commas = 0, special = 0, separators = 0;
#if defined(__SSE2__)
        const __m128i blank = _mm_set1_epi8(' ');
        for (int part = 0; part < 4; ++part) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * part));
            const __m128i lineBreak = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
            const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, blank), v);  // bytes up to the blank
            const __m128i odd = _mm_or_si128(_mm_andnot_si128(lineBreak, low), _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
            const __m128i separator = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(':')));
            const int shift = 16 * part;
            breaks |= uint64_t(uint32_t(_mm_movemask_epi8(lineBreak))) << shift;
            commas |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))))) << shift;
            special |= uint64_t(uint32_t(_mm_movemask_epi8(odd))) << shift;
            separators |= uint64_t(uint32_t(_mm_movemask_epi8(separator))) << shift;
        }
#else
        for (int i = 0; i < 64; ++i) {
            const unsigned char c = b[i];
            const bool lineBreak = c == '\r' || c == '\n';
            breaks |= uint64_t(lineBreak) << i;
            commas |= uint64_t(c == ',') << i;
            special |= uint64_t((c <= ' ' && !lineBreak) || c == '"') << i;
            separators |= uint64_t(c == '\\' || c == ':') << i;
        }
#endif
        m_breaks[word] = breaks;
        m_commas[word] = commas;
        m_special[word] = special;
        m_separators[word] = separators;
    };
    size_t word = 0;
#if defined(MAVORA_MEMO_BITS_AVX2)
    if (HasAvx2()) {
        word = n / 64;
        Avx2Words(p, word, m_breaks.data(), m_commas.data(), m_special.data(), m_separators.data());
    }
#endif
    for (; (word + 1) * 64 <= n; ++word) block(p + word * 64, word);
    if (word * 64 < n) {
        // The last part block: its bytes past the end are 'x', which is none of the kinds.
        unsigned char last[64];
        std::memset(last, 'x', sizeof last);
        std::memcpy(last, p + word * 64, n - word * 64);
        block(last, word);
        ++word;
    }
    for (std::vector<uint64_t>* row : {&m_breaks, &m_commas, &m_special, &m_separators})
        (*row)[word] = (*row)[word + 1] = 0;
}

// Counts one record's file list: one pass over the memo for its bit rows,
// then line by line. The names of the plain lines are matched together once
// the lines are read (also when a line ends the count: the lines before it
// count); a name that SplitCommaText gave is matched at once.
class RecordCounter {
public:
    explicit RecordCounter(const std::vector<std::string>& types) : m_matcher(types) {}

    void Count(std::string_view memo, RecordTally& tally) {
        tally.files = 0;
        tally.bytes = 0;
        tally.counts.assign(m_matcher.TypeCount(), 0);
        tally.failed = false;
        tally.failedLine.clear();
        m_names.clear();
        m_bits.Build(memo);
        const size_t n = memo.size();
        size_t start = 0;
        int64_t files = 0;
        int64_t bytes = 0;
        const auto finish = [&] {
            tally.files = files;
            tally.bytes = bytes;
        };
        while (start < n) {
            // A line of up to 64 bytes, without blanks, controls and quotes
            // (nearly every line) is read from one window of each bit row.
            const uint64_t breaks = MemoBits::Window(m_bits.breaks(), start);
            size_t end = breaks != 0 ? start + size_t(__builtin_ctzll(breaks)) : SIZE_MAX;
            bool counted = false;
            if (end != SIZE_MAX && end < n && end > start) {
                const size_t length = end - start;
                const uint64_t inLine = (~uint64_t(0)) >> (64 - length);
                if ((MemoBits::Window(m_bits.special(), start) & inLine) == 0) {
                    if (!CountShortLine(memo, start, length, inLine, bytes)) {
                        finish();
                        return Failed(memo, start, end, tally);
                    }
                    ++files;
                    counted = true;
                }
            }
            if (!counted) {
                if (end == SIZE_MAX || end >= n) end = std::min(m_bits.Next(m_bits.breaks(), start), n);
                if (!CountLine(memo, start, end, bytes, tally.counts)) {
                    finish();
                    return Failed(memo, start, end, tally);
                }
                ++files;
            }
            if (end >= n) break;
            start = end + 1;
            if (memo[end] == '\r' && start < n && memo[start] == '\n') ++start;
        }
        finish();
        Flush(tally.counts);
    }

private:
    void Failed(std::string_view memo, size_t start, size_t end, RecordTally& tally) {
        Flush(tally.counts);
        tally.failed = true;
        tally.failedLine.assign(memo.substr(start, end - start));
    }
    void Match(std::string_view name) { m_names.push_back(name); }
    void Flush(std::vector<int64_t>& counts) {
        m_matcher.CountInEach(m_names, counts);
        m_names.clear();
    }

    // A plain line memo[start, start + length) of 1 to 64 bytes, inLine its
    // bits; false when it has fewer than four tokens.
    bool CountShortLine(std::string_view memo, size_t start, size_t length, uint64_t inLine, int64_t& bytes) {
        uint64_t commas = MemoBits::Window(m_bits.commas(), start) & inLine;
        if (commas == 0) return false;
        const size_t c1 = size_t(__builtin_ctzll(commas));
        commas &= commas - 1;
        if (commas == 0) return false;
        commas &= commas - 1;
        if (commas == 0) return false;
        size_t sizeBegin = size_t(__builtin_ctzll(commas)) + 1;
        size_t sizeEnd = length;
        commas &= commas - 1;
        if (commas != 0) {
            sizeEnd = size_t(__builtin_ctzll(commas));
            commas &= commas - 1;
            if (commas != 0) {
                sizeBegin = size_t(__builtin_ctzll(commas)) + 1;
                commas &= commas - 1;
                sizeEnd = commas != 0 ? size_t(__builtin_ctzll(commas)) : length;
            }
        }
        const uint64_t separators =
            MemoBits::Window(m_bits.separators(), start) & ((uint64_t(1) << c1) - 1);  // c1 < 64
        const size_t nameStart = separators != 0 ? size_t(64 - __builtin_clzll(separators)) : 0;
        bytes = SaturatingAdd(bytes, SizeAt(memo, start + sizeBegin, start + sizeEnd));
        Match(memo.substr(start + nameStart, c1 - nameStart));
        return true;
    }

    // The line memo[start, end); false when it has fewer than four tokens.
    bool CountLine(std::string_view memo, size_t start, size_t end, int64_t& bytes, std::vector<int64_t>& counts) {
        std::string_view name;
        std::string_view size;
        if (start == end) return false;
        const bool split = MemoBits::Any(m_bits.special(), start, end);
        if (split) {
            m_tokens = SplitCommaText(memo.substr(start, end - start));
            if (m_tokens.size() < 4) return false;
            size = m_tokens[m_tokens.size() >= 6 ? 5 : 3];
            name = FileNameOf(m_tokens[0]);
        } else {
            // A plain line: its tokens lie between its commas.
            const uint64_t* commas = m_bits.commas();
            const size_t c1 = m_bits.Next(commas, start);
            if (c1 >= end) return false;
            const size_t c2 = m_bits.Next(commas, c1 + 1);
            if (c2 >= end) return false;
            const size_t c3 = m_bits.Next(commas, c2 + 1);
            if (c3 >= end) return false;
            const size_t c4 = m_bits.Next(commas, c3 + 1);
            size_t sizeBegin = c3 + 1;
            size_t sizeEnd = end;
            if (c4 < end) {
                sizeEnd = c4;
                const size_t c5 = m_bits.Next(commas, c4 + 1);
                if (c5 < end) {
                    sizeBegin = c5 + 1;
                    sizeEnd = std::min(m_bits.Next(commas, c5 + 1), end);
                }
            }
            size = memo.substr(sizeBegin, sizeEnd - sizeBegin);
            const size_t separator = MemoBits::Last(m_bits.separators(), start, c1);
            const size_t nameStart = separator == SIZE_MAX ? start : separator + 1;
            name = memo.substr(nameStart, c1 - nameStart);
        }
        bytes = SaturatingAdd(bytes, SizeOf(size));
        if (split) {
            // The name lies in m_tokens, which the next such line replaces.
            m_matcher.CountIn(name, counts);
        } else {
            Match(name);  // it lies in the memo
        }
        return true;
    }

    FileTypeMatcher m_matcher;
    std::vector<std::string_view> m_names;  // of plain lines, still to match
    MemoBits m_bits;
    std::vector<std::string> m_tokens;
};

}  // namespace

std::string PadRight(std::string_view text, size_t n) {
    std::string out(text);
    if (out.size() < n) out.resize(n, ' ');
    return out;
}

int64_t SizeTokenValue(std::string_view token) { return NumberOrZero<int64_t>(token); }

FileTypeList::FileTypeList() : m_rows(1) {}

std::vector<std::string> FileTypeList::Types() const {
    std::vector<std::string> types;
    types.reserve(m_rows.size());
    for (const FileTypeRow& row : m_rows) types.push_back(row.type);
    return types;
}

void FileTypeList::Put(std::string type) {
    if (m_rows.size() == 1 && m_rows[0].type.empty())
        m_rows[0].type = std::move(type);
    else
        m_rows.push_back({std::move(type), {}});
}

void FileTypeList::Add(std::string type) {
    if (!type.empty()) Put(std::move(type));
}

bool FileTypeList::Edit(size_t row, std::string type) {
    if (row >= m_rows.size() || m_rows[row].type.empty() || type.empty()) return false;
    m_rows[row].type = std::move(type);
    return true;
}

void FileTypeList::RemoveLast() {
    if (m_rows.size() >= 2)
        m_rows.pop_back();
    else
        m_rows[0].type.clear();
}

void FileTypeList::ClearCounts() {
    for (FileTypeRow& row : m_rows) row.count.clear();
}

void FileTypeList::SetCounts(const std::vector<int64_t>& counts) {
    for (size_t i = 0; i < m_rows.size() && i < counts.size(); ++i)
        m_rows[i].count = counts[i] > 0 ? std::to_string(counts[i]) : std::string();
}

namespace {

// Records read for a counting thread, about a megabyte of file lists at a
// time (a hand-over per record would cost more than small memos take to
// count). Only plain bytes cross threads: the result set is not thread-safe.
struct CountJob {
    struct Record {
        std::string memo;
        std::string disc;  // PORADIE, for the message of a failed line
        RecordTally tally;
    };
    std::vector<Record> records;  // the first used are this job's; the rest are kept for their buffers
    size_t used = 0;
    std::exception_ptr read;      // reading the record after them failed: raised in its turn
    size_t counted = 0;           // records counted (all of them unless counting failed)
    std::exception_ptr counting;  // counting record `counted` failed
    bool done = false;
};

constexpr size_t kJobBytes = 1 << 20;
constexpr size_t kJobRecords = 16;

// Threads that count the jobs given to them, each with its own matcher; a
// job is taken by the first free thread.
class CountThreads {
public:
    // Starts up to threads threads; Size() tells how many the system gave.
    CountThreads(const std::vector<std::string>& types, int threads) {
        try {
            for (int i = 0; i < threads; ++i) m_threads.emplace_back([this, &types] { Run(types); });
        } catch (const std::system_error&) {
            // Fewer threads (or none: the caller counts itself).
        }
    }
    ~CountThreads() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads) thread.join();
    }
    size_t Size() const { return m_threads.size(); }
    CountThreads(const CountThreads&) = delete;
    CountThreads& operator=(const CountThreads&) = delete;

    void Give(CountJob& job) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            job.done = false;
            m_waiting.push_back(&job);
        }
        m_wake.notify_one();
    }
    void Await(const CountJob& job) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return job.done; });
    }

private:
    void Run(const std::vector<std::string>& types) {
        std::unique_ptr<RecordCounter> counter;
        std::exception_ptr unusable;
        try {
            counter = std::make_unique<RecordCounter>(types);
        } catch (...) {
            unusable = std::current_exception();
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_quit || !m_waiting.empty(); });
            if (m_quit) return;
            CountJob& job = *m_waiting.front();
            m_waiting.pop_front();
            lock.unlock();
            job.counting = unusable;
            job.counted = 0;
            if (counter) {
                try {
                    for (; job.counted < job.used; ++job.counted)
                        counter->Count(job.records[job.counted].memo, job.records[job.counted].tally);
                } catch (...) {
                    job.counting = std::current_exception();
                }
            }
            lock.lock();
            job.done = true;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<CountJob*> m_waiting;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

// One counting thread per core that other programs leave free (the load
// average of the last minute tells), up to 4; none on a single core or on a
// machine that is busy already: there, more threads would only take turns
// on the same cores and cost the hand-over. The reading thread mostly waits
// for the others.
int CountingThreads(int asked, int records) {
    if (asked >= 0) return asked;
    if (records < 2) return 0;
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2) return 0;
    double load = 0;
    const double idle = ::getloadavg(&load, 1) == 1 ? double(cores) - load : double(cores);
    return idle < 1 ? 0 : int(std::min(idle, 4.0));
}

}  // namespace

FileTypeCountResult CountFileTypes(ResultSet& query, const std::vector<std::string>& types, Progress& progress,
                                   const std::function<void(const FileTypeCounts&)>& afterRecord, int threads) {
    FileTypeCountResult result;
    FileTypeCounts& figures = result.figures;
    figures.counts.assign(types.size(), 0);

    query.DisableControls();
    try {
        if (query.IsOpen()) query.First();
    } catch (const std::exception&) {
        // A failed move leaves the walk to fail below, with the closing part.
    }
    const bool progressOpen = progress.BeginProgress(query.RecordCount(), true, false);
    // One record's tally into the figures, in record order; false when the
    // user asked to stop after it.
    const auto add = [&](const RecordTally& tally, const std::function<std::string()>& disc) {
        figures.files += tally.files;
        for (size_t i = 0; i < figures.counts.size(); ++i) figures.counts[i] += tally.counts[i];
        if (tally.failed) FailLine(disc(), tally.failedLine);
        figures.totalMB += tally.bytes / kMegabyte;
        figures.filesOfRecords = figures.files;
        ++result.walk.records;
        if (afterRecord) afterRecord(figures);
        progress.StepProgress(1, 0);
        return !progress.StopRequested();
    };
    if (!progressOpen) {
        result.walk.outcome = WalkOutcome::NoProgress;
    } else {
        try {
            const int counting = CountingThreads(threads, query.RecordCount());
            std::vector<CountJob> jobs(size_t(counting) * 2);
            std::optional<CountThreads> pool;
            if (counting > 0) {
                pool.emplace(types, counting);
                if (pool->Size() == 0) pool.reset();
            }
            if (!pool) {
                RecordCounter counter(types);
                RecordTally tally;
                std::string memo;
                for (query.First(); !query.Eof(); query.Next()) {
                    query.GetMemoText(kSUBORY, memo);
                    counter.Count(memo, tally);
                    if (!add(tally, [&] { return query.GetText(kPORADIE); })) {
                        result.walk.outcome = WalkOutcome::Stopped;
                        break;
                    }
                }
            } else {
                // This thread reads the next records while the others count;
                // the tallies are added here, in record order. A failure to
                // read a record counts as its own, in its turn.
                size_t read = 0;
                size_t added = 0;
                bool first = true;
                bool readAll = false;
                bool stopped = false;
                while (!stopped) {
                    while (!readAll && read - added < jobs.size()) {
                        CountJob& job = jobs[read % jobs.size()];
                        job.used = 0;
                        job.read = nullptr;
                        for (size_t bytes = 0; job.used < kJobRecords && bytes < kJobBytes;) {
                            try {
                                if (first)
                                    query.First();
                                else
                                    query.Next();
                                first = false;
                                if (query.Eof()) {
                                    readAll = true;
                                    break;
                                }
                                if (job.records.size() == job.used) job.records.emplace_back();
                                CountJob::Record& record = job.records[job.used];
                                query.GetMemoText(kSUBORY, record.memo);
                                record.disc = query.GetText(kPORADIE);
                                bytes += record.memo.size();
                            } catch (...) {
                                job.read = std::current_exception();
                                readAll = true;
                                break;
                            }
                            ++job.used;
                        }
                        if (job.used == 0 && !job.read) break;
                        ++read;
                        pool->Give(job);
                    }
                    if (added == read) break;
                    CountJob& job = jobs[added % jobs.size()];
                    ++added;
                    pool->Await(job);
                    for (size_t i = 0; i < job.counted && !stopped; ++i) {
                        const CountJob::Record& record = job.records[i];
                        stopped = !add(record.tally, [&] { return record.disc; });
                    }
                    if (stopped) {
                        result.walk.outcome = WalkOutcome::Stopped;
                        break;
                    }
                    if (job.counting) std::rethrow_exception(job.counting);
                    if (job.read) std::rethrow_exception(job.read);
                }
            }
        } catch (const std::exception& failure) {
            result.walk.outcome = WalkOutcome::Failed;
            result.walk.failure = failure.what();
        }
    }

    query.EnableControls();
    try {
        if (query.IsOpen()) query.First();
    } catch (const std::exception& failure) {
        if (result.walk.outcome == WalkOutcome::Done || result.walk.outcome == WalkOutcome::Stopped) {
            result.walk.outcome = WalkOutcome::Failed;
            result.walk.failure = failure.what();
        }
    }
    if (progressOpen) progress.EndProgress();
    return result;
}

std::vector<std::string> StatisticsFileLines(int64_t totalMB, const std::vector<FileTypeRow>& rows,
                                             std::string_view filesText) {
    std::vector<std::string> lines;
    lines.push_back(Utf8ToCp1250("Štatistika, Mavora"));
    lines.push_back(Utf8ToCp1250("Celkovo počet MB zaznamenaných v databáze: ") + std::to_string(totalMB));
    lines.push_back(std::string(36, '-'));
    lines.emplace_back();
    lines.push_back(Utf8ToCp1250("Typ:                   Súborov:"));
    lines.push_back(std::string(31, '-'));
    for (const FileTypeRow& row : rows) lines.push_back(PadRight(row.type, 22) + " " + PadRight(row.count, 15));
    lines.emplace_back();
    lines.push_back(Utf8ToCp1250("Súborov celkom: ") + std::string(filesText));
    return lines;
}

void WriteStatisticsFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    ReplaceFileContents(path, text);
}

StatisticsSettings LoadStatisticsSettings(const IniFile& settings, std::string_view today) {
    StatisticsSettings loaded;
    loaded.lastDate = settings.ReadString(kSection, "LastDate", today);
    loaded.lastMB = settings.ReadInteger(kSection, "LastMB", 0);
    loaded.files = settings.ReadInteger(kSection, "Files", 0);
    loaded.types = settings.ReadCountedList(kSection, 1, ".exe");
    return loaded;
}

void SaveStatisticsSettings(IniFile& settings, std::string_view today, const std::vector<std::string>& types,
                            int64_t files, std::string_view mbText) {
    settings.WriteString(kSection, "LastDate", today);
    settings.WriteInteger(kSection, "Items", int(types.size()));
    settings.WriteInteger(kSection, "Files", int(std::min<int64_t>(files, INT_MAX)));
    settings.WriteInteger(kSection, "LastMB", NumberOrZero<int>(mbText));
    // The types in one write of the whole list (Items keeps its place and
    // value): one write per entry would read and replace the file each time.
    settings.WriteCountedList(kSection, 1, types);
}

}  // namespace mavora
