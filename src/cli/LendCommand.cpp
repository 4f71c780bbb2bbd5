#include <iostream>

#include "cli/FieldArgs.h"
#include "cli/LendingCli.h"
#include "lending/Lending.h"
#include "shared/Cp1250.h"

namespace mavora::cli {

// Marks disc N of the catalogue in DIR lent on the given day with an
// optional note, as the lending dialog does: blanks of the note are stored
// as "_". A disc already lent is refused, and so is a table without the
// lending columns (naming the upgrade it needs); nothing is changed then.
// Prints one line with the disc and the columns as stored; a note with
// characters turned into "?" or cut to POZIC is said on stderr. The dialog's
// note history (mavora.ini, pozic.ini) is not touched.
int RunLend(const CliArgs& args, std::ostream& out) {
    CLI::App app("Marks a disc lent.", "mavora-cli lend");
    std::string dir, number, date, note;
    app.add_option("DIR", dir, "the catalogue's folder")->required();
    app.add_option("N", number, "the disc's running number (PORADIE)")->required();
    app.add_option("--date", date, "the day it was lent, D.M.YYYY")->required();
    app.add_option("--note", note, "to whom, why");
    if (!ParseCommandLine(app, args, out)) return 0;
    RequireGiven(dir, "DIR");
    const int64_t wanted = ParseRunningNumber(number);
    const dbase::DbfDate day = ParseDayMonthYear(date);
    const FieldText typed = ParseFieldText("--note", note);

    ResultSet query;
    OpenWholeCatalogue(query, dir);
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

}  // namespace mavora::cli
