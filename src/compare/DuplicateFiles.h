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
// shared by two discs or more are looked at again, by reading the lines
// they point at, and the groups hold those copies' paths.
#include <cstdint>
#include <string>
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
    // The size of every copy; by name alone, the largest copy's.
    int64_t size = 0;
    // What deleting all copies but the largest would free: the sizes of
    // the copies added up, less the largest; size x (copies - 1) when
    // grouped by size too.
    uint64_t wasted = 0;
    std::vector<DuplicateCopy> copies;  // in the order of the discs, then of the lines
};

struct DuplicateOutcome {
    std::vector<DuplicateDisc> discs;    // every disc walked, in the order of the rows
    std::vector<DuplicateGroup> groups;  // by wasted bytes, largest first; then by name and size
    uint64_t totalWasted = 0;
    bool stopped = false;       // Stop!: the groups are those of the discs walked before it
    int64_t filesKept = 0;      // files that took part (not folders, not below minSize)
    int64_t unreadableLines = 0;  // lines that could not be read; left out
    size_t keyBytes = 0;        // memory the per-file keys took at their peak
};

// Walks the rows of query as they are (a stored SQL command may have made
// them a subset), each disc's file list once, then reads again the lines of
// the files that may have a copy on another disc. progress:
// BeginProgress(rows, true, true), StepProgress(1, 0) after each disc,
// StopRequested read after each; EndProgress in every case once
// BeginProgress succeeded. A failure to read a record propagates (Failure).
DuplicateOutcome FindDuplicates(ResultSet& query, const DuplicateRequest& request, Progress& progress);

}  // namespace mavora
