/*
 * Finds every position at which a text equals a needle after per-byte folding. TestFor turns the
 * needle's first and last folded bytes into SIMD filters that may accept more bytes than truly
 * fold to them. FindAll keeps the windows that pass both filters, sixteen starts at a time, and
 * Matches confirms each candidate byte by byte. The filters therefore only have to never reject a
 * real match.
 */
#include "search/FoldedNeedle.h"

#include <emmintrin.h>

#include "search/Variations.h"

namespace mavora {

FoldedNeedle::FoldedNeedle(std::string_view needle) : m_folded(FoldText(needle)) {
    m_crossesLines = m_folded.find_first_of("\r\n") != std::string::npos;
    if (!m_folded.empty()) {
        m_first = TestFor(static_cast<unsigned char>(m_folded.front()));
        m_last = TestFor(static_cast<unsigned char>(m_folded.back()));
    }
}

FoldedNeedle::ByteTest FoldedNeedle::TestFor(unsigned char folded) {
    ByteTest test;
    unsigned char ascii[128];
    int asciiCount = 0;
    // Every byte value that folds to the target is checked. ASCII ones are collected for the
    // compare, and any byte from 0x80 up turns on the high test, which admits every byte whose top
    // bit is set.
    for (int b = 0; b < 256; ++b) {
        if (FoldByte(static_cast<unsigned char>(b)) != folded) continue;
        if (b >= 0x80)
            test.high = true;
        else
            ascii[asciiCount++] = static_cast<unsigned char>(b);
    }
    if (asciiCount == 0) {
        test.value = 0x80;  // no ASCII byte equals it; the high test decides
    } else if (asciiCount == 1) {
        test.value = ascii[0];
    } else {
        // A letter: its two cases differ in bit 0x20 alone.
        test.orMask = 0x20;
        // Example: if 'A' (0x41) and 'a' (0x61) fold to 'a', value is 0x61, and OR-ing a text byte
        // with 0x20 maps both of them onto it.
        test.value = static_cast<unsigned char>(ascii[0] | 0x20);
    }
    return test;
}

bool FoldedNeedle::Matches(const char* window) const {
    const size_t n = m_folded.size();
    for (size_t k = 0; k < n; ++k)
        if (FoldByte(static_cast<unsigned char>(window[k])) != static_cast<unsigned char>(m_folded[k])) return false;
    return true;
}

void FoldedNeedle::FindAll(std::string_view text, std::vector<size_t>& positions) const {
    const size_t n = m_folded.size();
    if (n == 0 || text.size() < n) return;
    // Example: 20 bytes of text and a 3-byte needle give 18 starts. The vector loop covers starts
    // 0 to 15 and the scalar loop covers 16 and 17. The second load begins at i + n - 1, so its
    // last byte is never past text.size() - 1.
    const size_t starts = text.size() - n + 1;
    const char* p = text.data();
    size_t i = 0;

    const __m128i or0 = _mm_set1_epi8(static_cast<char>(m_first.orMask));
    const __m128i value0 = _mm_set1_epi8(static_cast<char>(m_first.value));
    const __m128i or1 = _mm_set1_epi8(static_cast<char>(m_last.orMask));
    const __m128i value1 = _mm_set1_epi8(static_cast<char>(m_last.value));
    const int high0 = m_first.high ? 0xFFFF : 0;
    const int high1 = m_last.high ? 0xFFFF : 0;
    for (; i + 16 <= starts; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + n - 1));
        // Each mask bit j marks start i + j. A byte with its top bit set always passes when high
        // is on, and Matches sorts those candidates out.
        const int m0 = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(a, or0), value0)) | (_mm_movemask_epi8(a) & high0);
        int m = m0 & ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(b, or1), value1))) | (_mm_movemask_epi8(b) & high1));
        while (m != 0) {
            // ctz takes the lowest set bit and m &= m - 1 clears it, so candidates are confirmed
            // and appended in increasing order.
            const size_t at = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(m)));
            if (Matches(p + at)) positions.push_back(at);
            m &= m - 1;
        }
    }
    for (; i < starts; ++i)
        if (Matches(p + i)) positions.push_back(i);
}

}  // namespace mavora
