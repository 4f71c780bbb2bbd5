#pragma once
// The engine's failure texts for damage and for other programs, one function
// per kind with its parameters, so that each is worded in one place (and can
// be worded again in another language). The file ("main.dbf in /x") is put
// in front by io::Fail; these give the part after it.
#include <cstdint>
#include <string>
#include <string_view>

namespace mavora::dbase::problem {

// The header's record count disagrees with the length of the file by more
// than the one record an interrupted append leaves behind.
std::string CountMismatch(uint32_t stored, uint32_t complete);
// A write refused for that reason.
std::string WriteRefusedForCount(uint32_t stored, uint32_t complete);

// A file whose first bytes fit no dBASE table (a memo file given as the table).
std::string NotATable();

// The write lock stayed taken for the whole wait.
std::string CatalogueHeld(int milliseconds);

// A table whose memo file may only be read.
std::string MemoReadOnly(std::string_view memoName);

// A pack or column addition interrupted after its commit point that this
// program may not finish (no write permission).
std::string UnfinishedSwitch();

// "record 3 (PORADIE 7)": a record by its position (1-based) and, when the
// table has a label column, by that column's stored text.
std::string RecordLabel(uint32_t recno, std::string_view labelColumn, std::string_view labelText);

// What a repair changed, one line each (after "main.dbf in /x: record 3: ").
std::string CountRepaired(uint32_t stored, uint32_t now);
std::string FlagRepaired(uint8_t flag);
std::string CellBlanked(std::string_view column, std::string_view stored);
std::string MemoKeptToEnd(uint32_t block);
std::string MemoDropped(uint32_t block);
std::string SharedMemoRepaired(std::string_view first, std::string_view second, uint64_t block);

// A deletion flag other than blank or "*", as check reports it.
std::string DamagedFlag(uint8_t flag);

}  // namespace mavora::dbase::problem
