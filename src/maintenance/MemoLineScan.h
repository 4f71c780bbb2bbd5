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
    // For a plain line: the number of commas, the offsets of the first six,
    // and where the file name of the first token starts (after its last "\"
    // or ":", 0 when it has none).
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
};

namespace memo_scan {

enum : uint8_t { kOrdinary = 0, kComma, kNameSeparator, kLineBreak, kSpecial };

struct ClassTable {
    std::array<uint8_t, 256> of{};
    constexpr ClassTable() {
        for (int c = 0; c <= ' '; ++c) of[size_t(c)] = kSpecial;
        of['"'] = kSpecial;
        of['\r'] = kLineBreak;
        of['\n'] = kLineBreak;
        of[','] = kComma;
        of['\\'] = kNameSeparator;
        of[':'] = kNameSeparator;
    }
};

inline constexpr ClassTable kClasses{};

}  // namespace memo_scan

// Calls onLine(const MemoLine&) for each line in order; onLine returns false
// to stop the walk. Returns false when it was stopped.
template <typename OnLine>
bool ForEachMemoLine(std::string_view memo, OnLine&& onLine) {
    using namespace memo_scan;
    const auto* p = reinterpret_cast<const unsigned char*>(memo.data());
    const size_t n = memo.size();
    size_t i = 0;
    MemoLine line;
    while (i < n) {
        const size_t start = i;
        line.plain = true;
        line.commas = 0;
        line.nameStart = 0;
        for (; i < n; ++i) {
            const uint8_t kind = kClasses.of[p[i]];
            if (kind == kOrdinary) continue;
            if (kind == kComma) {
                if (line.commas < 6) line.comma[size_t(line.commas)] = uint32_t(i - start);
                ++line.commas;
            } else if (kind == kNameSeparator) {
                if (line.commas == 0) line.nameStart = uint32_t(i - start + 1);
            } else if (kind == kLineBreak) {
                break;
            } else {
                line.plain = false;
            }
        }
        line.text = memo.substr(start, i - start);
        if (i < n) i += (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
        if (!onLine(static_cast<const MemoLine&>(line))) return false;
    }
    return true;
}

}  // namespace mavora
