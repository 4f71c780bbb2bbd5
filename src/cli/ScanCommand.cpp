#include <cstdio>
#include <ctime>
#include <iostream>
#include <string_view>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
#include "cli/FieldArgs.h"
#include "intake/DiscIntake.h"
#include "intake/Scanner.h"
#include "lending/MovieFlags.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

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

ScanArgs ParseArgs(const CliArgs& args) {
    ScanArgs parsed;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--name")
            parsed.name = ParseFieldText(a, value());
        else if (a == "--note")
            parsed.note = ParseFieldText(a, value());
        else if (a == "--flags")
            parsed.flags = Utf8ToCp1250(value());
        else if (a == "--other")
            parsed.other = ParseFieldText(a, value());
        else if (a.rfind("--", 0) == 0)
            throw UsageError("unknown option " + a);
        else
            positional.push_back(a);
    }
    if (positional.size() != 2) throw UsageError("scan needs a catalogue folder and a path to scan");
    if (!parsed.name) throw UsageError("scan needs --name");
    CheckFlagArgs(parsed.flags, parsed.other.has_value());
    parsed.dir = RequireGiven(positional[0], "DIR");
    // An empty PATH is the scanner's to refuse: "no folder to scan was given".
    parsed.path = positional[1];
    return parsed;
}

}  // namespace

// Scans PATH and stores one record in the catalogue of DIR exactly as the
// new-disc dialog does when the user answers Yes. A walk that stops early (a
// folder inside cannot be listed, a volume root without entries) stores what
// was collected, says so on stderr and exits with 3. A PATH that cannot be
// opened at all (missing, not a folder, no permission, empty) stores nothing:
// exit 1. What was given but not stored as given is said on stderr: flags of
// a disc that is not a movie disc, flags or other text the catalogue has no
// column for, name, note or other text with characters turned into "?" or
// cut to its column, file names with characters turned into "?".
int RunScan(const CliArgs& args, std::ostream& out) {
    const ScanArgs parsed = ParseArgs(args);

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

}  // namespace mavora::cli
