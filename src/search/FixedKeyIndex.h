#pragma once
// Numbers for byte strings that all have one length (the spellings of a
// search text, or one of its terms), assigned in order of first insertion.
// Keys live back to back in one buffer and the table holds numbers only, so
// a list of millions of spellings costs its distinct bytes and a few bytes of
// table per key, with no allocation per key.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mavora {

class FixedKeyIndex {
public:
    explicit FixedKeyIndex(size_t keyLength = 0) : m_length(keyLength) {}

    size_t KeyLength() const { return m_length; }
    size_t Size() const { return m_count; }
    void Reserve(size_t keys);

    // The number of key, or -1. A key of another length is never found.
    int64_t Find(std::string_view key) const;
    // The number of key, adding it when new; added tells which.
    uint32_t Insert(std::string_view key, bool& added);
    std::string_view Key(uint32_t number) const { return std::string_view(m_keys).substr(size_t(number) * m_length, m_length); }

private:
    static uint64_t Hash(std::string_view key);
    void Grow();

    size_t m_length;
    size_t m_count = 0;
    std::string m_keys;
    // Per slot: the high half of the key's hash, and its number + 1 (0 is
    // empty), so that most probes of other keys never touch the key bytes.
    std::vector<uint64_t> m_slots;
};

}  // namespace mavora
