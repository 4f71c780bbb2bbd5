#pragma once
// The file finder: every file-list line of the catalogue that a query finds
// (FileMatch.h), in catalogue order (records in stored order, deleted ones
// left out, lines in memo order), with its disc.
//
// With a current index (FinderIndex.h) the folded names are scanned and only
// the lines found are read from main.dbt; without one (none yet, a folder
// that cannot be written, a stale or damaged one) the memos are read and
// every line tested. The answer is the same either way: each row handed out
// was read from the catalogue and tested by the whole rule. Only the count
// of lines beyond the limit may come from the index alone, where its folded
// names decide the rule exactly (text, mask or expression with accents and
// case ignored, no size or date bound).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "finder/FileMatch.h"
#include "finder/FinderIndex.h"

namespace mavora::finder {

struct FoundFile {
    std::string number;    // PORADIE as stored
    std::string discName;  // NAZOV_CD, CP1250
    std::string path;      // CP1250, as stored ("_" for blanks)
    std::string size;
    std::string date;      // d.m.yyyy as stored
    uint32_t record = 0;   // the record's position in main.dbf (0-based)
    uint32_t line = 0;     // the line's position in its file list (0-based)
};

enum class IndexUse {
    Build,     // use the index; build it first when missing, stale or damaged (when the folder may be written)
    IfCurrent, // use the index when it is current; never write
    None,      // read the lines directly
};

struct FindOptions {
    uint64_t limit = UINT64_MAX;  // rows handed out at most
    bool countAll = true;         // go on counting beyond the limit
    IndexUse index = IndexUse::Build;
    const std::atomic<bool>* stop = nullptr;  // set from another thread to stop the walk
    size_t batchRows = 256;                   // rows per call of the row sink
    BuildProgress buildProgress;              // while an index is built
};

struct FindOutcome {
    uint64_t found = 0;  // lines found (all of them when countAll ran to the end)
    uint64_t shown = 0;  // rows handed out
    bool stopped = false;
    bool countComplete = true;  // false when stopped, or the limit was reached without countAll
    bool usedIndex = false;
    std::string indexNote;      // why the index was not used or was rebuilt; empty when it just served
};

// Rows come to onRows in batches, in order; it may take them (moving out).
using RowSink = std::function<void(std::vector<FoundFile>& rows)>;

// Throws Failure when the catalogue cannot be read or the query is not
// usable (FileMatcher). A damaged index is never a failure: the walk goes on
// over the lines themselves.
FindOutcome FindFiles(const std::filesystem::path& dir, const FindQuery& query, const FindOptions& options,
                      const RowSink& onRows);

}  // namespace mavora::finder
