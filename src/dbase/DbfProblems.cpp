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

}  // namespace mavora::dbase::problem
