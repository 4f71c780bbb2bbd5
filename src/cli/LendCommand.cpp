#include <iostream>

#include "cli/FieldArgs.h"
#include "cli/LendingCli.h"
#include "lending/Lending.h"
#include "shared/Cp1250.h"

namespace mavora::cli {
namespace {

struct LendArgs {
    std::string dir, number, date, note;
};

// Marks disc N of the catalogue in DIR lent on the given day with an
// optional note, as the lending dialog does: blanks of the note are stored
// as "_". A disc already lent is refused, and so is a table without the
// lending columns (naming the upgrade it needs); nothing is changed then.
// Prints one line with the disc and the columns as stored; a note with
// characters turned into "?" or cut to POZIC is said on stderr. The dialog's
// note history (mavora.ini, pozic.ini) is not touched.
int RunLend(const LendArgs& args, std::ostream& out) {
    RequireGiven(args.dir, "DIR");
    const int64_t wanted = ParseDiscNumber(args.number);
    const dbase::DbfDate day = ParseDayMonthYear(args.date);
    const FieldText typed = ParseFieldText("--note", args.note);

    ResultSet query;
    OpenWholeCatalogue(query, args.dir);
    const std::string missing = MissingLendingUpgrade(query);
    if (!missing.empty()) throw Failure(missing);
    GoToDisc(query, wanted);
    LendDisc(query, typed.text, day);
    query.Post();
    const LentEntry lent = CurrentLentEntry(query);
    out << "lent disc " << wanted << ' ' << Quoted(lent.name) << ": D_POZIC=" << Cp1250ToUtf8(lent.date)
        << " POZIC=" << Quoted(lent.note) << '\n';
    SayHowStored(typed, StoredLendingNote(typed.text), lent.note, query, kPOZIC, std::cerr);
    return 0;
}

}  // namespace

CliRun AddLend(CLI::App& command) {
    command.description("Marks a disc lent.");
    auto args = std::make_shared<LendArgs>();
    AddCatalogueDir(command, args->dir);
    AddDiscNumber(command, args->number);
    command.add_option("--date", args->date, "the day it was lent")->required()->type_name("D.M.YYYY");
    command.add_option("--note", args->note, "to whom, why");
    return [args](std::ostream& out) { return RunLend(*args, out); };
}

}  // namespace mavora::cli
