#pragma once
// The movie search: the movie discs of chosen genres as a semicolon-separated
// list for a spreadsheet. The file, Windows-1250, every line ended by CR LF:
//
//   line   content
//   1      banner: the program and the date of the export
//   2      Poradie;Názov;Dubbing CZ/SK;Poznámka;Žáner
//   3...   one row per listed disc, in catalogue order:
//          PORADIE;NAZOV_CD;dubbing;POZNAMKA + lending suffix;genre text
//
//   dubbing         "Dabované" when SUBOROV_CD < 2, otherwise "Titulky"
//   lending suffix  empty for a disc that is not lent, otherwise
//                   " - požičané: " + POZIC + " (" + D_POZIC + ")"
//   genre text      FlagText of MOV_FLAG (lending/MovieFlags.h)
//
// Names and notes appear as stored (blanks as "_", commas as "@"). A column
// that holds ";", a double quote, CR or LF is put in double quotes with each
// inner quote doubled, so that spreadsheets keep it in its column; every
// other column is written exactly as it is.
//
// A disc is listed when its MOV_FLAG holds the set code of at least one
// chosen genre; the not-a-movie marker and an empty MOV_FLAG never match.
// The walk reads the rows of the result set by index, never moves its
// current record and reads no memo. Text is CP1250 bytes.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "dbase/DbfTable.h"
#include "lending/MovieFlags.h"
#include "shared/Progress.h"

namespace mavora {

std::string MovieCsvBanner(const dbase::DbfDate& exportDate);
std::string MovieCsvHeader();
// One column as the file holds it (quoted only when it must be).
std::string MovieCsvColumn(std::string_view text);

bool MovieDiscWanted(const MovieGenres& wanted, std::string_view movFlag);

// Walks every row of query, stepping progress (1, 0) after each record and
// (0, 1) for each listed one, and appends the row of each listed disc to
// lines. Stops after the record in hand once progress.StopRequested(); the
// rows so far stay in lines. Returns true when the walk was stopped early.
// Throws Failure for a record that cannot be read (lines keep the rows so
// far). The caller opens and closes the progress display around it.
bool CollectMovieRows(const ResultSet& query, const SchemaFlags& flags, const MovieGenres& wanted,
                      Progress& progress, std::vector<std::string>& lines);

// The lines joined, each ended by CR LF.
std::string MovieCsvText(const std::vector<std::string>& lines);
// Writes the file by replacing it whole (lending/ReplaceFile.h).
void WriteMovieCsv(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace mavora
