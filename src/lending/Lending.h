#pragma once
// Lending and return of a disc. The state lives in two columns of the
// catalogue record, which only tables upgraded to schema level 2 have:
//
//   D_POZIC  date  the day the disc was lent; a disc is lent exactly when
//                  D_POZIC is not empty (the only test of the state)
//   POZIC    C 64  the note (to whom, why), every blank stored as "_"; may
//                  be empty while the disc is lent
//
// A returned disc has both columns empty; no history is kept. The note
// history of the lending dialog (what was typed, blanks and all) is kept in
// mavora.ini, section Pozic_f, and copied to pozic.ini after every confirmed
// lending dialog: one item a line, CR LF, CP1250. The program never reads
// pozic.ini. All text here is CP1250 bytes.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"

namespace mavora {

inline constexpr const char* kNoteHistorySection = "Pozic_f";
inline constexpr const char* kNoteHistoryCopyName = "pozic.ini";

// The note as POZIC keeps it: every blank becomes "_".
std::string StoredLendingNote(std::string_view typed);

// Whether the current record is lent (D_POZIC not empty).
bool IsLent(const ResultSet& query);

// Mark the current record lent on date with the typed note, or returned.
// Each puts the record into editing, which reads it afresh from the file,
// and refuses with a Failure, leaving the record as it was, when the disc is
// not in the state the action needs (already lent, or not lent): another
// program may have changed it since it was shown. Neither posts.
void LendDisc(ResultSet& query, std::string_view typedNote, const dbase::DbfDate& date);
void ReturnDisc(ResultSet& query);

// Appends the typed note to the history unless an item equal to it ignoring
// letter case is there; true when it was appended.
bool AddToNoteHistory(std::vector<std::string>& history, std::string_view typed);

// The items of the note history joined as pozic.ini holds them. A line break
// inside an item becomes a blank, as in mavora.ini, so that each item stays
// one line.
std::string NoteHistoryCopyText(const std::vector<std::string>& history);
// Writes pozic.ini by replacing the file whole (lending/ReplaceFile.h).
void WriteNoteHistoryCopy(const std::filesystem::path& file, const std::vector<std::string>& history);

// Empty when the open table has the lending columns as the schema detection
// sees them; otherwise a text naming the upgrades of the service menu that
// are missing, for a refusal ("main.dbf: ... run ... first").
std::string MissingLendingUpgrade(const ResultSet& query);

}  // namespace mavora
