#pragma once
// The list of lent discs (LentList): one entry per record whose D_POZIC is
// not empty, in catalogue order. It is rebuilt from the open result set when
// the catalogue is opened or refreshed and after every confirmed lending;
// between rebuilds it does not follow changes of the catalogue.
//
// The rebuild reads the rows of the result set by index and never moves its
// current record, so the selected disc is the same before and after, also
// when the progress display cannot be opened; it reads no memo. A pending
// edit of the current record is seen with its changed values.
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "shared/Progress.h"

namespace mavora {

struct LentEntry {
    std::string name;  // NAZOV_CD, whole
    std::string date;  // D_POZIC as short date text without blanks (3.3.2004)
    std::string note;  // POZIC as stored (blanks as "_"), whole
    friend bool operator==(const LentEntry&, const LentEntry&) = default;
};

using LentList = std::vector<LentEntry>;

// Empties list and, when the table has the lending columns, fills it from
// every row of query under progress (searched and found counters; Stop! is
// not looked at: the list must be whole). Returns whether any disc is lent.
// A failure of the engine ends the rebuild with the list as far as it got;
// the progress display is closed all the same and the failure goes on to the
// caller.
bool RebuildLentList(const ResultSet& query, const SchemaFlags& flags, Progress& progress, LentList& list);

}  // namespace mavora
