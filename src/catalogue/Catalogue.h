#pragma once
// The catalogue table main.dbf: its columns, the schema level, numbering of
// new records and the start-up backup copies.
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/ResultSet.h"
#include "dbase/DbfTable.h"
#include "shared/ProgramInfo.h"

namespace mavora {

// Column names, in their fixed order (the grid hides columns by position).
inline constexpr const char* kPORADIE = "PORADIE";
inline constexpr const char* kNAZOV_CD = "NAZOV_CD";
inline constexpr const char* kCONT_MP3 = "CONT_MP3";
inline constexpr const char* kSUBOROV_CD = "SUBOROV_CD";
inline constexpr const char* kSUBORY = "SUBORY";
inline constexpr const char* kPOZNAMKA = "POZNAMKA";
inline constexpr const char* kIN_DATE_1 = "IN_DATE_1";
inline constexpr const char* kPOZIC = "POZIC";
inline constexpr const char* kD_POZIC = "D_POZIC";
inline constexpr const char* kMOV_FLAG = "MOV_FLAG";
inline constexpr const char* kINE_F = "INE_F";

inline constexpr const char* kCatalogueTable = "main.dbf";
inline constexpr const char* kCatalogueSql = "select * from main.dbf";

// Today by the user's clock (shared/Clock.h), as the catalogue stores a
// date. The windows and mavora-cli's commands read it and hand it down.
dbase::DbfDate LocalToday();

// The eleven columns with the widths a new catalogue is created with.
std::vector<dbase::FieldDef> CatalogueColumns();

// Creates an empty catalogue main.dbf/main.dbt in dir; refuses, changing
// nothing, when either file exists.
void CreateCatalogue(const std::filesystem::path& dir);

struct SchemaFlags {
    bool HasInsertDate = false;
    bool HasLending = false;
    bool HasMovieFlags = false;
    bool HasOtherFlag = false;
    bool HasLentMedia = false;  // set by the lent-media list, not by detection
    int Level() const;          // 0..4: the upgrade steps whose columns are there
};

// Looks the optional columns up in order (IN_DATE_1; POZIC then D_POZIC;
// MOV_FLAG; INE_F); the first missing one ends the detection silently, so
// each flag implies the ones before it. HasLentMedia is left false.
SchemaFlags DetectSchemaLevel(const ResultSet& query);

// PORADIE for a new record: the number of records before the insert plus 1.
int64_t NextRunningNumber(const ResultSet& query);

// Numbers the new record of query (in Insert): NextRunningNumber now, for
// what the windows show, and again when the record is posted, from the
// live records in the table at that moment, under the append's write lock.
// So two programs adding discs at once never give the same number twice.
void NumberNewRecord(ResultSet& query);
// The same for a batch of new records (ResultSet::AppendRecords): numbered
// one after another from the live records in the table when the batch is
// appended, under its write lock.
dbase::DbfTable::BeforeAppendBatch NumberNewRecords();

// Copies main.dbf and main.dbt of programDir to BACKUP_main.dbf and
// BACKUP_main.dbt in the same folder, overwriting earlier copies, but only
// when the catalogue opens cleanly: the engine opens it, and its record count
// agrees with the length of main.dbf. Otherwise, and when a copy fails, the
// earlier copies stay as they were and the result is false; the caller
// ignores it.
bool MakeStartupBackups(const std::filesystem::path& programDir);

// Before the program's first look at the user's data folder
// (ProgramPlace::userData): makes the folder (its last part for its owner
// only: lending notes name people) and, when it holds neither main.dbf nor
// main.dbt under any letter case, an empty catalogue there, the one
// `mavora-cli create` makes, so the first start shows an empty main window.
// A portable program folder is left as it is. True when a catalogue was
// created; throws Failure when the folder or the table cannot be made.
bool PrepareProgramPlace(const ProgramPlace& place);

}  // namespace mavora
