#pragma once
// Running a stored SQL command in the catalogue's result set: its rows
// replace those of Query1 until the whole catalogue is opened again
// (Refresh, a pack, an upgrade).
#include <string>

#include "catalogue/ResultSet.h"
#include "shared/Progress.h"

namespace mavora {

// Posts a pending change of query, closes it, gives it sql (CP1250) and opens
// it. Throws Failure when the command is empty, refused or fails (the text is
// SQLite's, dbase/SqlQuery.h); query is closed then, and nothing was written.
void OpenSqlCommand(ResultSet& query, const std::string& sql);

// The same under progress, which counts the records the command reads and
// whose Stop! ends it: the command then throws dbase::SqlInterrupted and
// query stays closed. The progress is open only while the command runs (it
// is ended before anything is thrown), and it is begun on the closed set, so
// that its end does not move the new rows away from their first one. A
// progress that cannot be opened is a Failure; nothing runs then.
void OpenSqlCommand(ResultSet& query, const std::string& sql, Progress& progress);

}  // namespace mavora
