#pragma once
// Record bytes of one open table, read in blocks of neighbouring record
// numbers and kept in a bounded least-recently-used cache.
//
// The grid asks for a screenful of rows at a time and walks ask for records in
// stored order, so reading 256 neighbours in one pass and keeping the last 64
// such blocks (some 9 MB for the catalogue's 524-byte records) serves both
// with one read per block, whatever the size of the table. The cache never
// touches the memo file.
//
// The cache does not see writes by itself: whoever writes a record through
// the table passes the new bytes to Update, and an append calls Forget for the
// new record number (its block may have been cached while shorter).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "dbase/DbfTable.h"

namespace mavora {

class RecordCache {
public:
    explicit RecordCache(dbase::DbfTable& table, uint32_t blockSize = 256, size_t maxBlocks = 64);

    // The record recno; throws the engine's Failure when it cannot be read.
    // The reference stays valid until the next call of any member.
    const dbase::DbfRecord& Get(uint32_t recno);

    void Update(uint32_t recno, const dbase::DbfRecord& record);
    void Forget(uint32_t recno);
    void Clear();

private:
    struct Block {
        std::vector<dbase::DbfRecord> records;
        uint64_t lastUse = 0;
    };

    Block& Load(uint32_t blockNo);

    dbase::DbfTable& m_table;
    uint32_t m_blockSize;
    size_t m_maxBlocks;
    uint32_t m_fileRecords = 0;  // records in the file when last asked
    uint64_t m_useCounter = 0;
    std::unordered_map<uint32_t, Block> m_blocks;
};

}  // namespace mavora
