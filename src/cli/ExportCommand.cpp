#include <filesystem>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
#include "cli/CtrlC.h"
#include "catalogue/QuietProgress.h"
#include "maintenance/TextExport.h"
#include "shared/Failure.h"

namespace mavora::cli {
namespace {

// The export's Stop! is Ctrl+C.
class CtrlCProgress : public QuietProgress {
public:
    using QuietProgress::QuietProgress;
    bool StopRequested() const override { return CtrlC::Pressed(); }
};

}  // namespace

// Writes FILE exactly as the program's "Export..." does, from every record
// of the catalogue of DIR. The head names FILE by its full path, as the save
// dialog gives it. A failure leaves what was written, with the trailer that
// says so, and exits 1 with its reason; Ctrl+C ends the export after the
// record in hand in the same way ("export stopped: ...", exit 1).
int RunExport(const CliArgs& args, std::ostream&) {
    if (args.size() != 2) throw UsageError("export needs a catalogue folder and a file to write");
    ResultSet query;
    query.SetDatabaseDir(RequireGiven(args[0], "DIR"));
    RequireGiven(args[1], "FILE");
    query.SetSql(kCatalogueSql);
    query.Open();
    const CtrlC ctrlC;
    CtrlCProgress progress(query);
    const std::filesystem::path file = std::filesystem::absolute(args[1]);
    const WalkResult result = ExportCatalogueToText(query, file, progress, LocalReportStamp);
    if (result.outcome == WalkOutcome::Stopped)
        throw Failure("export stopped: " + std::to_string(result.records) + " of " +
                      std::to_string(query.RecordCount()) + " records written to " + file.string());
    if (result.outcome != WalkOutcome::Done) throw Failure(result.failure);
    return 0;
}

}  // namespace mavora::cli
