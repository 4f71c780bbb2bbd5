#pragma once
// The catalogue as a text file for people to read: every record of the
// result set with its whole file list. Nothing reads the file back.
//
//   Mavora
//   ...Database export: main.dbf  --> /home/jana/katalog.txt
//   Total records: 2.
//   Date and time stamp: 5.3.2003 9:05:07
//   (empty)
//   then for each record:
//   (empty)
//   PORADIE: NÁZOV:           MP3:  SÚBOROV: POZNÁMKA:
//   12       Zaloha_2002_janu False 3        moje dokumenty          (73 characters)
//    Files:
//     \Dokumenty\list.doc, Attributes: A---, Date: 3.1.2002, Size: 24576
//   and at the end, also after a failure:
//   (empty)
//   ...Export stopped: 3 of 5 records written.         (after Stop! only)
//   ...Export failed after 1 of 5 records: <reason>    (after a failure only)
//   ...Export end. Stamp: 5.3.2003 9:05:09
//
// "Total records" of the head is the count of the result set, written before
// the walk; a stopped or failed file says in its last lines how many records
// it holds whole (a failure may leave the start of one more before it).
// Windows-1250, every line ended by CR LF. The data line puts each value
// under the first letter of its caption (columns 1, 10, 27, 33, 42), cut or
// padded with blanks to 8, 16, 5, 8 and 32 characters. File-list lines are
// written with their tokens as stored; the older six-token form gets its
// three date pieces joined; empty lines are left out.
#include <filesystem>
#include <string>
#include <string_view>

#include "catalogue/ResultSet.h"
#include "maintenance/ReportStamp.h"
#include "maintenance/WalkOutcome.h"
#include "shared/Progress.h"

namespace mavora {

// Exactly n characters: the first n of text, or text followed by blanks.
std::string PadOrCut(std::string_view text, size_t n);

// Writes the export of query to file (created or truncated) under progress,
// one step per record.
//
// The bound controls are suspended for the walk; afterwards query stands on
// its first record. Stop! ends the export after the record in hand, with the
// stopped trailer and outcome Stopped. A failure (the file cannot be created or
// written, a column is missing, a file-list line of one, two, three or five
// tokens) ends the export where it happened: what was written so far stays,
// the trailer follows when the file is open, and the outcome is Failed. When
// the progress display cannot be opened, no file is touched (NoProgress).
WalkResult ExportCatalogueToText(ResultSet& query, const std::filesystem::path& file, Progress& progress,
                                 const ReportClock& clock);

}  // namespace mavora
