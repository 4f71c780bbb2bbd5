#pragma once
// Turning the volumes of another cataloguer into catalogue records, each
// stored exactly as a scanned disc is stored (intake/DiscIntake.h): the same
// file-list lines in breadth-first order, the same entry count, music flag,
// movie recognition, running number and masked name.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "dbase/DbfTable.h"
#include "import/ImportModel.h"
#include "intake/DiscIntake.h"
#include "shared/Progress.h"

namespace mavora::import {

// One volume made ready to store: CP1250 text cut to the column widths.
struct PreparedDisc {
    std::string name;  // CP1250, cut to NAZOV_CD; masked when stored
    std::string note;  // CP1250, cut to POZNAMKA
    std::string borrower;  // CP1250, empty when not lent
    std::string memo;  // the file list, each line ended by CR LF
    int64_t entryCount = 0;
    bool music = false;
    dbase::DbfDate inserted;
    std::string displayName;  // UTF-8, for the report line
};

struct PrepareStats {
    int64_t replacedCharacters = 0;  // characters stored as "?"
    int64_t withoutExtension = 0;    // files left out as a scan leaves them out
};

// The file list of one volume as the scanner writes it: folders first
// rebuilt from the paths where the format lists files only, then the
// entries folder by folder in breadth-first order (each folder's entries in
// the order of the file). Files without a dot in the name and names ending
// in "." give no line, as in a scan. An entry without a date takes
// fallback.
PreparedDisc PrepareDisc(const ImportVolume& volume, int nameWidth, int noteWidth, const dbase::DbfDate& today,
                         PrepareStats& stats);

enum class SkipReason { None, AlreadyThere, FlagsNotGiven };

// Every volume of a book made ready to store, in the book's order.
struct PreparedBook {
    std::vector<PreparedDisc> discs;
    PrepareStats stats;
};

// Prepares the volumes of a book on a thread of its own as the reader tells
// of them (ReadOptions::volumeRead), so that a large file is converted while
// the rest of it is still being read, as the two sides of a pipe work.
class DiscPreparer {
public:
    // The column widths of query's table, as ImportBookInto takes them.
    DiscPreparer(const ResultSet& query, const dbase::DbfDate& today);
    ~DiscPreparer();
    DiscPreparer(const DiscPreparer&) = delete;
    DiscPreparer& operator=(const DiscPreparer&) = delete;

    // A volume read whole; it must stay unchanged and in place until Finish
    // or Abandon.
    void Add(const ImportVolume& volume);
    // Stops: the volumes added are not read any more (the read failed).
    void Abandon();
    // The prepared discs of book: those added (when they are book's first
    // volumes, in order), the others prepared here.
    PreparedBook Finish(const ImportBook& book);

private:
    void Run();

    int m_nameWidth;
    int m_noteWidth;
    dbase::DbfDate m_today;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<const ImportVolume*> m_waiting;
    std::vector<const ImportVolume*> m_added;
    std::vector<PreparedDisc> m_discs;  // of m_added, in order
    PrepareStats m_stats;
    bool m_end = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

struct VolumeOutcome {
    std::string name;  // UTF-8
    int64_t entryCount = 0;
    int64_t number = 0;  // PORADIE given; 0 when not stored
    std::string skipped;  // why it was not stored, in English; empty when stored
    SkipReason reason = SkipReason::None;
};

struct ImportResult {
    std::vector<VolumeOutcome> volumes;
    int64_t added = 0;
    int64_t skipped = 0;
    PrepareStats stats;
    bool lendingDropped = false;  // borrowers the table has no columns for
    bool stopped = false;         // Stop! ended the import before its last volume
};

// Prepares every volume of book, then stores them. A volume whose masked
// name and file list equal a record already in the table (or one taken
// earlier in this run) is skipped. The records are written in batches
// (ResultSet::AppendRecords): each record is stored whole or not at all, and
// a failure names the volume it stopped at and how many were stored before
// it. With dryRun nothing is written; the outcome says what would have been
// done. choices answers the questions of storing a disc (the movie flags).
//
// progress, when given, is begun with the number of volumes, stepped once
// per volume (searched 1, found 1 when the volume is or would be added) and
// ended on every way out. Its StopRequested() is read after each volume:
// the volumes handled up to there are stored (and reported), the rest are
// left, and stopped is set. Importing the same file again then adds only
// those left, as they are no duplicates.
//
// prepared, when given, holds the discs of book already prepared (a
// DiscPreparer's; taken from it); else they are prepared here.
ImportResult ImportBookInto(ResultSet& query, const SchemaFlags& flags, const ImportBook& book,
                            const dbase::DbfDate& today, IntakeChoices& choices, bool dryRun,
                            Progress* progress = nullptr, PreparedBook* prepared = nullptr);

}  // namespace mavora::import
