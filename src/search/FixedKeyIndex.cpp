/*
 * Gives each distinct key of one fixed length a dense number, in order of first insertion. The
 * keys sit back to back in one buffer, and an open-addressing table with linear probing holds only
 * hash marks and numbers. Insert grows the table whenever it would become more than half full, so
 * every probe loop in Find and Insert reaches an empty slot and ends. Reserve rebuilds the slots
 * from the buffer, because a slot's place depends on the table size.
 */
#include "search/FixedKeyIndex.h"

#include <cstring>

namespace mavora {

uint64_t FixedKeyIndex::Hash(std::string_view key) {
    // The key length seeds the hash. Eight-byte chunks are copied with memcpy, so keys need no
    // alignment, and the zero-filled tail adds the last 0 to 7 bytes.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, key.data() + i, 8);
        h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, key.data() + i, key.size() - i);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

void FixedKeyIndex::Reserve(size_t keys) {
    m_keys.reserve(keys * m_length);
    // The slot count is a power of two at least twice the key count, so h & (size - 1) picks a
    // slot: 8 keys need 16 slots, 9 need 32. A request smaller than the current table keeps that
    // table.
    size_t slots = 16;
    while (slots < keys * 2) slots *= 2;
    if (slots > m_slots.size()) {
        m_slots.assign(slots, 0);
        for (uint32_t n = 0; n < m_count; ++n) {
            const uint64_t h = Hash(Key(n));
            size_t at = h & (m_slots.size() - 1);
            while (m_slots[at] != 0) at = (at + 1) & (m_slots.size() - 1);
            // The high half of the hash marks the slot, and the low half holds the number plus
            // one; the slot's place comes from the low bits of the hash.
            m_slots[at] = (h & 0xFFFFFFFF00000000ull) | (n + 1);
        }
    }
}

void FixedKeyIndex::Grow() { Reserve(m_slots.empty() ? 8 : m_slots.size()); }

int64_t FixedKeyIndex::Find(std::string_view key) const {
    if (key.size() != m_length || m_slots.empty()) return -1;
    const size_t mask = m_slots.size() - 1;
    const uint64_t h = Hash(key);
    const uint64_t mark = h & 0xFFFFFFFF00000000ull;
    for (size_t at = h & mask;; at = (at + 1) & mask) {
        const uint64_t slot = m_slots[at];
        if (slot == 0) return -1;
        const uint32_t n = static_cast<uint32_t>(slot) - 1;
        if ((slot & 0xFFFFFFFF00000000ull) == mark &&
            std::memcmp(m_keys.data() + size_t(n) * m_length, key.data(), m_length) == 0)
            return n;
    }
}

uint32_t FixedKeyIndex::Insert(std::string_view key, bool& added) {
    // Example: with 8 keys in 16 slots, a ninth key would need 18 > 16, so Grow first doubles the
    // table to 32. An empty index grows to 16 slots.
    if ((m_count + 1) * 2 > m_slots.size()) Grow();
    const size_t mask = m_slots.size() - 1;
    const uint64_t h = Hash(key);
    const uint64_t mark = h & 0xFFFFFFFF00000000ull;
    size_t at = h & mask;
    for (;; at = (at + 1) & mask) {
        const uint64_t slot = m_slots[at];
        if (slot == 0) break;
        const uint32_t n = static_cast<uint32_t>(slot) - 1;
        if ((slot & 0xFFFFFFFF00000000ull) == mark &&
            std::memcmp(m_keys.data() + size_t(n) * m_length, key.data(), m_length) == 0) {
            added = false;
            return n;
        }
    }
    const auto number = static_cast<uint32_t>(m_count++);
    m_keys.append(key);
    m_slots[at] = mark | (number + 1);
    added = true;
    return number;
}

}  // namespace mavora
