#pragma once
// Replacing a table's pair of files by a rebuilt pair (internal; used by Pack
// and AddColumn), so that a crash at any instant leaves the old or the new
// table, complete.
//
// Files beside main.dbf during a switch (names follow the real files' case):
//
//   main.dbf.new          the rebuilt table, complete and on disk before the commit
//   main.dbt.new          the rebuilt memo file, likewise (absent for no memo)
//   main.dbf.switch.tmp   the journal while it is being written
//   main.dbf.switch       the journal: its existence is the commit point
//
// Journal text (ASCII, one line each): "mavora table switch", then one line
// per file "<new name>\t<final name>" (memo first, table last), then "end".
//
// Steps: write the .new files and fsync them; write the journal under its
// temporary name, fsync, rename it into place, fsync the folder (commit);
// rename each .new file over its final name, fsync the folder; remove the
// journal, fsync the folder. Recovery (at the next open, under the write
// lock): with a journal, finish the renames it lists and remove it (roll
// forward); without one, remove the .new files and the temporary journal
// (roll back).
#include <filesystem>

namespace mavora::dbase {

class TableSwitch {
public:
    static std::filesystem::path NewName(const std::filesystem::path& file);

    // True when files of an unfinished switch lie beside the table.
    static bool HasLeftovers(const std::filesystem::path& dbfPath);
    // Finishes or rolls back an unfinished switch. The caller holds a lock
    // that keeps any other switch of this table from running.
    static void Recover(const std::filesystem::path& dbfPath);

    // Removes the files of an unfinished switch without finishing it, even
    // past its commit point: for a scratch table that is about to be made
    // anew, whose old switch must not replace the new content later.
    static void Discard(const std::filesystem::path& dbfPath);

    // True once the journal of a switch is in place (past the commit point).
    static bool IsCommitted(const std::filesystem::path& dbfPath);

    // Switches to NewName(dbfPath) and NewName(memoPath), which must be
    // complete and on disk. memoPath is empty when the new table has no memo.
    // A failure before the commit point leaves the old table (the caller
    // removes its .new files); after it, the next Recover finishes the job.
    static void Commit(const std::filesystem::path& dbfPath, const std::filesystem::path& memoPath);
};

}  // namespace mavora::dbase
