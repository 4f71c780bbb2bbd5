#include <iostream>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "maintenance/CataloguePack.h"
#include "maintenance/Renumber.h"

namespace mavora::cli {
namespace {

struct DeleteArgs {
    std::string dir;
    std::string number;
    bool reindex = false;
};

// Deletes disc N, packs the table and, with --reindex, renumbers the discs
// 1..n in stored order: the delete command of the program with Yes to both
// questions (or No to the second). The table is held exclusively from the
// delete to the end of the pack, so another program holding it open makes
// the command fail with nothing changed.
int RunDelete(const DeleteArgs& args, std::ostream& out) {
    const bool reindex = args.reindex;
    const int64_t number = ParseDiscNumber(args.number);

    ResultSet query;
    OpenWholeCatalogue(query, RequireGiven(args.dir, "DIR"));
    if (reindex && NumbersLackOnly(query, number)) {
        // What this command leaves when it stops after the delete and before
        // the renumbering: running it again finishes the job.
        std::string report = "disc " + std::to_string(number) + " is deleted already (the numbers lack only it)";
        if (query.Table()->CountLive() != query.Table()->RecordCount()) {
            TableComponent table1;
            PackCatalogue(table1, query);
            report += "; packed, " + std::to_string(query.RecordCount()) + " discs remain";
        }
        report += "; renumbered 1 to " + std::to_string(RenumberResultSet(query));
        out << report << '\n';
        return 0;
    }
    GoToDisc(query, number);
    const std::string name = query.GetText(kNAZOV_CD);
    TableComponent table1;
    try {
        DeleteDisc(table1, query);
    } catch (const DiscLeftDeleted& failure) {
        // Not a plain failure: the disc did not stay as it was.
        std::cerr << "mavora-cli: " << failure.what() << '\n';
        return 3;
    }
    std::string report = "deleted disc " + std::to_string(number) + " " + Quoted(name) + "; packed, " +
                         std::to_string(query.RecordCount()) + " discs remain";
    if (reindex) {
        const int renumbered = RenumberResultSet(query);
        report += "; renumbered 1 to " + std::to_string(renumbered);
    }
    out << report << '\n';
    return 0;
}

}  // namespace

CliRun AddDelete(CLI::App& command) {
    command.description("Deletes disc N and packs the table.");
    auto args = std::make_shared<DeleteArgs>();
    AddCatalogueDir(command, args->dir);
    AddDiscNumber(command, args->number);
    command.add_flag("--reindex", args->reindex, "then numbers the discs 1 to n in stored order");
    return [args](std::ostream& out) { return RunDelete(*args, out); };
}

}  // namespace mavora::cli
