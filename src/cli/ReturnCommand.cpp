#include "cli/LendingCli.h"
#include "lending/Lending.h"

namespace mavora::cli {

// Marks disc N of the catalogue in DIR returned: POZIC and D_POZIC become
// empty. A disc that is not lent is refused and nothing changes. Prints one
// line naming the disc.
int RunReturn(const CliArgs& args, std::ostream& out) {
    CLI::App app("Marks a lent disc returned.", "mavora-cli return");
    std::string dir, number;
    app.add_option("DIR", dir, "the catalogue's folder")->required();
    app.add_option("N", number, "the disc's running number (PORADIE)")->required();
    if (!ParseCommandLine(app, args, out)) return 0;
    RequireGiven(dir, "DIR");
    const int64_t wanted = ParseRunningNumber(number);

    ResultSet query;
    OpenWholeCatalogue(query, dir);
    const std::string missing = MissingLendingUpgrade(query);
    if (!missing.empty()) throw Failure(missing);
    GoToDisc(query, wanted);
    ReturnDisc(query);
    query.Post();
    out << "returned disc " << wanted << ' ' << Quoted(query.GetText(kNAZOV_CD)) << ": D_POZIC and POZIC are empty\n";
    return 0;
}

}  // namespace mavora::cli
