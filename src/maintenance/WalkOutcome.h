#pragma once
// How a report's walk over the catalogue ended.
#include <string>

namespace mavora {

enum class WalkOutcome {
    Done,        // every record
    Stopped,     // Stop! was pressed; the records before it are in
    NoProgress,  // the progress display could not be opened: nothing was done
    Failed,      // a failure ended the walk; `failure` says why
};

struct WalkResult {
    WalkOutcome outcome = WalkOutcome::Done;
    std::string failure;  // the failure's own text, UTF-8, for a person to read
    int records = 0;      // records finished
};

}  // namespace mavora
