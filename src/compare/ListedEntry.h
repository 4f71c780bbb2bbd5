#pragma once
// One file-list line as the comparison and the duplicates read it: its path,
// file name, date and size, from either form of the line. The plain form
// (every line the scanner writes) is read in place from the memo reader's
// description of the line; any other line goes through ParseFileListLine,
// its texts kept alive in kept. The older six-token form's date is its
// three middle tokens joined, as every reader reads it.
#include <deque>
#include <string>
#include <string_view>

#include "catalogue/MemoLines.h"

namespace mavora {

struct ListedEntry {
    std::string_view path;
    std::string_view name;  // the last part of the path, after "\" or ":"
    std::string_view date;  // only when asked for
    std::string_view size;  // as written
};

enum class ListedLine {
    Empty,       // no token: skipped by every reader
    Entry,       // entry is filled
    Unreadable,  // one, two, three or five tokens
};

// withDate: fill entry.date too (the older form's date is then joined into
// kept; a reader without dates is spared that).
ListedLine ReadListedEntry(const MemoLine& line, ListedEntry& entry, std::deque<std::string>& kept, bool withDate);

}  // namespace mavora
