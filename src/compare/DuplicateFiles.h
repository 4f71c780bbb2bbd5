#pragma once
// Files kept on more than one disc: the files of all discs grouped by name
// (Windows-1250 upper case, so "Čaj.txt" and "čAJ.TXT" are one name) and
// size, or by name alone, and every group whose copies lie on two discs or
// more. Folders are not files: a line of size 0 is a folder when its name has
// no "." (the scanner lists no other such entry) or another line of its disc
// lies inside it.
//
// Memory: the catalogue is read disc by disc, never whole. Each file kept
// for grouping costs one 12-byte key (a 40-bit hash of its name and size, its
// disc, where its line starts in the memo); after the walk only the keys
// shared by two discs or more are looked at again, by reading the lines they
// point at, each copy then costing 8 bytes (where its line starts, its
// group) and each group its name once. No copy's path is held: the copies
// are read a third time, disc by disc, for the groups asked for
// (ReadDuplicateCopies), so that a report of millions of copies can be
// written a part at a time.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ResultSet.h"
#include "shared/Progress.h"

namespace mavora {

struct DuplicateRequest {
    int64_t minSize = 0;    // files smaller than this are left out
    bool nameOnly = false;  // group by name alone, sizes may differ
};

struct DuplicateDisc {
    int64_t number = 0;  // PORADIE
    std::string name;    // NAZOV_CD, CP1250
    ResultSet::Bookmark bookmark = ResultSet::kNoBookmark;
};

struct DuplicateCopy {
    uint32_t disc = 0;  // index into DuplicateOutcome::discs
    std::string path;   // the path field of the line, CP1250
    int64_t size = 0;
};

struct DuplicateGroup {
    std::string name;  // the file name as the first copy has it, CP1250
    int64_t copyCount = 0;
    // The size of every copy; by name alone, the largest copy's.
    int64_t size = 0;
    // What deleting all copies but the largest would free: the sizes of
    // the copies added up, less the largest; size x (copies - 1) when
    // grouped by size too.
    uint64_t wasted = 0;
    // The bytes of its copies' file-list lines: about what its rows take.
    uint64_t lineBytes = 0;
    // In the order of the discs, then of the lines. Filled by FindDuplicates;
    // empty from FindDuplicateGroups.
    std::vector<DuplicateCopy> copies;
};

// Where a copy's line starts in its disc's memo, and its group.
struct DuplicatePlace {
    uint32_t offset = 0;
    uint32_t group = 0;  // index into DuplicateOutcome::groups
};

struct DuplicateOutcome {
    std::vector<DuplicateDisc> discs;    // every disc walked, in the order of the rows
    std::vector<DuplicateGroup> groups;  // by wasted bytes, largest first; then by name and size
    uint64_t totalWasted = 0;
    bool stopped = false;       // Stop!: the groups are those of the discs walked before it
    int64_t filesKept = 0;      // files that took part (not folders, not below minSize)
    int64_t unreadableLines = 0;  // lines that could not be read; left out
    size_t keyBytes = 0;        // memory the per-file keys took at their peak
    DuplicateRequest request;
    // The copies' places, by disc and then by offset: those of disc d are
    // places[discPlaces[d]] up to places[discPlaces[d + 1]].
    std::vector<DuplicatePlace> places;
    std::vector<size_t> discPlaces;
};

// A copy as ReadDuplicateCopies hands it over; the path lives until the
// next copy.
struct DuplicateCopyView {
    uint32_t disc = 0;
    std::string_view path;  // CP1250
    int64_t size = 0;
};

// Walks the rows of query as they are (a stored SQL command may have made
// them a subset), each disc's file list once, then reads again the lines of
// the files that may have a copy on another disc. The groups come without
// their copies; their places are in the outcome. progress:
// BeginProgress(rows, true, true), StepProgress(1, 0) after each disc,
// StopRequested read after each; EndProgress in every case once
// BeginProgress succeeded. A failure to read a record propagates (Failure).
DuplicateOutcome FindDuplicateGroups(ResultSet& query, const DuplicateRequest& request, Progress& progress);

// Reads the copies of the groups first up to last (indexes into
// outcome.groups) from the catalogue once more and calls onCopy(group,
// copy) for each, disc by disc in the order of the rows, lines in memo
// order; so the copies of one group come in the order of the discs, then of
// the lines. Only the discs holding such a copy are read; the result set
// stands on its record of before afterwards. A copy whose line
// is no longer there as it was (another program changed or deleted the disc
// since the search) is left out; returns how many were.
using DuplicateCopySink = std::function<void(size_t group, const DuplicateCopyView& copy)>;
int64_t ReadDuplicateCopies(ResultSet& query, const DuplicateOutcome& outcome, size_t first, size_t last,
                            const DuplicateCopySink& onCopy);

// FindDuplicateGroups, then the copies of every group read into it: for a
// window that shows them all.
DuplicateOutcome FindDuplicates(ResultSet& query, const DuplicateRequest& request, Progress& progress);

}  // namespace mavora
