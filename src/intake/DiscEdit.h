#pragma once
// The core of the edit command: which discs may get movie flags from the edit
// dialog, and writing what the dialog returns into the selected record.
#include <optional>
#include <string_view>

#include "catalogue/ResultSet.h"

namespace mavora {

// The edit dialog offers its movie-flags button unless the disc is marked
// "XX_NM" (not a movie disc); a marked disc gets it once its stored note
// contains "film" (case-sensitive), so a disc can become a movie disc later.
bool MovieFlagsEditable(std::string_view movFlag, std::string_view storedNote);

// Writes into the current record the name and the note the user changed
// (nullopt: left as stored), exactly as typed (no masking of blanks and
// commas), and posts the record when it has changes, also a flag change the
// record holds. CP1250 text. Nothing changed: nothing is written.
void StoreDiscEdit(ResultSet& query, std::optional<std::string_view> name, std::optional<std::string_view> note);

// Puts the current record into editing and writes the movie-flags dialog's
// result string: its first 16 characters into MOV_FLAG and, only when the
// table has INE_F (hasOtherFlag), the other text into INE_F (empty when the
// string has only 16 characters). Nothing is posted. An unsound result
// string (RequireSoundFlagResult) is refused before the record changes.
void ApplyMovieFlags(ResultSet& query, std::string_view flagResult, bool hasOtherFlag);

}  // namespace mavora
