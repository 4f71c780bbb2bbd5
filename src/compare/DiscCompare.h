#pragma once
// Comparing a disc's stored file list with the disc as it is now, and
// bringing the record up to date.
//
// The disc is walked by the scanner into the same file-list lines a new scan
// stores (ScanCollector), and those lines are matched with the stored ones by
// their path field exactly as stored (the masked form, letter case exact). A
// path on both sides whose size or date differ is a changed entry; the
// attributes are not compared. Lines of the older six-token form are read as
// every reader reads them. A path listed several times is matched pair by
// pair in list order; the ones left over are added or removed.
//
// Sizes: a stored negative size is what a program that kept sizes as signed
// 32-bit numbers wrote for a file of 2 GiB to 4 GiB; it counts as equal to
// the true size with the same lower 32 bits.
//
// Use from a window: CompareDisc on the selected record under the progress
// window, show the three lists, and on the user's word StoreComparison.
// mavora-cli's update runs both in one go.
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/ResultSet.h"
#include "dbase/DbfTable.h"
#include "intake/Scanner.h"
#include "shared/Progress.h"

namespace mavora {

struct ChangedEntry {
    std::string before;  // the stored line
    std::string after;   // the line of the walk
};

struct DiscComparison {
    // Stop! was pressed during the walk: the lists are empty and nothing can
    // be stored.
    bool stopped = false;

    // The disc as read when the comparison began: its running number, name,
    // record number (the ResultSet bookmark) and the record's bytes, against
    // which StoreComparison checks that nothing changed meanwhile.
    int64_t discNumber = 0;
    std::string discName;  // CP1250, as stored
    uint32_t recordNumber = 0;
    dbase::DbfRecord storedRecord;
    int64_t storedCount = 0;  // SUBOROV_CD
    bool storedMusic = false; // CONT_MP3

    // Whole lines (CP1250, without line breaks): added in the order of the
    // walk, removed in stored order, changed in the order of the walk.
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::vector<ChangedEntry> changed;

    // The file list of the walk as the memo stores it, its line count and
    // music flag: what StoreComparison writes.
    std::string memo;
    int64_t entryCount = 0;
    bool music = false;
    // Names of the walk in which a character became "?" (Windows-1250 lacks it).
    int64_t replacedNames = 0;
    // The walk gave exactly the stored memo text.
    bool memoUnchanged = false;

    bool Differs() const { return !added.empty() || !removed.empty() || !changed.empty(); }
    // True when storing would change nothing at all: the same memo text, the
    // same count and the same music flag.
    bool RecordUpToDate() const;
};

// Compares the current record of query with the tree scanner is set to walk
// (SetRootPath; the caller may point its mount table elsewhere).
//
// progress: BeginProgress(stored entry count, true, false) before the walk,
// StepProgress(1, 0) after each entry reported, StopRequested read after
// each; a stop ends the walk and gives a comparison with stopped set.
// EndProgress is called in every case once BeginProgress succeeded.
//
// Failure (nothing compared): no current record, a stored line that cannot
// be read, a tree that cannot be walked whole (the root missing or
// unreadable, a folder inside that cannot be listed, a volume root without
// entries), BeginProgress refused.
DiscComparison CompareDisc(ResultSet& query, Scanner& scanner, Progress& progress);

enum class StoreResult {
    Stored,     // the record holds the new file list, count and music flag
    UpToDate,   // nothing to store: the record already held exactly that
};

// Replaces SUBORY, SUBOROV_CD and CONT_MP3 of the compared disc with those of
// the walk; every other column stays. The record is written by the engine's
// Update under the table's write lock, which checks there that those three
// columns still hold what the comparison read, and that the record is still
// there and not deleted: when another program deleted, updated or renumbered
// the disc meanwhile, Failure says so and nothing is written. The memo
// blocks are written before the record that points at them, so a crash at
// any moment leaves the old or the new list, whole; a failed write (a full
// disk) leaves the old one. A stopped comparison is refused. query is moved
// to the disc and its row shows the new values afterwards.
StoreResult StoreComparison(ResultSet& query, const DiscComparison& comparison);
// The same, taking the walk's file list from comparison instead of copying
// it (memo is empty afterwards, the rest stays): for a caller that has no
// further use for it, as a list of hundreds of thousands of entries is
// megabytes.
StoreResult StoreComparison(ResultSet& query, DiscComparison&& comparison);

}  // namespace mavora
