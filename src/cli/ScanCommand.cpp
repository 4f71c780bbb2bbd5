#include <cstdio>
#include <ctime>
#include <iostream>
#include <string_view>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "cli/FieldArgs.h"
#include "intake/DiscIntake.h"
#include "intake/Scanner.h"
#include "lending/MovieFlags.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"
#include "shared/LargePages.h"

namespace mavora::cli {
namespace {

constexpr int kExitWalkStopped = 3;

// The answers of the new-disc dialog given on the command line: always Yes,
// and the given flag string for a movie disc. Remembers whether the disc was
// a movie disc, that is whether the flags were asked for.
class CommandLineChoices : public IntakeChoices {
public:
    explicit CommandLineChoices(std::string flags) : m_flags(std::move(flags)) {}
    bool ConfirmStore() override { return true; }
    std::optional<std::string> ConfirmMovieFlags() override {
        m_asked = true;
        return m_flags;
    }
    bool FlagsAsked() const { return m_asked; }

private:
    std::string m_flags;
    bool m_asked = false;
};

struct ScanArgs {
    std::string dir;
    std::string path;
    std::optional<FieldText> name;
    FieldText note{"--note", "", 0, 0};
    std::optional<std::string> flags;  // CP1250
    std::optional<FieldText> other;
};

// The command line as given (UTF-8).
struct ScanOptions {
    std::string dir, path;
    std::optional<std::string> name, note, flags, other;
};

ScanArgs ParseArgs(const ScanOptions& given) {
    ScanArgs parsed;
    if (given.name) parsed.name = ParseFieldText("--name", *given.name);
    if (given.note) parsed.note = ParseFieldText("--note", *given.note);
    if (given.flags) parsed.flags = Utf8ToCp1250(*given.flags);
    if (given.other) parsed.other = ParseFieldText("--other", *given.other);
    if (!parsed.name) throw UsageError("scan needs --name");
    CheckFlagArgs(parsed.flags, parsed.other.has_value());
    parsed.dir = RequireGiven(given.dir, "DIR");
    // An empty PATH is the scanner's to refuse: "no folder to scan was given".
    parsed.path = given.path;
    return parsed;
}

// Scans PATH and stores one record in the catalogue of DIR exactly as the
// new-disc dialog does when the user answers Yes. A walk that stops early (a
// folder inside cannot be listed, a volume root without entries) stores what
// was collected, says so on stderr and exits with 3. A PATH that cannot be
// opened at all (missing, not a folder, no permission, empty) stores nothing:
// exit 1. What was given but not stored as given is said on stderr: flags of
// a disc that is not a movie disc, flags or other text the catalogue has no
// column for, name, note or other text with characters turned into "?" or
// cut to its column, file names with characters turned into "?".
int RunScan(const ScanOptions& given, std::ostream& out) {
    const ScanArgs parsed = ParseArgs(given);

    ResultSet query;
    query.SetDatabaseDir(parsed.dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    const SchemaFlags flags = DetectSchemaLevel(query);

    std::string flagString = parsed.flags.value_or(std::string(kNoGenreFlagString));
    // The result string of the flags dialog carries the other text only for
    // a table with INE_F, behind one byte holding its length.
    if (parsed.other && flags.HasOtherFlag) {
        // Cut here, so that the length byte tells what INE_F holds.
        const std::string other = parsed.other->text.substr(0, size_t(ColumnWidth(query, kINE_F)));
        flagString += static_cast<char>(static_cast<unsigned char>(other.size()));
        flagString += other;
    }

    ScanCollector collector;
    collector.BeginScan();
    Scanner scanner;
    scanner.SetRootPath(parsed.path);
    const bool complete = scanner.Execute(collector);
    if (!complete && scanner.RootUnreadable()) throw Failure(scanner.LastError() + "; nothing was stored");
    if (!complete)
        std::cerr << "mavora-cli: the walk stopped early (" << scanner.LastError() << "); storing the "
                  << collector.LineCount() << " entries collected\n";
    if (scanner.ReplacedNames() > 0)
        std::cerr << "mavora-cli: " << scanner.ReplacedNames()
                  << (scanner.ReplacedNames() == 1 ? " name holds" : " names hold")
                  << " characters that Windows-1250 cannot store; they are stored with \"?\" in their place\n";

    CommandLineChoices choices(flagString);
    // The file list is handed to the record as the collector built it.
    const int64_t entryCount = collector.LineCount();
    std::string memo = collector.TakeMemoText();
    // The record is printed with its file list, which is the memo text as
    // stored: its CSV form is made now, before the text goes into the record.
    std::string filesCsv;
    // Each byte becomes at most three (a letter in UTF-8, a doubled quote).
    ReserveLargeText(filesCsv, memo.size() * 3 + 2);
    AppendCsvText(filesCsv, memo);
    ScannedDisc disc{parsed.name->text, parsed.note.text, entryCount, nullptr, collector.HasMusic(), &memo};
    try {
        StoreScannedDisc(query, flags, disc, LocalToday(), choices);
    } catch (...) {
        // As after the dialog: a record filled up to the failure is still
        // posted, and the failure is reported.
        if (query.Modified()) query.Post();
        throw;
    }
    if (parsed.flags && !choices.FlagsAsked())
        std::cerr << "mavora-cli: the disc was not recognised as a movie disc; --flags was not used\n";
    else if (parsed.flags && !flags.HasMovieFlags)
        std::cerr << "mavora-cli: the catalogue has no MOV_FLAG column; --flags was not stored\n";
    if (parsed.other && choices.FlagsAsked() && !flags.HasOtherFlag)
        std::cerr << "mavora-cli: the catalogue has no INE_F column; --other was not stored\n";
    SayHowStored(*parsed.name, MaskSeparators(parsed.name->text), query.GetText(kNAZOV_CD), query, kNAZOV_CD,
                 std::cerr);
    // A movie disc's note is completed with the marker "film".
    const std::string note = !choices.FlagsAsked()      ? parsed.note.text
                             : parsed.note.text.empty() ? std::string("film")
                                                        : parsed.note.text + ", film";
    SayHowStored(parsed.note, note, query.GetText(kPOZNAMKA), query, kPOZNAMKA, std::cerr);
    if (parsed.other && choices.FlagsAsked() && flags.HasMovieFlags && flags.HasOtherFlag)
        SayHowStored(*parsed.other, parsed.other->text, query.GetText(kINE_F), query, kINE_F, std::cerr);
    std::string header;
    AppendListHeaderCsv(query, header);
    out.write(header.data(), std::streamsize(header.size()));
    WriteListRowCsv(query, out, filesCsv);
    return complete ? 0 : kExitWalkStopped;
}

}  // namespace

CliRun AddScan(CLI::App& command) {
    command.description("Scans PATH and stores it as a new disc, as the new-disc dialog does when answered Yes; "
                        "exit 3 when the walk stopped early and what was collected was stored.");
    auto given = std::make_shared<ScanOptions>();
    AddCatalogueDir(command, given->dir);
    command.add_option("PATH", given->path, "a path to scan")->required();
    command.add_option("--name", given->name, "the disc's name");
    command.add_option("--note", given->note, "the disc's note");
    command.add_option("--flags", given->flags,
                       "the movie flag string for a movie disc, 16 characters (MXHNPPAAKDNTIDrs with none set)");
    command.add_option("--other", given->other, "the text of the genre In\xC3\xA9, with IJ set in --flags");
    return [given](std::ostream& out) { return RunScan(*given, out); };
}

}  // namespace mavora::cli
