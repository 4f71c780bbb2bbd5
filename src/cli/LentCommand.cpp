#include <iostream>

#include "cli/LendingCli.h"
#include "lending/Lending.h"
#include "lending/QuietProgress.h"

namespace mavora::cli {
namespace {

// The lent-media list of the catalogue in DIR as CSV (name,date,note), in
// catalogue order, built as the main window builds it. A table without the
// lending columns has no lent discs: the header alone, and a note on stderr.
int RunLent(const std::string& dir, std::ostream& out) {
    RequireGiven(dir, "DIR");

    ResultSet query;
    OpenWholeCatalogue(query, dir);
    const SchemaFlags flags = DetectSchemaLevel(query);
    if (!flags.HasLending) std::cerr << "mavora-cli: " << MissingLendingUpgrade(query) << '\n';
    QuietProgress progress;
    LentList list;
    RebuildLentList(query, flags, progress, list);
    WriteLentHeader(out);
    for (const LentEntry& entry : list) WriteLentRow(out, entry);
    return 0;
}

}  // namespace

CliRun AddLent(CLI::App& command) {
    command.description("Lists the lent discs.");
    return AddFolderCommand(command, RunLent);
}

}  // namespace mavora::cli
