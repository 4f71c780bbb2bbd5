#pragma once
// Opening a damaged table for DbfTable::Repair.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbase/DbfTable.h"

namespace mavora::dbase {

// Opens a table exclusively for Repair, past damage that Repair mends: a
// header whose version byte, header length, record length or descriptor end
// contradict the column descriptors is taken as they describe it
// (DbfHeader::Salvage), and a memo file that is missing or cannot be read is
// left closed (Repair then writes a new one; the memos are lost). salvaged
// gets one line for each such finding, with the file's name in front. Damage
// the descriptors do not explain fails as DbfTable::Open does.
std::unique_ptr<DbfTable> OpenTableForRepair(const std::filesystem::path& dbfPath, std::vector<std::string>& salvaged);

}  // namespace mavora::dbase
