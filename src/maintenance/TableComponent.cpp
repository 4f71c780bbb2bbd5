#include "maintenance/TableComponent.h"

#include <cstring>

#include "shared/Failure.h"

namespace mavora {

void TableComponent::Open() {
    if (m_table) return;
    m_table = dbase::DbfTable::Open(m_tableName, m_exclusive ? dbase::OpenMode::Exclusive : dbase::OpenMode::Shared);
}

void TableComponent::Close() {
    if (!m_table) return;
    // Dropped even when the sync fails, so that the file is not held
    // exclusively after a failure; the failure still reaches the caller.
    std::unique_ptr<dbase::DbfTable> table = std::move(m_table);
    table->SyncWrites();
}

void TableComponent::CloseQuietly() noexcept {
    try {
        Close();
    } catch (const std::exception&) {
    }
}

dbase::DbfTable& TableComponent::Table() {
    if (!m_table) throw Failure(m_tableName.filename().string() + ": the table is not open");
    return *m_table;
}

NewFieldDesc MakeFieldDesc(const char* name, uint16_t type, uint16_t length) {
    NewFieldDesc desc;
    std::strncpy(desc.szName, name, sizeof desc.szName - 1);
    desc.iFldType = type;
    desc.iUnits1 = length;
    return desc;
}

dbase::FieldDef ToFieldDef(const NewFieldDesc& desc) {
    const std::string name(desc.szName, strnlen(desc.szName, sizeof desc.szName));
    switch (desc.iFldType) {
    case kFieldTypeString:
        return {name, dbase::FieldType::Character, desc.iUnits1, 0};
    case kFieldTypeDate:
        return {name, dbase::FieldType::Date, 8, 0};
    default:
        throw Failure("the column " + name + " has the unknown logical type " + std::to_string(desc.iFldType));
    }
}

void AppendTableField(TableComponent& table, const NewFieldDesc& desc) {
    if (!table.Active()) throw Failure("Table must be opened to restructure");
    if (!table.IsExclusive()) throw Failure("Table must be opened exclusively to restructure");
    const dbase::FieldDef field = ToFieldDef(desc);
    // The engine builds the new pair beside the old one and switches; a
    // failure before the switch leaves the table as it was. Either way the
    // table is opened anew, so the object never holds replaced files.
    try {
        table.Table().AddColumn(field);
    } catch (...) {
        table.CloseQuietly();
        try {
            table.Open();
        } catch (const Failure&) {
            // The restructuring's own failure is the one to report.
        }
        throw;
    }
    table.Close();
    table.Open();
}

}  // namespace mavora
