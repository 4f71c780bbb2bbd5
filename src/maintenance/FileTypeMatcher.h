#pragma once
// Finds which of a list of types occur in a file name, letter case ignored
// (the Windows-1250 upper case of both), in one pass over the name whatever
// the number of types: an Aho-Corasick automaton whose transitions already
// fold the case of the input byte. A list too long for the automaton's table
// is searched type by type instead, with the same result.
//
// The usual list (a few short types, at most 64 letters in all) is matched
// bit-parallel instead: one bit per letter of every type, one shift, OR and
// AND per byte of the name and no table walk (Shift-And).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mavora {

class FileTypeMatcher {
public:
    explicit FileTypeMatcher(const std::vector<std::string>& types);

    size_t TypeCount() const { return m_upperTypes.size(); }

    // Adds 1 to counts[i] for every type i that occurs in name (once per
    // name, however often it occurs). counts has one entry per type.
    void CountIn(std::string_view name, std::vector<int64_t>& counts);
    // The same for each of names, several at a time so that the walk of one
    // hides the waits of the others: with the bit-parallel test four names
    // of like length (the names are taken in order of length), with the
    // automaton two.
    void CountInEach(const std::vector<std::string_view>& names, std::vector<int64_t>& counts);
    // CountIn for a and then b; with the bit-parallel test the two names go
    // through it side by side, each hiding the other's wait.
    void CountInBoth(std::string_view a, std::string_view b, std::vector<int64_t>& counts);

private:
    void CountByBits(std::string_view name, std::vector<int64_t>& counts) const;
    void Tally(uint64_t found, std::vector<int64_t>& counts) const;
    void CountInFour(const std::string_view* names, std::vector<int64_t>& counts);
    void Tally(uint64_t found, int64_t times, std::vector<int64_t>& counts) const;
    void TallyLater(uint64_t found, std::vector<int64_t>& counts);
    void TallyNow(std::vector<int64_t>& counts);
    void CountBySearch(std::string_view name, std::vector<int64_t>& counts);

    std::vector<std::string> m_upperTypes;  // empty types never match
    // Shift-And: m_bits[byte] has the bit of every type letter that the
    // byte is (upper-cased); m_firstLetters and m_lastLetters the bits of the
    // first and the last letter of each type; m_typeOfBit the type whose
    // last letter a bit is.
    bool m_bitParallel = false;
    std::array<uint64_t, 256> m_bits{};
    uint64_t m_firstLetters = 0;
    uint64_t m_lastLetters = 0;
    std::array<uint32_t, 64> m_typeOfBit{};
    struct SetCount {
        uint64_t found = 0;  // a set of types (the bits of their last letters)
        int64_t count = 0;   // names that matched just these
    };
    std::array<SetCount, 64> m_sets{};  // CountInEach: sets counted, not yet added to the counts
    std::vector<uint32_t> m_lengthStart;       // CountInEach: where each name length starts in m_byLength
    std::vector<std::string_view> m_byLength;  // CountInEach: the names ordered by length
    bool m_automaton = false;
    // state * 256 + input byte -> next state, with kReports set when types
    // end there; small enough to stay in the first-level cache.
    std::vector<uint16_t> m_next;
    std::vector<uint8_t> m_smallNext;   // the same without the flag, when there are at most 256 states
    std::vector<uint64_t> m_outMask;    // per state, the types that end there (lists of up to 64)
    std::vector<uint32_t> m_outBegin;   // per state, into m_out; one more entry at the end
    std::vector<uint32_t> m_out;        // type indexes that end at the state
    std::vector<uint64_t> m_seen;       // per type: the name in which it last counted
    uint64_t m_name = 0;
    std::string m_upperName;
};

}  // namespace mavora
