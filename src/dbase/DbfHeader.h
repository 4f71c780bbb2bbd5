#pragma once
// The header of a .dbf file (layout in DbfFormat.h): parsed and checked on
// open, built for new tables and for the rebuilt pair of Pack and AddColumn.
// Parsing never trusts a number of the file: a header that contradicts
// itself or its field descriptors is a Failure naming the file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dbase/DbfTable.h"

namespace mavora::dbase {

struct DbfHeader {
    uint8_t version = 0;
    uint8_t language = 0;
    uint32_t recordCount = 0;  // as stored; see RecordsHeld
    uint32_t headerLength = 0;
    uint32_t recordLength = 0;
    std::vector<FieldDef> fields;
    std::vector<int> offsets;      // of each field in the record (flag byte = 0)
    std::string descriptorBytes;   // the raw descriptors, kept as written by whoever made the table

    // Parses the bytes from the start of the file up to at least the header
    // length (prefix may be longer). fileSize bounds what the header may claim.
    static DbfHeader Parse(const std::string& prefix, uint64_t fileSize, const std::filesystem::path& file);

    // For a repair, when Parse refuses the stored header: the header as its
    // column descriptors describe it. The descriptors are read from offset 32
    // for as long as they are sound (up to a 0x0D, or up to a stored header
    // length that leaves room for them); the version byte (from the memo
    // column and dbase4Memo), the header length and the record length are
    // taken from them where the stored ones contradict them, one line in
    // taken for each. prefix holds the file's first bytes (up to 8,225 or the
    // whole file). Throws Parse's failure when not one column can be read or
    // the file is a dBASE 7 table.
    static DbfHeader Salvage(const std::string& prefix, uint64_t fileSize, const std::filesystem::path& file,
                             bool dbase4Memo, std::vector<std::string>& taken);

    // The whole header for these columns: 32 bytes, the descriptors, 0x0D.
    // descriptorBytes must hold the descriptors of fields (see Describe).
    std::string Build() const;

    // A header for new columns; descriptors made from the definitions.
    static DbfHeader ForFields(const std::vector<FieldDef>& fields, uint8_t version, uint8_t language,
                               const std::filesystem::path& file);

    // The 32-byte descriptor of a column.
    static std::string Describe(const FieldDef& field);
    // Checks a definition for a new column; throws naming file.
    static void CheckDefinition(const FieldDef& field, const std::filesystem::path& file);

    // The stored count against the complete records within fileSize.
    CountState Count(uint64_t fileSize) const;

    bool HasMemoColumn() const;
};

// Today's date in the three bytes of the last-update field.
void StampUpdateDate(unsigned char* threeBytes);

// The column type in words, for failure texts ("a memo column").
const char* FieldTypeWord(FieldType type);

}  // namespace mavora::dbase
