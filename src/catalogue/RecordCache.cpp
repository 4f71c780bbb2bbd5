/*
 * Serves records from blocks of m_blockSize neighbouring record numbers, kept in a hash map and
 * each stamped with a rising use counter. Get finds the block and loads it through Load when it is
 * absent or too short for the slot. Load evicts the least recently used block when the map is
 * full, reuses its vector, and reads the block with one ReadRange. Update and Forget keep cached
 * blocks in step with writes and appends.
 */
#include "catalogue/RecordCache.h"

#include <algorithm>

#include "shared/WordedFailure.h"

namespace mavora {

RecordCache::RecordCache(dbase::DbfTable& table, uint32_t blockSize, size_t maxBlocks)
    : m_table(table), m_blockSize(std::max<uint32_t>(blockSize, 1)), m_maxBlocks(std::max<size_t>(maxBlocks, 1)) {
    m_fileRecords = m_table.RecordCount();
}

const dbase::DbfRecord& RecordCache::Get(uint32_t recno) {
    // E.g. with 256-record blocks, recno 600 is slot 88 of block 2.
    const uint32_t blockNo = recno / m_blockSize;
    const uint32_t slot = recno % m_blockSize;
    auto it = m_blocks.find(blockNo);
    Block* block = it == m_blocks.end() ? nullptr : &it->second;
    // A cached block too short for the slot may have been read before an append, so it is dropped
    // and read again before the record counts as missing.
    if (block == nullptr || slot >= block->records.size()) {
        m_blocks.erase(blockNo);
        block = &Load(blockNo);
        if (slot >= block->records.size()) {
            m_blocks.erase(blockNo);
            // The engine's own read names the file and the record.
            (void)m_table.Read(recno);
            const std::string table = m_table.DbfPath().filename().string();
            // Record numbers in the message count from 1.
            throw WordedFailure(table + ": record " + std::to_string(recno + 1) + " lies beyond the end of the file",
                                table + ": záznam " + std::to_string(recno + 1) + " leží za koncom súboru");
        }
    }
    block->lastUse = ++m_useCounter;
    return block->records[slot];
}

RecordCache::Block& RecordCache::Load(uint32_t blockNo) {
    const uint64_t first = static_cast<uint64_t>(blockNo) * m_blockSize;
    // The record count is refreshed only when this block may reach past the last known end, so
    // blocks inside the table cost no count query.
    if (first + m_blockSize > m_fileRecords) m_fileRecords = m_table.RecordCount();
    Block block;
    if (m_blocks.size() >= m_maxBlocks) {
        auto oldest = std::min_element(m_blocks.begin(), m_blocks.end(),
                                       [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        // The block read next takes over the storage of the one it replaces:
        // a walk through the table allocates nothing per record once the
        // cache is full.
        block.records = std::move(oldest->second.records);
        m_blocks.erase(oldest);
    }
    if (first < m_fileRecords) {
        // The last block may be short: with 1000 records, block 3 starts at 768 and reads 232.
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(m_blockSize, m_fileRecords - first));
        m_table.ReadRange(static_cast<uint32_t>(first), count, block.records);
    } else {
        // A block wholly past the end is stored empty, so Get's slot check fails for it.
        block.records.clear();
    }
    block.lastUse = ++m_useCounter;
    return m_blocks[blockNo] = std::move(block);
}

void RecordCache::Update(uint32_t recno, const dbase::DbfRecord& record) {
    auto it = m_blocks.find(recno / m_blockSize);
    if (it == m_blocks.end()) return;
    const uint32_t slot = recno % m_blockSize;
    if (slot < it->second.records.size()) {
        it->second.records[slot] = record;
        // ClearPendingMemos acts on the cached copy only; the caller's record is const and stays
        // as it was.
        it->second.records[slot].ClearPendingMemos();
    }
}

// Drops the whole block that holds recno, so the next Get reads it again.
void RecordCache::Forget(uint32_t recno) { m_blocks.erase(recno / m_blockSize); }

void RecordCache::Clear() { m_blocks.clear(); }

}  // namespace mavora
