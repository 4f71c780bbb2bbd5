#include <filesystem>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "cli/CtrlC.h"
#include "catalogue/QuietProgress.h"
#include "maintenance/TextExport.h"
#include "shared/Failure.h"

namespace mavora::cli {
namespace {

struct ExportArgs {
    std::string dir;
    std::string file;
};

// Writes FILE exactly as the program's "Export..." does, from every record
// of the catalogue of DIR. The head names FILE by its full path, as the save
// dialog gives it. A failure leaves what was written, with the trailer that
// says so, and exits 1 with its reason; Ctrl+C ends the export after the
// record in hand in the same way ("export stopped: ...", exit 1).
int RunExport(const ExportArgs& args, std::ostream&) {
    ResultSet query;
    query.SetDatabaseDir(RequireGiven(args.dir, "DIR"));
    RequireGiven(args.file, "FILE");
    query.SetSql(kCatalogueSql);
    query.Open();
    const CtrlC ctrlC;
    CtrlCProgress progress(query);
    const std::filesystem::path file = std::filesystem::absolute(args.file);
    const WalkResult result = ExportCatalogueToText(query, file, progress, LocalReportStamp);
    if (result.outcome == WalkOutcome::Stopped)
        throw Failure("export stopped: " + std::to_string(result.records) + " of " +
                      std::to_string(query.RecordCount()) + " records written to " + file.string());
    if (result.outcome != WalkOutcome::Done) throw Failure(result.failure);
    return 0;
}

}  // namespace

CliRun AddExport(CLI::App& command) {
    command.description("Writes FILE as the program's \"Export...\" does, from every record of the catalogue.");
    auto args = std::make_shared<ExportArgs>();
    AddCatalogueDir(command, args->dir);
    command.add_option("FILE", args->file, "a file to write")->required();
    return [args](std::ostream& out) { return RunExport(*args, out); };
}

}  // namespace mavora::cli
