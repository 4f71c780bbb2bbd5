#pragma once
// Renumbering the running numbers: PORADIE of the records of the current
// result set becomes 1, 2, 3, ... in the set's order.
#include <cstdint>

#include "catalogue/ResultSet.h"

namespace mavora {

// Walks query from its first row with the bound controls suspended (posting
// anything pending), then writes the new numbers as one crash-safe switch of
// main.dbf (DbfTable::RewriteRecords): a crash or a failure at any instant
// leaves every record with its old number or every record with its new one.
// The switch needs the table exclusively, so the set is closed meanwhile and
// opened again on the row selected before; another program holding the table
// makes it fail with nothing changed. When every row has its number already
// nothing is written. An empty set renumbers nothing. On a failure the bound
// controls are resumed, the set is open again where it can be, and the
// failure propagates. Returns the number of rows.
int RenumberResultSet(ResultSet& query);

// True when the running numbers of the rows of query, in the set's order,
// are 1..n+1 with only `missing` left out, and some row comes after it: what
// a delete of disc `missing` leaves when it stops before renumbering.
bool NumbersLackOnly(ResultSet& query, int64_t missing);

}  // namespace mavora
