/*
 * Adds the `import` command, which turns another cataloguer's file into one disc per volume.
 * ParseArgs checks the UTF-8 options and converts them to CP1250. RunImport opens the catalogue
 * and creates a DiscPreparer before the file is read, because the reader's callbacks hand each
 * volume to it while reading. The finished preparation and the book go to ImportBookInto, where
 * GivenFlags answers every intake question. The result is printed as one line per volume, then
 * totals and notes.
 */
#include <ctime>
#include <iostream>
#include <optional>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "cli/FieldArgs.h"
#include "import/ImportModel.h"
#include "import/ImportStore.h"
#include "intake/DiscIntake.h"
#include "lending/MovieFlags.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora::cli {
namespace {

using namespace mavora::import;

// The checked options. flags and other are already CP1250 here, and DIR and FILE are known to be
// non-empty.
struct ImportArgs {
    std::string dir;
    std::string file;
    ReadOptions read;
    bool dryRun = false;
    std::optional<std::string> flags;  // CP1250
    std::optional<std::string> other;  // CP1250
};

// The movie flags given for every movie disc of the import, as `scan`
// takes them.
class GivenFlags : public IntakeChoices {
public:
    explicit GivenFlags(std::string flags) : m_flags(std::move(flags)) {}
    // Every volume is stored without asking, as a scan would be after confirmation.
    bool ConfirmStore() override { return true; }
    // The same flag string is given for every movie disc of the file.
    std::optional<std::string> ConfirmMovieFlags() override { return m_flags; }

private:
    std::string m_flags;
};

// The command line as given (UTF-8).
struct ImportOptions {
    std::string dir, file;
    std::optional<std::string> format, encoding, dates, flags, other;
    bool dryRun = false;
};

// An option that is not given keeps the default from ReadOptions, which lets the reader find it
// out. An unknown value gives a UsageError naming the option. The value checks run before DIR and
// FILE are required, so a wrong --format is reported ahead of an empty DIR.
ImportArgs ParseArgs(const ImportOptions& given) {
    ImportArgs parsed;
    if (given.format) {
        const std::string& v = *given.format;
        if (v == "auto") parsed.read.format = Format::Auto;
        else if (v == "cdcat") parsed.read.format = Format::CdCat;
        else if (v == "vvv") parsed.read.format = Format::Vvv;
        else if (v == "wii") parsed.read.format = Format::WhereIsIt;
        else if (v == "cathy") parsed.read.format = Format::Cathy;
        else throw UsageError("--format takes auto, cdcat, vvv, cathy or wii, not " + v);
    }
    if (given.encoding) {
        const std::string& v = *given.encoding;
        if (v == "utf-8") parsed.read.encoding = TextEncoding::Utf8;
        else if (v == "cp1250") parsed.read.encoding = TextEncoding::Cp1250;
        else throw UsageError("--encoding takes utf-8 or cp1250, not " + v);
    }
    if (given.dates) {
        const std::string& v = *given.dates;
        if (v == "dmy") parsed.read.dates = DateOrder::DayFirst;
        else if (v == "mdy") parsed.read.dates = DateOrder::MonthFirst;
        else throw UsageError("--dates takes dmy or mdy, not " + v);
    }
    parsed.dryRun = given.dryRun;
    // Converted before CheckFlagArgs, which checks positions in the CP1250 string.
    if (given.flags) parsed.flags = Utf8ToCp1250(*given.flags);
    if (given.other) parsed.other = Utf8ToCp1250(*given.other);
    CheckFlagArgs(parsed.flags, parsed.other.has_value());
    parsed.dir = RequireGiven(given.dir, "DIR");
    parsed.file = RequireGiven(given.file, "FILE");
    return parsed;
}

// Imports the volumes of another cataloguer's file into the catalogue of
// DIR, one disc per volume, as if each had been scanned. The whole file is
// read and checked before anything is written: a file that cannot be read
// is refused (exit 1) and the catalogue stays as it was.
int RunImport(const ImportOptions& given, std::ostream& out) {
    const ImportArgs parsed = ParseArgs(given);

    ResultSet query;
    query.SetDatabaseDir(parsed.dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    // Tells whether the table has INE_F, which decides below whether --other can be stored.
    const SchemaFlags flags = DetectSchemaLevel(query);

    // Each volume is made ready to store while the rest of the file is read.
    const dbase::DbfDate today = LocalToday();
    DiscPreparer preparer(query, today);
    ReadOptions read = parsed.read;
    // Each volume is handed to the preparer as soon as the reader has it, so preparation overlaps
    // with reading the rest of the file.
    read.volumeRead = [&preparer](const ImportVolume& volume) { preparer.Add(volume); };
    // When the reader drops the volumes it has already reported, the preparer abandons what it
    // made ready for them.
    read.volumesDropped = [&preparer] { preparer.Abandon(); };
    const ImportBook book = ReadImportFile(parsed.file, read);
    // Finish takes the whole book, so it runs only after the read has succeeded.
    PreparedBook prepared = preparer.Finish(book);

    // Without --flags, every movie disc gets the flag string with no genre set.
    std::string flagString = parsed.flags.value_or(std::string(kNoGenreFlagString));
    // --other is folded into the flag string only when the table has INE_F. Otherwise the flag
    // string is used as given and the other text is not stored.
    if (parsed.other && flags.HasOtherFlag)
        flagString = BuildFlagString(ParseFlagString(flagString), *parsed.other, true);
    GivenFlags choices(flagString);

    const ImportResult result = ImportBookInto(query, flags, book, today, choices, parsed.dryRun, nullptr, &prepared);
    // One tab-separated line per volume, e.g. "12\tHoliday\t340 entries", or "would be 12..." in a
    // dry run, or "skipped (reason)..." when the volume was not stored.
    for (const VolumeOutcome& volume : result.volumes) {
        if (volume.skipped.empty())
            out << (parsed.dryRun ? "would be " : "") << volume.number;
        else
            out << "skipped (" << volume.skipped << ")";
        out << "\t" << volume.name << "\t" << volume.entryCount << " entries\n";
    }
    // book.format names the format that was read, which matters when --format was auto.
    out << book.format << ": " << result.added << (parsed.dryRun ? " volumes would be added, " : " volumes added, ")
        << result.skipped << " skipped\n";
    if (result.stats.replacedCharacters > 0)
        out << result.stats.replacedCharacters
            << " characters that Windows-1250 cannot store were stored as \"?\"\n";
    if (result.stats.withoutExtension > 0)
        out << result.stats.withoutExtension
            << " files without an extension were left out, as a scan leaves them out\n";
    for (const auto& [kind, count] : book.leftOut) out << "left out: " << count << " " << kind << "\n";
    if (book.approximateSizes)
        out << "sizes are approximate: the file keeps them rounded to two decimals of KiB, MiB, GiB or TiB\n";
    if (result.lendingDropped)
        out << "the catalogue has no lending columns (POZIC, D_POZIC); the borrowers were not stored\n";
    if (parsed.dryRun) out << "dry run: nothing was written\n";
    return 0;
}

}  // namespace

// The options live in a shared_ptr so that the returned closure, which runs after the command line
// is parsed, still sees the values CLI11 filled in.
CliRun AddImport(CLI::App& command) {
    command.description("Imports the volumes of another cataloguer's file, one disc per volume, as if each had "
                        "been scanned.");
    auto given = std::make_shared<ImportOptions>();
    AddCatalogueDir(command, given->dir);
    command.add_option("FILE", given->file, "a file to import")->required();
    command.add_option("--format", given->format,
                       "the file's format: auto (found out, the default), cdcat, vvv, cathy or wii");
    command.add_option("--encoding", given->encoding,
                       "the text of a format that does not record it: utf-8 or cp1250 (found out when not given)");
    command.add_option("--dates", given->dates,
                       "the order of day and month in VVV's dates: dmy or mdy (found out when not given)");
    command.add_flag("--dry-run", given->dryRun, "reads and reports, writes nothing");
    command.add_option("--flags", given->flags,
                       "the movie flag string for every movie disc, 16 characters (MXHNPPAAKDNTIDrs with none set)");
    command.add_option("--other", given->other, "the text of the genre In\xC3\xA9, with IJ set in --flags");
    return [given](std::ostream& out) { return RunImport(*given, out); };
}

}  // namespace mavora::cli
