#pragma once
// The one reader of file-list memos (SUBORY): every walk over the lines of a
// file list (the search, the export, the statistics, SplitMemoLines) goes
// through ForEachMemoLine, and a line around a found offset through
// MemoLineFinder, so that all of them agree on where a line ends.
//
// Lines end at CR LF, a lone CR or a lone LF; a memo that ends with a line
// break gives no extra empty line, an empty line in between is a line (an
// empty text). Every other byte, 0x1A and TAB included, belongs to its line.
//
// A large catalogue holds ten million lines, so the walk does not copy: for
// each line it tells whether SplitCommaText would split it simply at its
// commas. A line without blanks, control characters and double quotes (every
// line the scanner writes) gives exactly the texts between its commas as
// tokens; other lines go to SplitCommaText itself.
//
// The memo is looked at 64 bytes at a time: one mask of the bytes that matter
// (commas, line breaks, blanks, controls, quotes) and one of the name
// separators ("\" and ":"), so that only those bytes are visited one by one.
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
    // For a plain line: the number of commas, the offsets of the first six,
    // and where the file name of the first token starts (after its last "\"
    // or ":"; 0 when it has none).
    int commas = 0;
    std::array<uint32_t, 6> comma{};
    uint32_t nameStart = 0;

    int PlainTokenCount() const { return text.empty() ? 0 : commas + 1; }
    // Token i of a plain line (i < PlainTokenCount() and i <= 5).
    std::string_view PlainToken(int i) const {
        const size_t begin = i == 0 ? 0 : comma[size_t(i) - 1] + 1;
        const size_t end = i < commas ? comma[size_t(i)] : text.size();
        return text.substr(begin, end - begin);
    }
    // The file name of the first token of a plain line.
    std::string_view PlainName() const {
        const size_t end = commas > 0 ? comma[0] : text.size();
        return text.substr(nameStart, end - nameStart);
    }
};

namespace memo_scan {

struct BlockMarks {
    uint64_t marks = 0;       // commas, line breaks, blanks, controls, quotes
    uint64_t separators = 0;  // "\" and ":"
};

// The marks of memo[block, block + 64); bytes past the end are ordinary.
// Out of line: see MemoLines.cpp.
BlockMarks MarksAt(const unsigned char* memo, size_t size, size_t block);

}  // namespace memo_scan

// Calls onLine(const MemoLine&) for each line in order; onLine returns false
// to stop the walk. Returns false when it was stopped.
template <typename OnLine>
bool ForEachMemoLine(std::string_view memo, OnLine&& onLine) {
    const auto* p = reinterpret_cast<const unsigned char*>(memo.data());
    const size_t n = memo.size();
    size_t start = 0;
    size_t lineFeedOfCrLf = SIZE_MAX;  // where the LF of the last CR LF would be
    size_t lastSeparator = SIZE_MAX;   // the last name separator of the blocks before
    MemoLine line;
    // The first comma ends the path: its name starts after the last separator
    // before it, when that lies in this line.
    const auto endPath = [&](size_t block, uint64_t separators, size_t comma) {
        const size_t bits = comma - block;  // 64 for a path that ends with the memo's last block
        const uint64_t before = separators & (bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1);
        const size_t last = before != 0 ? block + 63 - size_t(__builtin_clzll(before)) : lastSeparator;
        line.nameStart = last != SIZE_MAX && last >= start ? uint32_t(last + 1 - start) : 0;
    };
    for (size_t block = 0; block < n; block += 64) {
        const memo_scan::BlockMarks found = memo_scan::MarksAt(p, n, block);
        for (uint64_t marks = found.marks; marks != 0; marks &= marks - 1) {
            const size_t i = block + size_t(__builtin_ctzll(marks));
            const unsigned char c = p[i];
            if (c == ',') {
                if (line.commas == 0) endPath(block, found.separators, i);
                if (line.commas < 6) line.comma[size_t(line.commas)] = uint32_t(i - start);
                ++line.commas;
            } else if (c == '\r' || c == '\n') {
                if (c == '\n' && i == lineFeedOfCrLf) {
                    start = i + 1;
                    continue;
                }
                if (line.commas == 0) endPath(block, found.separators, i);
                line.text = memo.substr(start, i - start);
                start = i + 1;
                if (c == '\r') lineFeedOfCrLf = i + 1;
                if (!onLine(static_cast<const MemoLine&>(line))) return false;
                line.plain = true;
                line.commas = 0;
            } else {
                line.plain = false;
            }
        }
        if (found.separators != 0) lastSeparator = block + 63 - size_t(__builtin_clzll(found.separators));
    }
    if (start < n) {
        if (line.commas == 0) {
            const size_t block = (n - 1) & ~size_t(63);
            endPath(block, memo_scan::MarksAt(p, n, block).separators, n);
        }
        line.text = memo.substr(start);
        return onLine(static_cast<const MemoLine&>(line));
    }
    return true;
}

// The bounds of the line that holds a given offset, for a search that finds
// its texts in the whole memo and then needs their lines. The offsets asked
// for one memo mostly grow, so the last line found is kept.
class MemoLineFinder {
public:
    struct Span {
        size_t start;  // the line is memo[start, end), without its line break
        size_t end;
    };
    explicit MemoLineFinder(std::string_view memo) : m_memo(memo) {}
    // offset < memo.size() and not on a line break.
    Span At(size_t offset) {
        if (offset >= m_last.start && offset < m_last.end) return m_last;
        size_t start = offset;
        while (start > 0 && m_memo[start - 1] != '\r' && m_memo[start - 1] != '\n') --start;
        size_t end = offset;
        while (end < m_memo.size() && m_memo[end] != '\r' && m_memo[end] != '\n') ++end;
        m_last = {start, end};
        return m_last;
    }

private:
    std::string_view m_memo;
    Span m_last{1, 0};
};

}  // namespace mavora
