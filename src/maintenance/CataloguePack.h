#pragma once
// Packing the catalogue and deleting a disc from it. Both need main.dbf held
// exclusively through Table1; the program frees its own hold by closing the
// result set first, and every other program's hold makes them fail before
// anything is changed.
#include <filesystem>

#include "catalogue/ResultSet.h"
#include "maintenance/TableComponent.h"
#include "shared/WordedFailure.h"

namespace mavora {

// The catalogue table of a folder as Table1 names it.
std::filesystem::path CatalogueTablePath(const std::filesystem::path& dir);

// Closes query, opens main.dbf of query's folder exclusively through table1
// (or keeps it, when table1 holds it open exclusively already), removes the
// deleted records, closes table1 and reopens query on the whole table
// ("select * from main.dbf"). Throws Failure; table1 is closed then, query
// possibly too, and the table is the packed one or the old one, whole.
void PackCatalogue(TableComponent& table1, ResultSet& query);

// Marks the current record of query deleted, with the table held
// exclusively: closes query, opens main.dbf exclusively through table1 and
// leaves it open for the pack that follows. Fails, changing nothing (table1
// closed, query closed), when there is no current record, when another
// program holds the table open, or when the record was changed or moved by
// another program meanwhile.
void DeleteCurrentRecord(TableComponent& table1, ResultSet& query);

// A delete that failed after its disc was marked deleted, whose mark could
// not be taken back: the failure says what became of the disc ("disc 7 is
// marked deleted; the next pack removes it", or deleted with a pack that the
// next open finishes).
class DiscLeftDeleted : public WordedFailure {
public:
    using WordedFailure::WordedFailure;
};

// Deletes the current disc of query for good: DeleteCurrentRecord, then
// PackCatalogue. A failure of either (a full disk) takes the deletion mark
// back, so the disc stays in the catalogue and the failure text says that
// nothing was deleted; when the mark cannot be taken back, or the pack
// failed past its commit point, throws DiscLeftDeleted instead. query is
// reopened on the whole table after a success and left closed after a
// failure, as PackCatalogue leaves it.
void DeleteDisc(TableComponent& table1, ResultSet& query);

}  // namespace mavora
