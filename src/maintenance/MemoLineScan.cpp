#include "maintenance/MemoLineScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mavora::memo_scan {

namespace {

// A bit for each byte of p[0..64) that is not ordinary (SSE2 where the
// processor has it).
uint64_t BlockMask(const unsigned char* p) {
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i comma = _mm_set1_epi8(',');
    uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, blank), v);  // bytes up to the blank
        const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, comma));
        mask |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_or_si128(low, marks)))) << (16 * part);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= uint64_t(kClasses.of[p[i]] != kOrdinary) << i;
    return mask;
#endif
}

}  // namespace

// Out of line: a caller's small constant memo must not make the compiler
// reason about loads that the length check keeps it from reaching.
void Marks::Load(size_t block) {
    m_block = block;
    if (block + 64 <= m_n) {
        m_mask = BlockMask(m_p + block);
    } else {
        m_mask = 0;
        for (size_t i = block; i < m_n; ++i) m_mask |= uint64_t(kClasses.of[m_p[i]] != kOrdinary) << (i - block);
    }
}

}  // namespace mavora::memo_scan
