#pragma once
// Running a stored SQL command in the catalogue's result set: its rows
// replace those of Query1 until the whole catalogue is opened again
// (Refresh, a pack, an upgrade).
#include <string>

#include "catalogue/ResultSet.h"

namespace mavora {

// Posts a pending change of query, closes it, gives it sql (CP1250) and opens
// it. Throws Failure when the command is empty, refused or fails (the text is
// SQLite's, dbase/SqlQuery.h); query is closed then, and nothing was written.
void OpenSqlCommand(ResultSet& query, const std::string& sql);

}  // namespace mavora
