#include "maintenance/CataloguePack.h"

#include "catalogue/Catalogue.h"
#include "shared/Failure.h"

namespace mavora {

std::filesystem::path CatalogueTablePath(const std::filesystem::path& dir) { return dir / "main.DBF"; }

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
        try {
            table1.Close();
        } catch (const Failure&) {
        }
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
    // The record as it is on disk now, to recognise it once the table is ours.
    const std::string before = query.Table()->Read(recno).Bytes();
    const std::filesystem::path dir = query.DatabaseDir();
    query.Close();
    table1.Close();
    table1.SetTableName(CatalogueTablePath(dir));
    table1.SetExclusive(true);
    table1.Open();
    try {
        dbase::DbfTable& table = table1.Table();
        if (recno >= table.RecordCount() || table.Read(recno).Bytes() != before)
            throw Failure(table.DbfPath().filename().string() +
                          ": the disc was changed or moved by another program meanwhile; nothing was deleted");
        dbase::DbfRecord record = table.Read(recno);
        record.SetDeleted(true);
        table.Write(recno, record);
    } catch (...) {
        try {
            table1.Close();
        } catch (const Failure&) {
        }
        throw;
    }
}

}  // namespace mavora
