
/*
 * Keeps report lines in one text buffer plus each line's start offset; Clear must empty both
 * together, because Line slices the buffer between consecutive offsets.
 */
#include "search/SearchRequest.h"

namespace mavora {

void SearchReport::Clear() {
    m_text.clear();
    m_starts.clear();
}

void SearchReport::Add(std::string_view line) {
    m_starts.push_back(m_text.size());
    m_text.append(line);
    m_text += '\n';
}

std::string_view SearchReport::Line(size_t index) const {
    const size_t start = m_starts.at(index);
    const size_t end = index + 1 < m_starts.size() ? m_starts[index + 1] : m_text.size();
    return std::string_view(m_text).substr(start, end - start - 1);
}

std::vector<std::string> SearchReport::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(LineCount());
    for (size_t i = 0; i < LineCount(); ++i) lines.emplace_back(Line(i));
    return lines;
}

}  // namespace mavora
