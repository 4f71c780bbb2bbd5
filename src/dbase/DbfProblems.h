#pragma once
// The engine's failure texts (damage, other programs, the file system's error
// numbers, refused writes), one function per kind with its parameters, each
// worded once in English (mavora-cli, the scripts) and once in Slovak (the
// windows). The file ("main.dbf in /x") is put in front by io::Fail; these
// give the part after it.
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/WordedFailure.h"

namespace mavora::dbase::problem {

// The header's record count disagrees with the length of the file by more
// than the one record an interrupted append leaves behind.
std::string CountMismatch(uint32_t stored, uint32_t complete, Language language = Language::English);
// A write refused for that reason.
std::string WriteRefusedForCount(uint32_t stored, uint32_t complete, Language language = Language::English);
// One whole record lies beyond the count (record is its 1-based number): a
// writer counts it when it next opens the table.
std::string UncountedRecord(uint32_t record, uint32_t stored, Language language = Language::English);

// A change refused because another program changed the same column (or
// deleted or restored the record) since the change read the record.
std::string ChangedMeanwhile(std::string_view column, Language language = Language::English);
std::string DeletedMeanwhile(bool deleted, Language language = Language::English);

// A catalogue looked for where there is none.
std::string NoFolder(Language language = Language::English);
std::string NoTable(Language language = Language::English);
std::string NoMemoFile(Language language = Language::English);

// A file whose first bytes fit no dBASE table (a memo file given as the table).
std::string NotATable(Language language = Language::English);

// The write lock stayed taken for the whole wait.
std::string CatalogueHeld(int milliseconds, Language language = Language::English);

// A table whose memo file may only be read.
std::string MemoReadOnly(std::string_view memoName, Language language = Language::English);

// A pack or column addition interrupted after its commit point that this
// program may not finish (no write permission).
std::string UnfinishedSwitch(Language language = Language::English);

// "record 3 (PORADIE 7)": a record by its position (1-based) and, when the
// table has a label column, by that column's stored text.
std::string RecordLabel(uint32_t recno, std::string_view labelColumn, std::string_view labelText, Language language = Language::English);

// What a repair changed, one line each (after "main.dbf in /x: record 3: ").
std::string CountRepaired(uint32_t stored, uint32_t now, Language language = Language::English);
std::string FlagRepaired(uint8_t flag, Language language = Language::English);
std::string CellBlanked(std::string_view column, std::string_view stored, Language language = Language::English);
std::string MemoKeptToEnd(uint32_t block, Language language = Language::English);
std::string MemoDropped(uint32_t block, Language language = Language::English);
std::string SharedMemoRepaired(std::string_view first, std::string_view second, uint64_t block, Language language = Language::English);

// A repair of a header that the column descriptors still describe: what it
// took from them in place of the stored value.
std::string VersionRepaired(uint8_t stored, uint8_t now, Language language = Language::English);
std::string HeaderLengthRepaired(uint32_t stored, uint32_t now, Language language = Language::English);
std::string RecordLengthRepaired(uint32_t stored, uint32_t now, Language language = Language::English);
std::string DescriptorEndRepaired(std::string_view lastColumn, Language language = Language::English);
// A memo file that could not be used (why: its own failure text): the repair
// goes on without it, and every memo of the table is lost.
std::string MemoFileUnusable(std::string_view why, Language language = Language::English);
// How many records lost the memo of a column in a repair.
std::string MemosLost(std::string_view column, uint64_t records, Language language = Language::English);
// A memo pointer that lands inside the memo of an earlier block (first), not
// at the start of a memo: the text there is not this record's.
std::string MemoInsideAnother(uint32_t block, uint32_t first, Language language = Language::English);
// Text bytes the code page leaves undefined, replaced by "?".
std::string UndefinedBytesReplaced(std::string_view column, size_t count, Language language = Language::English);

// A deletion flag other than blank or "*", as check reports it.
std::string DamagedFlag(uint8_t flag, Language language = Language::English);

}  // namespace mavora::dbase::problem

