/*
 * Turns one memo line into views of its path, name, optional date and size: the plain form is read
 * from the line's tokens in place, and any other line goes through ParseFileListLine with its
 * strings moved into kept.
 */
#include "compare/ListedEntry.h"

#include "catalogue/FileListLine.h"

namespace mavora {

ListedLine ReadListedEntry(const MemoLine& line, ListedEntry& entry, std::deque<std::string>& kept, bool withDate) {
    if (line.plain) {
        const int tokens = line.PlainTokenCount();
        if (tokens == 0) return ListedLine::Empty;
        // Four tokens give the date in token 2 and the size in token 3; six or more spread the
        // date over tokens 2 to 4 and put the size in token 5.
        if (tokens != 4 && tokens < 6) return ListedLine::Unreadable;
        entry.path = line.PlainToken(0);
        entry.name = line.PlainName();
        if (tokens == 4) {
            if (withDate) entry.date = line.PlainToken(2);
            entry.size = line.PlainToken(3);
        } else {
            if (withDate) {
                kept.push_back(std::string(line.PlainToken(2)).append(line.PlainToken(3)).append(line.PlainToken(4)));
                entry.date = kept.back();
            }
            entry.size = line.PlainToken(5);
        }
        return ListedLine::Entry;
    }
    FileListEntry parsed;
    const ParseResult result = ParseFileListLine(line.text, parsed);
    if (result == ParseResult::Empty) return ListedLine::Empty;
    if (result != ParseResult::Entry) return ListedLine::Unreadable;
    // A deque does not move its elements on push_back, so views into earlier strings stay valid
    // while kept holds them.
    kept.push_back(std::move(parsed.path));
    entry.path = kept.back();
    const size_t cut = entry.path.find_last_of("\\:");
    // A path with no "\" or ":" is its own name.
    entry.name = cut == std::string_view::npos ? entry.path : entry.path.substr(cut + 1);
    if (withDate) {
        kept.push_back(std::move(parsed.date));
        entry.date = kept.back();
    }
    kept.push_back(std::move(parsed.size));
    entry.size = kept.back();
    return ListedLine::Entry;
}

}  // namespace mavora
