#pragma once
// The catalogue's own files, main.dbf and main.dbt, are written by the table
// engine alone. Every other writer of a file (reports, CSV, RTF, backups,
// the settings file and its copies, the statistics file, the movie and
// lending lists) calls RefuseCatalogueTarget on its target first, so that no
// save dialog, --out option or settings path puts its bytes over them.
//
// A target is a file of the catalogue when, with symbolic links followed
// (also a last link that points at a file not there yet, which opening for
// writing would create):
//   - its name is main.dbf or main.dbt in any letter case and its folder
//     holds main.dbf or main.dbt in any letter case: the engine finds the
//     pair ignoring letter case, so MAIN.DBT beside main.dbf is its memo;
//   - it is a file of a table open in this process, by identity (another
//     name or a hard link of the same file) or by its name in that table's
//     folder ignoring letter case. The engine registers each table it opens
//     (RegisterCatalogueFiles) and drops it when the table closes.
#include <filesystem>
#include <vector>

namespace mavora {

// Throws WordedFailure "<target>: this is a file of the catalogue itself;
// nothing may be written over it" when target is one (see above). A target
// that cannot be resolved (an empty path, a folder that is not there) is
// left to the writer, which fails on it with its own reason.
void RefuseCatalogueTarget(const std::filesystem::path& target);
bool IsCatalogueTarget(const std::filesystem::path& target);

// The file that opening target for writing would write, as the refusal above
// sees it: the folders with their links resolved, and a last component that
// is a link followed to where it points, existing or not. After a loop of
// links the result is still a link. Empty when it cannot be resolved.
std::filesystem::path ResolveWriteTarget(const std::filesystem::path& target);

// The files of an open table, under owner (any address unique while the
// table is open). Registering the same owner again replaces its files.
void RegisterCatalogueFiles(const void* owner, const std::vector<std::filesystem::path>& files);
void UnregisterCatalogueFiles(const void* owner) noexcept;

}  // namespace mavora
