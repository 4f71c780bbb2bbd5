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
// The memo is first looked at whole, 32 or 16 bytes at a time, for four bit
// rows (one bit per byte): line breaks, commas, the bytes that make a line
// other than plain, and the name separators ("\" and ":"). A line of up to
// 64 bytes (nearly every line) is then described from one 64-bit window of
// each row, without visiting its bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mavora {

struct MemoLine {
    std::string_view text;  // without its line break
    // No blank, control character or double quote in text: its tokens are
    // the pieces between its commas (none when text is empty).
    bool plain = true;
    // For a plain line: the number of commas, the offsets of the first six,
    // and where the file name of the first token starts (after its last "\"
    // or ":"; 0 when it has none). A line that is not plain is not described
    // further (0 commas, name start 0): its reader splits it itself.
    int commas = 0;
    std::array<uint32_t, 6> comma{};
    uint32_t nameStart = 0;
    // Only in a walk that asks for comma bits (ForEach<true>), for a plain
    // line of up to 64 bytes: its commas as bits (bit i: a comma at offset i
    // of text), in place of commas and comma[], which that walk leaves
    // unfilled for such a line (so PlainToken and PlainName do not apply).
    // A reader that wants only a few tokens picks them from the bits without
    // the walk storing every offset.
    uint64_t commaBits = 0;

    int PlainTokenCount() const { return text.empty() ? 0 : commas + 1; }
    // Token i of a plain line (i < PlainTokenCount() and i <= 5).
    std::string_view PlainToken(int i) const {
        const size_t begin = i == 0 ? 0 : comma[size_t(i) - 1] + 1;
        const size_t end = i < commas ? comma[size_t(i)] : text.size();
        return std::string_view(text.data() + begin, end - begin);
    }
    // The file name of the first token of a plain line.
    std::string_view PlainName() const {
        const size_t end = commas > 0 ? comma[0] : text.size();
        return std::string_view(text.data() + nameStart, end - nameStart);
    }
};

// Keeps the bit rows of the memo being read, so that a caller that reads
// many memos allocates them once.
class MemoLineReader {
public:
    // Calls onLine(const MemoLine&) for each line of memo in order; onLine
    // returns false to stop the walk. Returns false when it was stopped.
    // onLine must not use this reader (ForEachMemoLine sees to that).
    // With CommaBits, plain lines of up to 64 bytes give commaBits instead
    // of commas and comma[] (see MemoLine).
    template <bool CommaBits = false, typename OnLine>
    bool ForEach(std::string_view memo, OnLine&& onLine);

private:
    // The rows of memo, two zero words after the last one.
    void Build(std::string_view memo);
    // Describes the line memo[start, end), longer than 64 bytes.
    void DescribeLong(size_t start, size_t end, MemoLine& line) const;
    // The 64 bits of row from pos on (pos inside the memo).
    static uint64_t Window(const uint64_t* row, size_t pos) {
        const size_t word = pos >> 6;
        const unsigned shift = unsigned(pos & 63);
        return (row[word] >> shift) | ((row[word + 1] << 1) << (63 - shift));
    }
    // The first set bit of row at or after from; SIZE_MAX when there is none.
    size_t Next(const uint64_t* row, size_t from) const;

    size_t m_words = 0;
    std::vector<uint64_t> m_breaks, m_commas, m_special, m_separators;
};

template <bool CommaBits, typename OnLine>
bool MemoLineReader::ForEach(std::string_view memo, OnLine&& onLine) {
    Build(memo);
    // The rows stay as they are while the lines are given (onLine does not
    // use this reader): held here, they are not fetched again after each
    // line, whatever onLine stores.
    const uint64_t* const breakRow = m_breaks.data();
    const uint64_t* const commaRow = m_commas.data();
    const uint64_t* const specialRow = m_special.data();
    const uint64_t* const separatorRow = m_separators.data();
    const size_t n = memo.size();
    MemoLine kept;
    size_t start = 0;
    while (start < n) {
        const uint64_t breaks = Window(breakRow, start);
        const size_t end = breaks != 0 ? start + size_t(__builtin_ctzll(breaks)) : std::min(Next(breakRow, start), n);
        const size_t length = end - start;
        // The comma-bit walk gives each line a MemoLine of its own that
        // nothing outside this function sees (a long line is described into
        // another one and copied), so that the compiler keeps its fields in
        // registers rather than storing and loading them again in onLine.
        // The comma-offset walk fills comma[] by index, which needs memory
        // anyway: it keeps one MemoLine for all lines.
        MemoLine fresh;
        MemoLine& line = CommaBits ? fresh : kept;
        line.text = std::string_view(memo.data() + start, length);
        if (length <= 64) {
            const uint64_t inLine = length == 64 ? ~uint64_t(0) : (uint64_t(1) << length) - 1;
            line.plain = (Window(specialRow, start) & inLine) == 0;
            if (!line.plain) {
                // Its tokens come from SplitCommaText: nothing more to describe.
                line.commas = 0;
                line.nameStart = 0;
            } else {
                uint64_t commas = Window(commaRow, start) & inLine;
                const size_t firstComma = commas != 0 ? size_t(__builtin_ctzll(commas)) : length;
                if constexpr (CommaBits) {
                    line.commaBits = commas;
                } else {
                    // Taken one by one (a line has few commas, and a popcount
                    // instruction cannot be taken for granted), unrolled for the
                    // six whose offsets are kept.
                    int count = 0;
                    const auto take = [&] {
                        line.comma[size_t(count++)] = uint32_t(__builtin_ctzll(commas));
                        commas &= commas - 1;
                        return commas != 0;
                    };
                    if (commas != 0 && take() && take() && take() && take() && take() && take())
                        for (; commas != 0; commas &= commas - 1) ++count;
                    line.commas = count;
                }
                // The path ends at the first comma; its name after the last separator before it.
                const uint64_t inPath = firstComma >= 64 ? ~uint64_t(0) : (uint64_t(1) << firstComma) - 1;
                const uint64_t separators = Window(separatorRow, start) & inPath;
                line.nameStart = separators != 0 ? uint32_t(64 - __builtin_clzll(separators)) : 0;
            }
        } else if constexpr (CommaBits) {
            MemoLine described;
            described.text = line.text;
            DescribeLong(start, end, described);
            line = described;
        } else {
            DescribeLong(start, end, line);
        }
        if (!onLine(static_cast<const MemoLine&>(line))) return false;
        if (end >= n) break;
        start = end + 1;
        if (memo[end] == '\r' && start < n && memo[start] == '\n') ++start;
    }
    return true;
}

// The lines of memo through a reader of this thread's own.
template <bool CommaBits = false, typename OnLine>
bool ForEachMemoLine(std::string_view memo, OnLine&& onLine) {
    thread_local MemoLineReader reader;
    thread_local bool busy = false;
    if (busy) {
        // Called again from inside onLine: the rows in use must stay.
        MemoLineReader own;
        return own.ForEach<CommaBits>(memo, onLine);
    }
    busy = true;
    struct Release {
        bool& busy;
        ~Release() { busy = false; }
    } release{busy};
    return reader.ForEach<CommaBits>(memo, onLine);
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
