/*
 * Builds the four bit rows that MemoLineReader::ForEach reads lines from, and describes lines
 * longer than 64 bytes from those rows. Build classifies the memo in 64-byte blocks. It uses AVX2
 * over all whole blocks when the processor supports it, and otherwise SSE2 or a byte loop per
 * block. It pads a final partial block and zeroes two words past the last one. Next, Any, Count
 * and Last scan bit ranges across words. DescribeLong combines them to fill a MemoLine the same
 * way ForEach fills one for a short line.
 */
#include "catalogue/MemoLines.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
// Set only for GCC-compatible x86-64 builds, where target attributes and __builtin_cpu_supports
// exist; whether the AVX2 path runs is still decided at run time by HasAvx2.
#define MAVORA_MEMO_LINES_AVX2 1
#endif

namespace mavora {
namespace {

#if defined(MAVORA_MEMO_LINES_AVX2)
bool HasAvx2() {
    // A static local, so the processor is queried once per process; the language makes its
    // initialisation thread-safe.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The four rows of words whole 64-byte blocks of p, 32 bytes at a time (the
// same rows as Block gives).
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
            // Two 32-byte loads fill one 64-bit word of each row: the first half gives bits 0..31,
            // the second bits 32..63 through the shift of 32 * half.
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + word * 64 + 32 * size_t(half)));
            const __m256i lineBreak = _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf));
            const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(v, blank), v);  // bytes up to the blank
            // Special bytes are every byte up to 0x20 except CR and LF, plus the double quote; the
            // unsigned minimum keeps bytes from 0x80 up out of this set, as the scalar rule in
            // Block does.
            const __m256i odd = _mm256_or_si256(_mm256_andnot_si256(lineBreak, low), _mm256_cmpeq_epi8(v, quote));
            const __m256i separator = _mm256_or_si256(_mm256_cmpeq_epi8(v, backslash), _mm256_cmpeq_epi8(v, colon));
            const int shift = 32 * half;
            // movemask takes the top bit of each compare lane, one bit per byte with bit i for
            // byte i; the cast through uint32_t stops a negative mask from sign-extending into the
            // upper 32 bits before the shift.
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

// One 64-bit word of each row for a single 64-byte block, bit i standing for byte i of the block.
struct BlockRows {
    uint64_t breaks = 0;      // CR and LF
    uint64_t commas = 0;
    uint64_t special = 0;     // blanks, other control characters, double quotes
    uint64_t separators = 0;  // "\" and ":"
};

// The rows of b[0..64) (SSE2 where the processor has it).
BlockRows Block(const unsigned char* b) {
    BlockRows rows;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    // Four 16-byte loads per block, each giving 16 mask bits at offset 16 * part.
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * part));
        const __m128i lineBreak =
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, blank), v);  // bytes up to the blank
        const __m128i odd = _mm_or_si128(_mm_andnot_si128(lineBreak, low), _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
        const __m128i separator =
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8(':')));
        const int shift = 16 * part;
        rows.breaks |= uint64_t(uint32_t(_mm_movemask_epi8(lineBreak))) << shift;
        rows.commas |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))))) << shift;
        rows.special |= uint64_t(uint32_t(_mm_movemask_epi8(odd))) << shift;
        rows.separators |= uint64_t(uint32_t(_mm_movemask_epi8(separator))) << shift;
    }
#else
    // Byte-by-byte form of the same four classifications, for builds without SSE2.
    for (int i = 0; i < 64; ++i) {
        const unsigned char c = b[i];
        const bool lineBreak = c == '\r' || c == '\n';
        rows.breaks |= uint64_t(lineBreak) << i;
        rows.commas |= uint64_t(c == ',') << i;
        rows.special |= uint64_t((c <= ' ' && !lineBreak) || c == '"') << i;
        rows.separators |= uint64_t(c == '\\' || c == ':') << i;
    }
#endif
    return rows;
}

// Whether row has a bit in [from, to); from < to.
bool Any(const uint64_t* row, size_t from, size_t to) {
    // The first word is masked from bit from & 63 up and the last word up to bit (to - 1) & 63;
    // e.g. from 70, to 130 uses words 1 and 2, drops bits 0..5 of word 1 and keeps bits 0..1 of
    // word 2.
    const size_t first = from >> 6;
    const size_t last = (to - 1) >> 6;
    const uint64_t low = ~uint64_t(0) << (from & 63);
    // Shifting by 63 minus the last bit's index stays within 0..63, so a range that ends on a word
    // boundary keeps the whole last word without a 64-bit shift.
    const uint64_t high = ~uint64_t(0) >> (63 - ((to - 1) & 63));
    if (first == last) return (row[first] & low & high) != 0;
    if ((row[first] & low) != 0) return true;
    for (size_t word = first + 1; word < last; ++word)
        if (row[word] != 0) return true;
    return (row[last] & high) != 0;
}

// The number of bits of row in [from, to); from < to.
int Count(const uint64_t* row, size_t from, size_t to) {
    const size_t first = from >> 6;
    const size_t last = (to - 1) >> 6;
    const uint64_t low = ~uint64_t(0) << (from & 63);
    const uint64_t high = ~uint64_t(0) >> (63 - ((to - 1) & 63));
    // Same word masks as Any, counting the bits instead of testing for one.
    if (first == last) return __builtin_popcountll(row[first] & low & high);
    int count = __builtin_popcountll(row[first] & low) + __builtin_popcountll(row[last] & high);
    for (size_t word = first + 1; word < last; ++word) count += __builtin_popcountll(row[word]);
    return count;
}

