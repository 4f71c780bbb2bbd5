#pragma once
// The reports read every line of every file-list memo; a large catalogue
// holds ten million of them. This walks a memo's lines in one pass without
// copying and tells, for each line, whether SplitCommaText would split it
// simply at its commas: a line without blanks, control characters and double
// quotes (every line the scanner writes) gives exactly the texts between its
// commas as tokens. Other lines go to SplitCommaText itself.
//
// Lines end at CR LF, a lone CR or a lone LF, and a memo that ends with a line
// break gives no extra empty line: the lines of SplitMemoLines.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mavora {

struct MemoLine {
    std::string_view text;  // without its line break
    // No blank, control character or double quote in text: its tokens are
    // the pieces between its commas (none when text is empty).
    bool plain = true;
    // For a plain line: the number of commas and the offsets of the first six.
    int commas = 0;
    std::array<uint32_t, 6> comma{};

    int PlainTokenCount() const { return text.empty() ? 0 : commas + 1; }
    // Token i of a plain line (i < PlainTokenCount() and i <= 5).
    std::string_view PlainToken(int i) const {
        const size_t begin = i == 0 ? 0 : comma[size_t(i) - 1] + 1;
        const size_t end = i < commas ? comma[size_t(i)] : text.size();
        return text.substr(begin, end - begin);
    }
    // The file name of the first token of a plain line: after its last "\"
    // or ":".
    std::string_view PlainName() const {
        const size_t end = commas > 0 ? comma[0] : text.size();
        size_t begin = end;
        while (begin > 0 && text[begin - 1] != '\\' && text[begin - 1] != ':') --begin;
        return text.substr(begin, end - begin);
    }
};

namespace memo_scan {

enum : uint8_t { kOrdinary = 0, kComma, kLineBreak, kSpecial };

struct ClassTable {
    std::array<uint8_t, 256> of{};
    constexpr ClassTable() {
        for (int c = 0; c <= ' '; ++c) of[size_t(c)] = kSpecial;
        of['"'] = kSpecial;
        of['\r'] = kLineBreak;
        of['\n'] = kLineBreak;
        of[','] = kComma;
    }
};

inline constexpr ClassTable kClasses{};

// Finds the bytes that are not ordinary, 64 bytes at a time.
class Marks {
public:
    Marks(const unsigned char* p, size_t n) : m_p(p), m_n(n) { Load(0); }

    // The position of the first byte at or after i that is not ordinary, or
    // n. Positions only grow from call to call.
    size_t Next(size_t i) {
        while (true) {
            if (i >= m_block + 64) Load(i & ~size_t(63));
            const uint64_t mask = i > m_block ? m_mask & (~uint64_t(0) << (i - m_block)) : m_mask;
            if (mask != 0) return m_block + size_t(__builtin_ctzll(mask));
            if (m_block + 64 >= m_n) return m_n;
            i = m_block + 64;
        }
    }

private:
    // Out of line (see MemoLineScan.cpp).
    void Load(size_t block);

    const unsigned char* m_p;
    size_t m_n;
    size_t m_block = 0;
    uint64_t m_mask = 0;
};

}  // namespace memo_scan

// Calls onLine(const MemoLine&) for each line in order; onLine returns false
// to stop the walk. Returns false when it was stopped.
template <typename OnLine>
bool ForEachMemoLine(std::string_view memo, OnLine&& onLine) {
    using namespace memo_scan;
    const auto* p = reinterpret_cast<const unsigned char*>(memo.data());
    const size_t n = memo.size();
    Marks marks(p, n);
    size_t start = 0;
    MemoLine line;
    line.plain = true;
    size_t i = 0;
    while (start < n) {
        i = marks.Next(i);
        const uint8_t kind = i < n ? kClasses.of[p[i]] : uint8_t(kLineBreak);
        if (kind == kComma) {
            if (line.commas < 6) line.comma[size_t(line.commas)] = uint32_t(i - start);
            ++line.commas;
        } else if (kind == kSpecial) {
            line.plain = false;
        } else {
            line.text = memo.substr(start, i - start);
            if (i < n) i += (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
            start = i;
            if (!onLine(static_cast<const MemoLine&>(line))) return false;
            line.plain = true;
            line.commas = 0;
            continue;
        }
        ++i;
    }
    return true;
}

}  // namespace mavora
