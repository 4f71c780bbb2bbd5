#include "catalogue/MemoLines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define MAVORA_MEMO_LINES_AVX2 1
#endif

namespace mavora::memo_scan {

namespace {

bool IsMark(unsigned char c) { return c <= ' ' || c == '"' || c == ','; }
bool IsSeparator(unsigned char c) { return c == '\\' || c == ':'; }

#if defined(MAVORA_MEMO_LINES_AVX2)
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The marks of p[0..64), 32 bytes at a time.
__attribute__((target("avx2"))) BlockMarks Avx2Block(const unsigned char* p) {
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i colon = _mm256_set1_epi8(':');
    BlockMarks found;
    for (int half = 0; half < 2; ++half) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
        const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(v, blank), v);  // bytes up to the blank
        const __m256i marks =
            _mm256_or_si256(low, _mm256_or_si256(_mm256_cmpeq_epi8(v, quote), _mm256_cmpeq_epi8(v, comma)));
        const __m256i separators = _mm256_or_si256(_mm256_cmpeq_epi8(v, backslash), _mm256_cmpeq_epi8(v, colon));
        found.marks |= uint64_t(uint32_t(_mm256_movemask_epi8(marks))) << (32 * half);
        found.separators |= uint64_t(uint32_t(_mm256_movemask_epi8(separators))) << (32 * half);
    }
    return found;
}
#endif

// The marks of p[0..64) (SSE2 where the processor has it).
BlockMarks Block(const unsigned char* p) {
    BlockMarks found;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i colon = _mm_set1_epi8(':');
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, blank), v);  // bytes up to the blank
        const __m128i marks = _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, comma)));
        const __m128i separators = _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, colon));
        found.marks |= uint64_t(uint32_t(_mm_movemask_epi8(marks))) << (16 * part);
        found.separators |= uint64_t(uint32_t(_mm_movemask_epi8(separators))) << (16 * part);
    }
#else
    for (int i = 0; i < 64; ++i) {
        found.marks |= uint64_t(IsMark(p[i])) << i;
        found.separators |= uint64_t(IsSeparator(p[i])) << i;
    }
#endif
    return found;
}

}  // namespace

// Out of line: a caller's small constant memo must not make the compiler
// reason about loads that the length check keeps it from reaching.
BlockMarks MarksAt(const unsigned char* memo, size_t size, size_t block) {
    if (block + 64 <= size) {
#if defined(MAVORA_MEMO_LINES_AVX2)
        if (HasAvx2()) return Avx2Block(memo + block);
#endif
        return Block(memo + block);
    }
    BlockMarks found;
    for (size_t i = block; i < size; ++i) {
        found.marks |= uint64_t(IsMark(memo[i])) << (i - block);
        found.separators |= uint64_t(IsSeparator(memo[i])) << (i - block);
    }
    return found;
}

}  // namespace mavora::memo_scan
