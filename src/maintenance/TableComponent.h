#pragma once
// Table1, the main window's table component: the catalogue's table file
// opened by its full path, used only where the file must be held
// exclusively (packing, adding a column, replacing the table by an upgraded
// one). It is closed except while such an operation runs.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "dbase/DbfTable.h"

namespace mavora {

class TableComponent {
public:
    void SetTableName(const std::filesystem::path& path) { m_tableName = path; }
    const std::filesystem::path& TableName() const { return m_tableName; }
    void SetExclusive(bool exclusive) { m_exclusive = exclusive; }

    // Opens the table; a table already open stays as it is. Throws the
    // engine's Failure (another program holds the file open, no such file).
    void Open();
    // Makes in-place writes durable and closes the table.
    void Close();
    // Closes after a failure, when the failure at hand is the one to report:
    // a failure of the close itself is dropped.
    void CloseQuietly() noexcept;
    bool Active() const { return m_table != nullptr; }
    bool IsExclusive() const { return m_table && m_table->IsExclusive(); }
    // The type name of the open table's cursor ("DBASE"); empty when closed.
    std::string TableType() const { return m_table ? m_table->TypeName() : std::string(); }
    // The open table; throws when closed.
    dbase::DbfTable& Table();

private:
    std::filesystem::path m_tableName;
    bool m_exclusive = false;
    std::unique_ptr<dbase::DbfTable> m_table;
};

// The description of one column to append to a table.
struct NewFieldDesc {
    char szName[32] = {};   // NUL-terminated, at most 31 characters
    uint16_t iFldType = 0;  // kFieldTypeString or kFieldTypeDate
    uint16_t iSubType = 0;
    uint16_t iUnits1 = 0;   // width of a character column; 0 for a date
    uint8_t iUnits2 = 0;
};
inline constexpr uint16_t kFieldTypeString = 1;
inline constexpr uint16_t kFieldTypeDate = 2;

NewFieldDesc MakeFieldDesc(const char* name, uint16_t type, uint16_t length);
// The engine's column for a description: type 1 with length n is a
// character column of width n, type 2 a date column. Throws for others.
dbase::FieldDef ToFieldDef(const NewFieldDesc& desc);

// Appends one column, empty in every record, to the table open in table
// exclusively. Fails with "Table must be opened to restructure" or "Table
// must be opened exclusively to restructure", or with the engine's failure;
// the table is open again afterwards, also after a failed restructuring.
void AppendTableField(TableComponent& table, const NewFieldDesc& desc);

}  // namespace mavora
