#include "dbase/DbfProblems.h"

namespace mavora::dbase::problem {

std::string CountMismatch(uint32_t stored, uint32_t complete) {
    return "the header counts " + std::to_string(stored) + " records, but the file holds " + std::to_string(complete) +
           " complete records";
}

std::string WriteRefusedForCount(uint32_t stored, uint32_t complete) {
    return CountMismatch(stored, complete) +
           "; nothing is written into the table until it is repaired (mavora-cli repair)";
}

std::string NotATable() { return "the file is not a dBASE table (its header fits no dBASE version)"; }

std::string CatalogueHeld(int milliseconds) {
    const int seconds = (milliseconds + 999) / 1000;
    return "another program holds the catalogue and has not let it go for " + std::to_string(seconds) +
           (seconds == 1 ? " second" : " seconds") + "; close that program and try again";
}

std::string MemoReadOnly(std::string_view memoName) {
    return "the memo file " + std::string(memoName) + " may only be read, so the table is open for reading only";
}

std::string UnfinishedSwitch() {
    return "an interrupted pack or column addition must be finished first, by a user who may write in this folder";
}

std::string RecordLabel(uint32_t recno, std::string_view labelColumn, std::string_view labelText) {
    std::string label = "record " + std::to_string(uint64_t(recno) + 1);
    if (!labelColumn.empty() && !labelText.empty())
        label += " (" + std::string(labelColumn) + " " + std::string(labelText) + ")";
    return label;
}

namespace {
std::string Hex(uint8_t b) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}
}  // namespace

std::string CountRepaired(uint32_t stored, uint32_t now) {
    return "the header count " + std::to_string(stored) + " is now " + std::to_string(now) +
           ", the records the file holds";
}

std::string FlagRepaired(uint8_t flag) {
    return "the deletion flag " + Hex(flag) + " is now blank (the record is present, as it was read)";
}

std::string CellBlanked(std::string_view column, std::string_view stored) {
    return "the column " + std::string(column) + " held \"" + std::string(stored) + "\", which could not be read; it is now blank";
}

std::string MemoKeptToEnd(uint32_t block) {
    return "memo block " + std::to_string(block) + " had no end marker; its text is kept up to the end of the file";
}

std::string MemoDropped(uint32_t block) {
    return "memo block " + std::to_string(block) + " lay outside the memo file or was damaged; the pointer is cleared";
}

std::string SharedMemoRepaired(std::string_view first, std::string_view second, uint64_t block) {
    return "the memos of " + std::string(first) + " and " + std::string(second) + " overlapped at block " +
           std::to_string(block) + "; each now has its own copy";
}

std::string DamagedFlag(uint8_t flag) {
    return "the deletion flag is " + Hex(flag) + " (neither blank nor \"*\"; read as a present record)";
}

}  // namespace mavora::dbase::problem
