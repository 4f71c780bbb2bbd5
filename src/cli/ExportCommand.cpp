#include <filesystem>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
#include "maintenance/QuietWalkProgress.h"
#include "maintenance/TextExport.h"
#include "shared/Failure.h"

namespace mavora::cli {

// Writes FILE exactly as the program's "Export..." does, from every record
// of the catalogue of DIR. The head names FILE by its full path, as the save
// dialog gives it. A failure leaves what was written, with the trailer, and
// exits 1 with its reason.
int RunExport(const CliArgs& args, std::ostream&) {
    if (args.size() != 2) throw UsageError("export needs a catalogue folder and a file to write");
    ResultSet query;
    query.SetDatabaseDir(RequireGiven(args[0], "DIR"));
    RequireGiven(args[1], "FILE");
    query.SetSql(kCatalogueSql);
    query.Open();
    QuietWalkProgress progress(query);
    const WalkResult result = ExportCatalogueToText(query, std::filesystem::absolute(args[1]), progress, LocalReportStamp);
    if (result.outcome != WalkOutcome::Done) throw Failure(result.failure);
    return 0;
}

}  // namespace mavora::cli
