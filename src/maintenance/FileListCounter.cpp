#include "maintenance/FileListCounter.h"

#include <climits>

#include "catalogue/FileListLine.h"
#include "catalogue/MemoLines.h"
#include "maintenance/SizeToken.h"

namespace mavora {
namespace {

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

// The line that ends a record's count (fewer than four tokens): false, to
// stop the walk.
bool Failed(std::string_view line, RecordTally& tally) {
    tally.failedLine.assign(line);
    return false;
}

}  // namespace

void FileListCounter::Count(std::string_view memo, RecordTally& tally) {
    tally.files = 0;
    tally.bytes = 0;
    tally.counts.assign(m_matcher.TypeCount(), 0);
    tally.failed = false;
    tally.failedLine.clear();
    m_names.clear();
    // The files are the names kept for matching plus the lines whose names
    // were matched at once: no count to keep up for every line.
    int64_t matchedAtOnce = 0;
    int64_t bytes = 0;
    // Through a reader of the counter's own: with this one call of the walk
    // the compiler puts the walk into this function, where the running
    // figures stay in registers rather than being loaded and stored for
    // every line.
    const bool whole = m_reader.ForEach<true>(memo, [&](const MemoLine& line) {
        if (line.plain && line.text.size() <= 64) {
            // The same from the comma bits: drop the first two commas; the
            // size follows the third, or the fifth when there is one.
            uint64_t third = line.commaBits;
            third &= third - 1;
            third &= third - 1;
            if (third == 0) return Failed(line.text, tally);
            uint64_t fifth = third & (third - 1);
            fifth &= fifth - 1;
            const uint64_t from = fifth != 0 ? fifth : third;
            const uint64_t next = from & (from - 1);
            const size_t start = size_t(line.text.data() - memo.data());
            const size_t end = next != 0 ? size_t(__builtin_ctzll(next)) : line.text.size();
            bytes = SaturatingAdd(bytes, SizeTokenAt(memo, start + size_t(__builtin_ctzll(from)) + 1, start + end));
            // The name ends at the first comma (PlainName reads comma[]).
            const size_t nameEnd = size_t(__builtin_ctzll(line.commaBits));
            m_names.emplace_back(line.text.data() + line.nameStart, nameEnd - line.nameStart);
        } else if (line.plain) {
            // Its tokens lie between its commas: the size is token 6 (after
            // the fifth comma) of a line of six or more, else token 4.
            // (Picked by constant index, so that the compiler may keep the
            // line's fields in registers.)
            if (line.commas < 3) return Failed(line.text, tally);
            const bool six = line.commas >= 5;
            const size_t from = six ? line.comma[4] : line.comma[2];
            const size_t to = six ? (line.commas > 5 ? line.comma[5] : line.text.size())
                                  : (line.commas > 3 ? line.comma[3] : line.text.size());
            const size_t start = size_t(line.text.data() - memo.data());
            bytes = SaturatingAdd(bytes, SizeTokenAt(memo, start + from + 1, start + to));
            m_names.push_back(line.PlainName());
        } else {
            m_tokens = SplitCommaText(line.text);
            if (m_tokens.size() < 4) return Failed(line.text, tally);
            bytes = SaturatingAdd(bytes, SizeTokenValue(m_tokens[m_tokens.size() >= 6 ? 5 : 3]));
            // The name lies in m_tokens, which the next such line replaces.
            m_matcher.CountIn(FileNameOf(m_tokens[0]), tally.counts);
            ++matchedAtOnce;
        }
        return true;
    });
    tally.files = int64_t(m_names.size()) + matchedAtOnce;
    tally.bytes = bytes;
    // The lines before a failed one count.
    m_matcher.CountInEach(m_names, tally.counts);
    m_names.clear();
    tally.failed = !whole;
}

}  // namespace mavora
