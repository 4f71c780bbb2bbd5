#pragma once
// Renumbering the running numbers: PORADIE of the records of the current
// result set becomes 1, 2, 3, ... in the set's order.
#include "catalogue/ResultSet.h"

namespace mavora {

// Walks query from its first row with the bound controls suspended, writing
// k into PORADIE of the k-th row, and returns to the row selected before
// (posting anything still pending there). The records are written in place
// and made durable once at the end. An empty set renumbers nothing. On a
// failure the records before it keep their new numbers, the bound controls
// are resumed and the failure propagates. Returns the number of rows.
int RenumberResultSet(ResultSet& query);

}  // namespace mavora
