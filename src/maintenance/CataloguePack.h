#pragma once
// Packing the catalogue and deleting a disc from it. Both need main.dbf held
// exclusively through Table1; the program frees its own hold by closing the
// result set first, and every other program's hold makes them fail before
// anything is changed.
#include <filesystem>

#include "catalogue/ResultSet.h"
#include "maintenance/TableComponent.h"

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

}  // namespace mavora
