#include "maintenance/CataloguePack.h"

#include "catalogue/Catalogue.h"
#include "shared/Failure.h"
#include "shared/WordedFailure.h"

namespace mavora {

// The engine finds the file under any letter case and names it as found; a
// missing table is named as every other command names it.
std::filesystem::path CatalogueTablePath(const std::filesystem::path& dir) { return dir / kCatalogueTable; }

namespace {

// The text and number columns of the current record as the user sees
// them, to recognise the record in the file later: another program may have
// changed it or packed the table since, which moves records to other numbers.
using SeenRecord = std::vector<std::pair<int, std::string>>;

SeenRecord Seen(const ResultSet& query) {
    SeenRecord seen;
    const std::vector<dbase::FieldDef>& columns = query.Columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].type == dbase::FieldType::Character || columns[i].type == dbase::FieldType::Numeric)
            seen.emplace_back(int(i), query.GetText(columns[i].name));
    return seen;
}

bool IsSeen(const dbase::DbfRecord& record, const SeenRecord& seen) {
    for (const auto& [index, text] : seen)
        if (record.GetText(index) != text) return false;
    return true;
}

enum class AfterFailure { Kept, Marked, Gone };

// After a failed delete: the disc at recno without its deletion mark (Kept),
// still marked because that write failed too or a pack past its commit
// point holds the table (Marked), or no longer there (Gone: a pack removed
// it).
AfterFailure TakeBackMark(dbase::DbfTable& table, uint32_t recno, const SeenRecord& seen) noexcept {
    try {
        if (recno >= table.RecordCount()) return AfterFailure::Gone;
        dbase::DbfRecord record = table.Read(recno);
        if (!IsSeen(record, seen)) return AfterFailure::Gone;
        if (!record.IsDeleted()) return AfterFailure::Kept;
        record.SetDeleted(false);
        table.Write(recno, record);
        return AfterFailure::Kept;
    } catch (...) {
        return AfterFailure::Marked;
    }
}

// The failure of a delete whose disc stays, or stays marked deleted.
[[noreturn]] void FailKept(const std::exception& failure) {
    throw WordedFailure(std::string(failure.what()) + "; nothing was deleted", ShownText(failure) + "; nič sa nevymazalo");
}

[[noreturn]] void FailMarked(const std::exception& failure, const std::string& number) {
    throw DiscLeftDeleted(std::string(failure.what()) + "; disc " + number + " is marked deleted; the next pack removes it",
                          ShownText(failure) + "; disk " + number +
                              " je označený ako vymazaný; najbližšie zhustenie tabuľky (pack) ho odstráni");
}

}  // namespace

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
    const SeenRecord seen = Seen(query);
    const std::vector<dbase::FieldDef> columns = query.Columns();
    const std::string numberText = query.HasColumn(kPORADIE) ? query.GetText(kPORADIE) : std::to_string(recno + 1);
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
        if (!IsSeen(record, seen)) changed();
        record.SetDeleted(true);
        try {
            table.Write(recno, record);
        } catch (const std::exception& failure) {
            // A write that failed after the mark reached the file (its fsync)
            // must not leave the disc deleted while saying it failed.
            if (TakeBackMark(table, recno, seen) != AfterFailure::Kept) FailMarked(failure, numberText);
            FailKept(failure);
        }
    } catch (...) {
        table1.CloseQuietly();
        throw;
    }
}

void DeleteDisc(TableComponent& table1, ResultSet& query) {
    if (!query.IsOpen() || query.Position() == 0 || query.State() == ResultSetState::Insert) {
        DeleteCurrentRecord(table1, query);  // drops a new record, or refuses
        return;
    }
    const uint32_t recno = query.GetBookmark();
    const SeenRecord seen = Seen(query);
    const std::string number = query.HasColumn(kPORADIE) ? query.GetText(kPORADIE) : std::to_string(recno + 1);
    const std::filesystem::path dir = query.DatabaseDir();
    DeleteCurrentRecord(table1, query);
    try {
        PackCatalogue(table1, query);
    } catch (const std::exception& failure) {
        // PackCatalogue has closed table1. Unless the pack passed its commit
        // point the old table is whole, and the mark is taken back through
        // the table opened anew.
        const std::filesystem::path dbfPath = CatalogueTablePath(dir);
        const auto deleted = [&](const std::string& english, const std::string& slovak) {
            throw DiscLeftDeleted(std::string(failure.what()) + "; disc " + number + english,
                                  ShownText(failure) + "; disk " + number + slovak);
        };
        if (dbase::DbfTable::SwitchLeftovers(dbfPath) == dbase::DbfTable::Leftovers::AfterCommit)
            deleted(" was deleted and the table packed; the pack is finished when the catalogue is next opened",
                    " sa vymazal a tabuľka sa zhustila; zhustenie sa dokončí pri najbližšom otvorení katalógu");
        AfterFailure after = AfterFailure::Marked;
        try {
            auto table = dbase::DbfTable::Open(dbfPath, dbase::OpenMode::Exclusive);
            after = TakeBackMark(*table, recno, seen);
        } catch (const std::exception&) {
        }
        if (after == AfterFailure::Gone) deleted(" was deleted and the table packed", " sa vymazal a tabuľka sa zhustila");
        if (after == AfterFailure::Marked) FailMarked(failure, number);
        FailKept(failure);
    }
}

}  // namespace mavora
