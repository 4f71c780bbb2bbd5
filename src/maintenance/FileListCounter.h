#pragma once
// Counts one record's file list for the statistics: its lines, the bytes of
// their sizes and, per type, the file names that contain it. Each counting
// thread has a counter of its own; the tallies are added up in record order
// by the caller.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/MemoLines.h"
#include "maintenance/FileTypeMatcher.h"

namespace mavora {

// What one record's file list adds to the figures. When a line has fewer
// than four tokens the record's count ends there: files and counts keep the
// lines before it, failedLine is that line.
struct RecordTally {
    int64_t files = 0;
    int64_t bytes = 0;  // saturating at the limits of int64_t
    std::vector<int64_t> counts;
    bool failed = false;
    std::string failedLine;
};

class FileListCounter {
public:
    explicit FileListCounter(const std::vector<std::string>& types) : m_matcher(types) {}

    // The lines of memo as ForEachMemoLine gives them. The size is token 6
    // of a line of six or more tokens, else token 4; the name is the part of
    // token 1 after its last "\" or ":".
    void Count(std::string_view memo, RecordTally& tally);

private:
    MemoLineReader m_reader;
    FileTypeMatcher m_matcher;
    // Names of plain lines (they lie in the memo), matched together once the
    // lines are read: several at a time hide each other's waits.
    std::vector<std::string_view> m_names;
    std::vector<std::string> m_tokens;
};

}  // namespace mavora
