/*
 * Binds DIR N PATH for diff and update and runs their shared comparison: check the arguments, open
 * the catalogue, move to disc N, walk PATH with Ctrl+C as the stop, then report on stderr any
 * names Windows-1250 cannot hold.
 */
#include "cli/CompareCli.h"

#include <iostream>

#include "cli/CtrlC.h"
#include "cli/DiscArgs.h"
#include "cli/LendingCli.h"
#include "catalogue/QuietProgress.h"
#include "shared/Failure.h"

namespace mavora::cli {
void AddCompareArgs(CLI::App& command, const std::string& description, CompareArgs& args) {
    command.description(description);
    AddCatalogueDir(command, args.dir);
    AddDiscNumber(command, args.number);
    command.add_option("PATH", args.path, "the folder or mounted disc to walk")->required();
}

DiscComparison CompareDiscOnCommandLine(ResultSet& query, const CompareArgs& args) {
    RequireGiven(args.dir, "DIR");
    // Parsed before anything is opened, so a bad N is a usage error with no file touched.
    const int64_t wanted = ParseDiscNumber(args.number);
    OpenWholeCatalogue(query, args.dir);
    GoToDisc(query, wanted);
    Scanner scanner;
    scanner.SetRootPath(args.path);
    // Lives until the function returns, so during CompareDisc Ctrl+C only sets the flag that
    // progress polls; afterwards the previous handler is back.
    const CtrlC ctrlC;
    CtrlCProgress progress;
    DiscComparison comparison = CompareDisc(query, scanner, progress);
    if (comparison.stopped) throw Failure("stopped by Ctrl+C during the walk; nothing was compared");
    if (comparison.replacedNames > 0)
        std::cerr << "mavora-cli: " << comparison.replacedNames
                  << (comparison.replacedNames == 1 ? " name holds" : " names hold")
                  << " characters that Windows-1250 cannot store; they are compared with \"?\" in their place\n";
    return comparison;
}

void WriteCounts(std::ostream& out, const DiscComparison& comparison) {
    out << "added " << comparison.added.size() << ", removed " << comparison.removed.size() << ", changed "
        << comparison.changed.size() << '\n';
}

}  // namespace mavora::cli
