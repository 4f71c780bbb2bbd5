#include "maintenance/CataloguePack.h"

#include "catalogue/Catalogue.h"
#include "shared/Failure.h"

namespace mavora {

// The engine finds the file under any letter case and names it as found; a
// missing table is named as every other command names it.
std::filesystem::path CatalogueTablePath(const std::filesystem::path& dir) { return dir / kCatalogueTable; }

void PackCatalogue(TableComponent& table1, ResultSet& query) {
    const std::filesystem::path dir = query.DatabaseDir();
    query.Close();
    try {
        if (!(table1.Active() && table1.IsExclusive())) {
            table1.Close();
            table1.SetTableName(CatalogueTablePath(dir));
            table1.SetExclusive(true);
            table1.Open();
        }
        if (!table1.Active()) throw Failure("Table must be opened to pack");
        if (!table1.IsExclusive()) throw Failure("Table must be opened exclusively to pack");
        if (table1.TableType() != "DBASE") throw Failure("Table must be either of Paradox or dBASE type to pack");
        table1.Table().Pack();
        table1.Close();
    } catch (...) {
        table1.CloseQuietly();
        throw;
    }
    query.SetDatabaseDir(dir);
    if (!query.IsOpen()) {
        query.SetSql(kCatalogueSql);
        query.Open();
    }
}

void DeleteCurrentRecord(TableComponent& table1, ResultSet& query) {
    if (!query.IsOpen() || query.Position() == 0 || query.State() == ResultSetState::Insert) {
        // A new record not yet in the file is only dropped.
        if (query.IsOpen() && query.State() == ResultSetState::Insert) {
            query.Delete();
            return;
        }
        throw Failure(kCatalogueTable + std::string(": there is no record to delete"));
    }
    const ResultSet::Bookmark recno = query.GetBookmark();
    // The text and number columns as the user sees them, to recognise the
    // record once the table is ours: another program may have changed it or
    // packed the table since, which moves records to other numbers.
    std::vector<std::pair<int, std::string>> seen;
    const std::vector<dbase::FieldDef> columns = query.Columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].type == dbase::FieldType::Character || columns[i].type == dbase::FieldType::Numeric)
            seen.emplace_back(int(i), query.GetText(columns[i].name));
    const std::filesystem::path dir = query.DatabaseDir();
    query.Close();
    table1.Close();
    table1.SetTableName(CatalogueTablePath(dir));
    table1.SetExclusive(true);
    table1.Open();
    try {
        dbase::DbfTable& table = table1.Table();
        const auto changed = [&]() {
            throw Failure(table.DbfPath().filename().string() +
                          ": the disc was changed or moved by another program meanwhile; nothing was deleted");
        };
        if (recno >= table.RecordCount() || table.Fields() != columns) changed();
        dbase::DbfRecord record = table.Read(recno);
        if (record.IsDeleted()) changed();
        for (const auto& [index, text] : seen)
            if (record.GetText(index) != text) changed();
        record.SetDeleted(true);
        table.Write(recno, record);
    } catch (...) {
        table1.CloseQuietly();
        throw;
    }
}

}  // namespace mavora