namespace mavora::dbase::problem {

// A system call on a file that failed with the error number err. other names
// the second file of a rename or a copy.
enum class Step { Open, Create, ReadSize, Read, Write, Truncate, Flush, Rename, Remove, OpenFolder, FlushFolder, Lock, Copy };
std::string StepFailed(Step step, std::string_view other, int err, Language language = Language::English);

std::string FileMissing(Language language = Language::English);
std::string FileExists(Language language = Language::English);
// A file created anew over a table or memo file that is there.
std::string TableFileExists(Language language = Language::English);
// A read of size bytes that should have been there ends at the end of the file.
std::string FileEndsBefore(uint64_t offset, Language language = Language::English);
// The copy of from came out shorter or longer than the file.
std::string CopyIncomplete(std::string_view from, uint64_t copied, uint64_t size, Language language = Language::English);

// The header of a table.
std::string TooShortForHeader(uint64_t fileSize, Language language = Language::English);
std::string Dbase7Table(uint8_t version, Language language = Language::English);
std::string UnknownVersion(uint8_t version, Language language = Language::English);
std::string HeaderTooSmall(uint32_t headerLength, Language language = Language::English);
std::string HeaderBeyondFile(uint32_t headerLength, uint64_t fileSize, Language language = Language::English);
std::string FileEndsInHeader(Language language = Language::English);
std::string NoDescriptorEnd(uint32_t headerLength, Language language = Language::English);
std::string DescriptorsPastHeader(uint32_t headerLength, Language language = Language::English);
std::string DamagedColumnName(int index, Language language = Language::English);
std::string ColumnTwice(std::string_view name, Language language = Language::English);
std::string UnreadableColumnType(std::string_view name, std::string_view type, Language language = Language::English);
std::string NoColumns(Language language = Language::English);
std::string RecordLengthMismatch(uint32_t stored, int needed, Language language = Language::English);

// The width rules of a column of the type typeWord ("character", "numeric",
// "logical", "date", "memo"); empty when length and decimals keep them.
std::string ColumnWidthProblem(std::string_view typeWord, int length, int decimals, Language language = Language::English);
// A column whose stored descriptor breaks those rules.
std::string DamagedColumn(std::string_view name, std::string_view widthProblem, Language language = Language::English);

// A table being defined or given a column.
std::string InvalidColumnName(std::string_view name, Language language = Language::English);
std::string UnknownColumnType(std::string_view name, Language language = Language::English);
std::string BadColumnWidth(std::string_view name, std::string_view widthProblem, Language language = Language::English);
std::string NeedsAColumn(Language language = Language::English);
std::string AtMost255Columns(Language language = Language::English);
std::string No256thColumn(Language language = Language::English);
std::string RecordTooLong(Language language = Language::English);
std::string ColumnExists(std::string_view name, Language language = Language::English);

// Opening and writing a table.
std::string OpenForReadingOnly(Language language = Language::English);
std::string ReopenAfterSwitch(Language language = Language::English);
std::string OpenElsewhere(Language language = Language::English);
std::string HeldExclusively(Language language = Language::English);
std::string KeepsChanging(Language language = Language::English);
std::string NewFileLocked(Language language = Language::English);
std::string NoMemoColumnFile(Language language = Language::English);
// "repaired", "packed", "column", "replaced": what needs the table to itself.
enum class ExclusiveUse { Repair, Pack, AddColumn, Replace, Rewrite };
std::string NeedsExclusive(ExclusiveUse use, Language language = Language::English);
std::string RecordBeyondEnd(uint64_t record, uint32_t records, Language language = Language::English);
std::string TableFull(Language language = Language::English);
std::string NewMemoInPlace(Language language = Language::English);
std::string DamagedJournal(Language language = Language::English);
// A record the engine did not read from this table.
std::string ForeignRecord(Language language = Language::English);

// The memo file.
std::string TooShortForMemoHeader(uint64_t got, Language language = Language::English);
std::string BadMemoBlockSize(uint32_t size, Language language = Language::English);
enum class MemoDamage { InsideHeader, BeyondEnd, PastEnd, NoBlockHeader, NoEndMarker };
// where: the record whose memo it is ("record 3 (PORADIE 7)"), or empty.
std::string DamagedMemoBlock(std::string_view where, uint32_t block, MemoDamage damage, Language language = Language::English);
std::string MemoLengthTooSmall(std::string_view where, uint32_t block, uint32_t length, Language language = Language::English);
std::string MemoHolds1A(Language language = Language::English);
std::string MemoTooLong(Language language = Language::English);
std::string MemoFileFull(Language language = Language::English);
std::string MemoKindsDiffer(Language language = Language::English);

// A cell whose stored text cannot be read (after "main.dbf: record 3: ").
std::string CellNotANumber(std::string_view column, std::string_view text, Language language = Language::English);
std::string CellNotAWholeNumber(std::string_view column, std::string_view text, Language language = Language::English);
std::string CellNumberTooLarge(std::string_view column, std::string_view text, Language language = Language::English);
std::string CellNotALogical(std::string_view column, std::string_view text, Language language = Language::English);
std::string CellNotADate(std::string_view column, std::string_view text, Language language = Language::English);
std::string DamagedMemoPointer(std::string_view column, std::string_view text, Language language = Language::English);
// A value that does not fit the column it is written to.
std::string ValueNotANumber(std::string_view column, std::string_view text, Language language = Language::English);
std::string NumberTooWide(std::string_view column, std::string_view number, int width, Language language = Language::English);
std::string ValueNotALogical(std::string_view column, std::string_view text, Language language = Language::English);
std::string ValueNotADate(std::string_view column, std::string_view text, Language language = Language::English);
std::string InvalidDate(std::string_view column, int year, int month, int day, Language language = Language::English);
// A record used against its table's columns (a fault of the calling code).
std::string NoTableOfRecord(Language language = Language::English);
std::string NoColumnNumber(int field, size_t columns, Language language = Language::English);
// use: "read as a number", "written as text", ... as the caller says it.
std::string WrongColumnUse(std::string_view column, std::string_view typeWord, std::string_view use,
                           Language language = Language::English);

// The record not yet in the table, as failure texts name it.
std::string NewRecordLabel(std::string_view labelColumn, std::string_view labelText, Language language = Language::English);

}  // namespace mavora::dbase::problem
