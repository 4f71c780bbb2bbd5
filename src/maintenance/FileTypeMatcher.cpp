#include "maintenance/FileTypeMatcher.h"

#include <array>
#include <deque>

#include "shared/Cp1250.h"

namespace mavora {
namespace {

// Beyond this many type characters the table (1 KiB per state) is not worth
// building; such a list is searched type by type.
constexpr size_t kMaxAutomatonStates = 8192;

}  // namespace

FileTypeMatcher::FileTypeMatcher(const std::vector<std::string>& types) : m_seen(types.size(), UINT64_MAX) {
    size_t letters = 0;
    for (const std::string& type : types) {
        m_upperTypes.push_back(Cp1250UpperText(type));
        letters += type.size();
    }
    if (letters + 1 > kMaxAutomatonStates) return;
    m_automaton = true;

    // The trie of the upper-cased types; 0 is the root, kNone no edge yet.
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<std::array<uint32_t, 256>> edges(1);
    edges[0].fill(kNone);
    std::vector<std::vector<uint32_t>> ends(1);
    for (size_t t = 0; t < m_upperTypes.size(); ++t) {
        const std::string& type = m_upperTypes[t];
        if (type.empty()) continue;
        uint32_t state = 0;
        for (unsigned char c : type) {
            if (edges[state][c] == kNone) {
                edges[state][c] = uint32_t(edges.size());
                edges.emplace_back().fill(kNone);
                ends.emplace_back();
            }
            state = edges[state][c];
        }
        ends[state].push_back(uint32_t(t));
    }

    // Breadth first: every missing edge goes where the longest proper suffix
    // would go, and a state reports the types of its suffix state as well.
    const size_t states = edges.size();
    std::vector<uint32_t> fail(states, 0);
    std::deque<uint32_t> queue;
    for (int c = 0; c < 256; ++c) {
        uint32_t& next = edges[0][size_t(c)];
        if (next == kNone) {
            next = 0;
        } else {
            fail[next] = 0;
            queue.push_back(next);
        }
    }
    while (!queue.empty()) {
        const uint32_t state = queue.front();
        queue.pop_front();
        const std::vector<uint32_t>& inherited = ends[fail[state]];
        ends[state].insert(ends[state].end(), inherited.begin(), inherited.end());
        for (int c = 0; c < 256; ++c) {
            uint32_t& next = edges[state][size_t(c)];
            if (next == kNone) {
                next = edges[fail[state]][size_t(c)];
            } else {
                fail[next] = edges[fail[state]][size_t(c)];
                queue.push_back(next);
            }
        }
    }

    // The input byte is upper-cased by the table itself.
    m_next.resize(states * 256);
    m_outBegin.reserve(states + 1);
    for (size_t state = 0; state < states; ++state) {
        for (int c = 0; c < 256; ++c) m_next[state * 256 + size_t(c)] = edges[state][Cp1250Upper(uint8_t(c))];
        m_outBegin.push_back(uint32_t(m_out.size()));
        m_out.insert(m_out.end(), ends[state].begin(), ends[state].end());
    }
    m_outBegin.push_back(uint32_t(m_out.size()));
}

void FileTypeMatcher::CountIn(std::string_view name, std::vector<int64_t>& counts) {
    ++m_name;
    if (!m_automaton) {
        CountBySearch(name, counts);
        return;
    }
    const uint32_t* next = m_next.data();
    const uint32_t* outBegin = m_outBegin.data();
    uint32_t state = 0;
    for (unsigned char c : name) {
        state = next[size_t(state) * 256 + c];
        const uint32_t first = outBegin[state];
        const uint32_t last = outBegin[state + 1];
        for (uint32_t i = first; i < last; ++i) {
            const uint32_t type = m_out[i];
            if (m_seen[type] != m_name) {
                m_seen[type] = m_name;
                ++counts[type];
            }
        }
    }
}

void FileTypeMatcher::CountBySearch(std::string_view name, std::vector<int64_t>& counts) {
    m_upperName.assign(name);
    for (char& c : m_upperName) c = char(Cp1250Upper(uint8_t(c)));
    for (size_t t = 0; t < m_upperTypes.size(); ++t) {
        const std::string& type = m_upperTypes[t];
        if (!type.empty() && m_upperName.find(type) != std::string::npos) ++counts[t];
    }
}

}  // namespace mavora
