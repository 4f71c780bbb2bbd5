#include "maintenance/FileTypeMatcher.h"

#include <algorithm>
#include <array>
#include <deque>

#include "shared/Cp1250.h"

namespace mavora {
namespace {

// Beyond this many type characters the table (1 KiB per state) is not worth
// building; such a list is searched type by type.
constexpr size_t kMaxAutomatonStates = 8192;
constexpr uint16_t kReports = 0x8000;
constexpr uint16_t kStateBits = 0x7FFF;

}  // namespace

FileTypeMatcher::FileTypeMatcher(const std::vector<std::string>& types) : m_seen(types.size(), UINT64_MAX) {
    size_t letters = 0;
    for (const std::string& type : types) {
        m_upperTypes.push_back(Cp1250UpperText(type));
        letters += type.size();
    }
    if (letters <= 64) {
        m_bitParallel = true;
        unsigned bit = 0;
        for (size_t t = 0; t < m_upperTypes.size(); ++t) {
            const std::string& type = m_upperTypes[t];
            if (type.empty()) continue;
            m_firstLetters |= uint64_t(1) << bit;
            for (unsigned char letter : type) {
                for (int c = 0; c < 256; ++c)
                    if (Cp1250Upper(uint8_t(c)) == letter) m_bits[size_t(c)] |= uint64_t(1) << bit;
                ++bit;
            }
            m_lastLetters |= uint64_t(1) << (bit - 1);
            m_typeOfBit[bit - 1] = uint32_t(t);
        }
        return;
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
        for (int c = 0; c < 256; ++c) {
            const uint32_t next = edges[state][Cp1250Upper(uint8_t(c))];
            m_next[state * 256 + size_t(c)] = uint16_t(next | (ends[next].empty() ? 0 : kReports));
        }
        m_outBegin.push_back(uint32_t(m_out.size()));
        m_out.insert(m_out.end(), ends[state].begin(), ends[state].end());
        uint64_t mask = 0;
        for (uint32_t type : ends[state])
            if (type < 64) mask |= uint64_t(1) << type;
        m_outMask.push_back(mask);
    }
    // A list of a few short types (the usual case) fits a table of bytes.
    if (states <= 256) {
        m_smallNext.resize(states * 256);
        for (size_t i = 0; i < m_next.size(); ++i) m_smallNext[i] = uint8_t(m_next[i] & kStateBits);
    }
    m_outBegin.push_back(uint32_t(m_out.size()));
}

void FileTypeMatcher::Tally(uint64_t found, std::vector<int64_t>& counts) const {
    for (found &= m_lastLetters; found != 0; found &= found - 1)
        ++counts[m_typeOfBit[size_t(__builtin_ctzll(found))]];
}

void FileTypeMatcher::CountByBits(std::string_view name, std::vector<int64_t>& counts) const {
    // Bit b of state: the name so far ends with the letters of its type up to
    // the letter of b. A type's first letter starts afresh at every byte.
    uint64_t state = 0;
    uint64_t found = 0;
    for (unsigned char c : name) {
        state = ((state << 1) | m_firstLetters) & m_bits[c];
        found |= state;
    }
    Tally(found, counts);
}

// Names of a file list match the same few sets of types over and over: a set
// is counted here as a whole and its types only when it leaves the slot.
void FileTypeMatcher::TallyLater(uint64_t found, std::vector<int64_t>& counts) {
    found &= m_lastLetters;
    SetCount& slot = m_sets[size_t((found * 0x9E3779B97F4A7C15) >> 58)];
    if (slot.found != found) {
        Tally(slot.found, slot.count, counts);
        slot = {found, 0};
    }
    ++slot.count;
}

void FileTypeMatcher::TallyNow(std::vector<int64_t>& counts) {
    for (SetCount& slot : m_sets) {
        Tally(slot.found, slot.count, counts);
        slot = {0, 0};
    }
}

void FileTypeMatcher::Tally(uint64_t found, int64_t times, std::vector<int64_t>& counts) const {
    for (found &= m_lastLetters; found != 0; found &= found - 1)
        counts[m_typeOfBit[size_t(__builtin_ctzll(found))]] += times;
}

void FileTypeMatcher::CountInFour(const std::string_view* names, std::vector<int64_t>& counts) {
    size_t common = names[0].size();
    for (int k = 1; k < 4; ++k) common = std::min(common, names[k].size());
    const uint64_t first = m_firstLetters;
    uint64_t state[4] = {};
    uint64_t found[4] = {};
    const auto* a = reinterpret_cast<const unsigned char*>(names[0].data());
    const auto* b = reinterpret_cast<const unsigned char*>(names[1].data());
    const auto* c = reinterpret_cast<const unsigned char*>(names[2].data());
    const auto* d = reinterpret_cast<const unsigned char*>(names[3].data());
    for (size_t i = 0; i < common; ++i) {
        state[0] = ((state[0] << 1) | first) & m_bits[a[i]];
        state[1] = ((state[1] << 1) | first) & m_bits[b[i]];
        state[2] = ((state[2] << 1) | first) & m_bits[c[i]];
        state[3] = ((state[3] << 1) | first) & m_bits[d[i]];
        found[0] |= state[0];
        found[1] |= state[1];
        found[2] |= state[2];
        found[3] |= state[3];
    }
    for (int k = 0; k < 4; ++k) {
        for (size_t i = common; i < names[k].size(); ++i) {
            state[k] = ((state[k] << 1) | first) & m_bits[uint8_t(names[k][i])];
            found[k] |= state[k];
        }
        TallyLater(found[k], counts);
    }
}

void FileTypeMatcher::CountInBoth(std::string_view a, std::string_view b, std::vector<int64_t>& counts) {
    if (!m_bitParallel) {
        CountIn(a, counts);
        CountIn(b, counts);
        return;
    }
    const size_t common = std::min(a.size(), b.size());
    const uint64_t first = m_firstLetters;
    uint64_t stateA = 0, stateB = 0, foundA = 0, foundB = 0;
    size_t i = 0;
    for (; i < common; ++i) {
        stateA = ((stateA << 1) | first) & m_bits[uint8_t(a[i])];
        stateB = ((stateB << 1) | first) & m_bits[uint8_t(b[i])];
        foundA |= stateA;
        foundB |= stateB;
    }
    for (size_t j = i; j < a.size(); ++j) {
        stateA = ((stateA << 1) | first) & m_bits[uint8_t(a[j])];
        foundA |= stateA;
    }
    for (size_t j = i; j < b.size(); ++j) {
        stateB = ((stateB << 1) | first) & m_bits[uint8_t(b[j])];
        foundB |= stateB;
    }
    Tally(foundA, counts);
    Tally(foundB, counts);
}

void FileTypeMatcher::CountIn(std::string_view name, std::vector<int64_t>& counts) {
    if (m_bitParallel) {
        CountByBits(name, counts);
        return;
    }
    ++m_name;
    if (!m_automaton) {
        CountBySearch(name, counts);
        return;
    }
    const uint16_t* next = m_next.data();
    uint16_t state = 0;
    for (unsigned char c : name) {
        state = next[size_t(state & kStateBits) * 256 + c];
        if ((state & kReports) == 0) continue;
        const uint32_t last = m_outBegin[(state & kStateBits) + 1];
        for (uint32_t i = m_outBegin[state & kStateBits]; i < last; ++i) {
            const uint32_t type = m_out[i];
            if (m_seen[type] != m_name) {
                m_seen[type] = m_name;
                ++counts[type];
            }
        }
    }
}

namespace {

// Two names at a time through the table next (state * 256 + byte; a state
// is the entry masked with stateBits); outMask gives the types that end in
// a state.
template <typename State>
void CountPairs(const State* next, State stateBits, const uint64_t* outMask,
                const std::vector<std::string_view>& names, std::vector<int64_t>& counts) {
    const auto walk = [&](std::string_view name, size_t from, State state, uint64_t found) {
        for (size_t i = from; i < name.size(); ++i) {
            state = next[size_t(state & stateBits) * 256 + uint8_t(name[i])];
            found |= outMask[state & stateBits];
        }
        return found;
    };
    const auto tally = [&](uint64_t found) {
        for (; found != 0; found &= found - 1) ++counts[size_t(__builtin_ctzll(found))];
    };
    size_t k = 0;
    for (; k + 1 < names.size(); k += 2) {
        const std::string_view a = names[k];
        const std::string_view b = names[k + 1];
        const size_t common = std::min(a.size(), b.size());
        State stateA = 0;
        State stateB = 0;
        uint64_t foundA = 0;
        uint64_t foundB = 0;
        for (size_t i = 0; i < common; ++i) {
            stateA = next[size_t(stateA & stateBits) * 256 + uint8_t(a[i])];
            stateB = next[size_t(stateB & stateBits) * 256 + uint8_t(b[i])];
            foundA |= outMask[stateA & stateBits];
            foundB |= outMask[stateB & stateBits];
        }
        tally(walk(a, common, stateA, foundA));
        tally(walk(b, common, stateB, foundB));
    }
    if (k < names.size()) tally(walk(names[k], 0, 0, 0));
}

}  // namespace

void FileTypeMatcher::CountInEach(const std::vector<std::string_view>& names, std::vector<int64_t>& counts) {
    if (m_bitParallel) {
        // By length, so that the two names of a pair are as long as each
        // other and pair after pair runs the same number of steps (the loops
        // end where the processor expects them to).
        constexpr size_t kLengths = 256;  // the last holds every longer name as well
        m_lengthStart.assign(kLengths + 1, 0);
        for (std::string_view name : names) ++m_lengthStart[std::min(name.size(), kLengths - 1) + 1];
        for (size_t i = 1; i <= kLengths; ++i) m_lengthStart[i] += m_lengthStart[i - 1];
        m_byLength.resize(names.size());
        for (std::string_view name : names) m_byLength[m_lengthStart[std::min(name.size(), kLengths - 1)]++] = name;
        size_t k = 0;
        for (; k + 3 < m_byLength.size(); k += 4) CountInFour(&m_byLength[k], counts);
        TallyNow(counts);
        for (; k + 1 < m_byLength.size(); k += 2) CountInBoth(m_byLength[k], m_byLength[k + 1], counts);
        if (k < m_byLength.size()) CountByBits(m_byLength[k], counts);
        return;
    }
    if (!m_automaton || m_upperTypes.size() > 64) {
        for (std::string_view name : names) CountIn(name, counts);
        return;
    }
    if (!m_smallNext.empty())
        CountPairs<uint8_t>(m_smallNext.data(), 0xFF, m_outMask.data(), names, counts);
    else
        CountPairs<uint16_t>(m_next.data(), kStateBits, m_outMask.data(), names, counts);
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