// The last set bit of row in [from, to); SIZE_MAX when there is none.
size_t Last(const uint64_t* row, size_t from, size_t to) {
    // An empty range gives SIZE_MAX at once; otherwise words are scanned downward from the one
    // holding to - 1, and the lower bound is masked in only on reaching the first word.
    if (from >= to) return SIZE_MAX;
    const size_t first = from >> 6;
    size_t word = (to - 1) >> 6;
    uint64_t bits = row[word] & (~uint64_t(0) >> (63 - ((to - 1) & 63)));
    for (;;) {
        if (word == first) bits &= ~uint64_t(0) << (from & 63);
        // clz counts the leading zeros of a nonzero word, so 63 minus it is the index of the
        // highest set bit.
        if (bits != 0) return word * 64 + 63 - size_t(__builtin_clzll(bits));
        if (word == first) return SIZE_MAX;
        bits = row[--word];
    }
}

}  // namespace

// The search stops at m_words, so the zero padding words are never consulted; a from at or past
// the end gives SIZE_MAX.
size_t MemoLineReader::Next(const uint64_t* row, size_t from) const {
    size_t word = from >> 6;
    if (word >= m_words) return SIZE_MAX;
    uint64_t bits = row[word] & (~uint64_t(0) << (from & 63));
    while (bits == 0) {
        if (++word >= m_words) return SIZE_MAX;
        bits = row[word];
    }
    return word * 64 + size_t(__builtin_ctzll(bits));
}

// Rows only grow, so a reader that reads many memos reuses their storage; the two extra words are
// the zero padding that Window reads.
void MemoLineReader::Build(std::string_view memo) {
    const size_t n = memo.size();
    m_words = (n + 63) / 64;
    for (std::vector<uint64_t>* row : {&m_breaks, &m_commas, &m_special, &m_separators})
        if (row->size() < m_words + 2) row->resize(m_words + 2);
    const auto* p = reinterpret_cast<const unsigned char*>(memo.data());
    const auto put = [&](const BlockRows& rows, size_t word) {
        m_breaks[word] = rows.breaks;
        m_commas[word] = rows.commas;
        m_special[word] = rows.special;
        m_separators[word] = rows.separators;
    };
    size_t word = 0;
#if defined(MAVORA_MEMO_LINES_AVX2)
    if (HasAvx2()) {
        // The AVX2 pass covers every whole block, and word then points past them.
        word = n / 64;
        Avx2Words(p, word, m_breaks.data(), m_commas.data(), m_special.data(), m_separators.data());
    }
#endif
    // Without AVX2, each whole block goes through Block here; after the AVX2 pass this loop makes
    // no iterations.
    for (; (word + 1) * 64 <= n; ++word) put(Block(p + word * 64), word);
    if (word * 64 < n) {
        // The last part block: its bytes past the end are 'x', which is none of the kinds.
        unsigned char last[64];
        std::memset(last, 'x', sizeof last);
        // Only the bytes inside the memo are copied; e.g. n = 100 copies bytes 64..99 and leaves
        // 36 padding bytes.
        std::memcpy(last, p + word * 64, n - word * 64);
        put(Block(last), word);
        ++word;
    }
    // word now equals m_words, so Window, which reads the word after the one holding pos, sees
    // zeros past the memo rather than bits left from a longer memo read earlier.
    for (std::vector<uint64_t>* row : {&m_breaks, &m_commas, &m_special, &m_separators})
        (*row)[word] = (*row)[word + 1] = 0;
}

// Mirrors the short-line branch of ForEach with range queries in place of a 64-bit window: Any
// decides plainness, Count gives the number of commas, repeated Next locates them, and Last finds
// the name start.
void MemoLineReader::DescribeLong(size_t start, size_t end, MemoLine& line) const {
    line.plain = !Any(m_special.data(), start, end);
    if (!line.plain) {
        line.commas = 0;
        line.nameStart = 0;
        return;
    }
    line.commas = Count(m_commas.data(), start, end);
    size_t firstComma = end;
    size_t from = start;
    // Only as many offsets as comma[] holds are stored, and the commas past them are counted but
    // not located; Next cannot return SIZE_MAX here, because Count found at least i + 1 commas in
    // the range.
    for (size_t i = 0; i < line.comma.size() && i < size_t(line.commas); ++i) {
        const size_t comma = Next(m_commas.data(), from);
        if (i == 0) firstComma = comma;
        line.comma[i] = uint32_t(comma - start);
        from = comma + 1;
    }
    // With no comma, firstComma stays at end and the whole line is the path; when no separator
    // precedes it, nameStart is 0. E.g. for "\Music\a.mp3,..." the last backslash is at offset 6,
    // so nameStart is 7.
    const size_t separator = Last(m_separators.data(), start, firstComma);
    line.nameStart = separator == SIZE_MAX ? 0 : uint32_t(separator + 1 - start);
}

}  // namespace mavora
