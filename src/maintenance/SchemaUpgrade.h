#pragma once
// The four schema upgrades of the service menu. Each brings the catalogue
// table to a level by appending that level's columns:
//
//   level  columns
//   1      IN_DATE_1 (date)
//   2      POZIC (character 64), D_POZIC (date)
//   3      MOV_FLAG (character 16); then every record whose note lacks "film"
//          gets "XX_NM", the not-a-movie marker
//   4      INE_F (character 64)
//
// Files in the catalogue's folder (each written anew by an upgrade):
//
//   _main.dbf, _main.dbt          working copy; the upgraded table is built
//                                 in it and stays behind afterwards
//   main.dbf.bak, main.dbt.bak    the table as it was before the last upgrade
//
// The table is held exclusively for the whole upgrade, so it fails, changing
// nothing, while another program has it open. Every copy is checked and on
// disk before the next step; the copies are made under temporary names and
// renamed into place as pairs. The upgraded table replaces main.dbf/main.dbt
// through the engine's crash-safe switch: a crash at any instant leaves the
// old table or the new one, complete, and the backups hold the old one once
// the new one can be there.
#include <filesystem>
#include <string>
#include <vector>

#include "maintenance/TableComponent.h"

namespace mavora {

// What an upgrade shows while it runs: the message board and its waits.
class UpgradeBoard {
public:
    virtual ~UpgradeBoard() = default;
    virtual void ShowBoard() {}
    virtual void SetBoardText(const std::string& /*utf8*/) {}
    virtual void Delay(int /*ms*/) {}
    virtual void HideBoard() {}
};

// The columns of a level (1..4), in the order they are appended.
std::vector<NewFieldDesc> UpgradeColumns(int level);

enum class UpgradeOutcome { Upgraded, AlreadyDone };

// Runs upgrade level on the catalogue main.dbf of dir, through table1 for
// the working copy. The test for "already done" looks at the table's columns
// as they are now: when all of the level's columns exist nothing is written
// (not even the backups); otherwise the missing ones are appended. Throws
// Failure, with main.dbf/main.dbt unchanged, when anything before the switch
// fails. The caller closes its own result set first and reopens it after.
UpgradeOutcome UpgradeCatalogue(const std::filesystem::path& dir, int level, TableComponent& table1,
                                UpgradeBoard& board);

// "DB: Databáza už je updatovaná na režim n" (UTF-8).
std::string AlreadyUpgradedText(int level);

// The level-3 conversion: writes "XX_NM" into MOV_FLAG of every live record
// whose POZNAMKA does not contain "film" (case-sensitive). Records are
// written in place and made durable once at the end. Returns how many were
// marked.
int MarkNonMovieDiscs(dbase::DbfTable& table);

}  // namespace mavora
