#include "cli/LendingCli.h"
#include "lending/Lending.h"

namespace mavora::cli {
namespace {

struct ReturnArgs {
    std::string dir, number;
};

// Marks disc N of the catalogue in DIR returned: POZIC and D_POZIC become
// empty. A disc that is not lent is refused and nothing changes. Prints one
// line naming the disc.
int RunReturn(const ReturnArgs& args, std::ostream& out) {
    RequireGiven(args.dir, "DIR");
    const int64_t wanted = ParseDiscNumber(args.number);

    ResultSet query;
    OpenWholeCatalogue(query, args.dir);
    const std::string missing = MissingLendingUpgrade(query);
    if (!missing.empty()) throw Failure(missing);
    GoToDisc(query, wanted);
    ReturnDisc(query);
    query.Post();
    out << "returned disc " << wanted << ' ' << Quoted(query.GetText(kNAZOV_CD)) << ": D_POZIC and POZIC are empty\n";
    return 0;
}

}  // namespace

CliRun AddReturn(CLI::App& command) {
    command.description("Marks a lent disc returned.");
    auto args = std::make_shared<ReturnArgs>();
    AddCatalogueDir(command, args->dir);
    AddDiscNumber(command, args->number);
    return [args](std::ostream& out) { return RunReturn(*args, out); };
}

}  // namespace mavora::cli
