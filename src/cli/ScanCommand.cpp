#include <cstdio>
#include <ctime>
#include <iostream>
#include <string_view>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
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
    std::optional<std::string> name;
    std::string note;
    std::optional<std::string> flags;  // CP1250
    std::optional<std::string> other;  // CP1250
};

// The codes of the movie flag string, position by position (from 1).
struct FlagCode {
    int position;
    const char* set;
    const char* clear;  // nullptr for the fixed prefix
    const char* genre;
};
constexpr FlagCode kFlagCodes[] = {
    {1, "MX", nullptr, nullptr},     {3, "HA", "HN", "Horor"},    {5, "PR", "PP", "Sex, porno"},
    {7, "AK", "AA", "Akcia"},        {9, "KM", "KD", "Kom\xC3\xA9" "dia"}, {11, "NE", "NT", "Koncert"},
    {13, "IJ", "ID", "In\xC3\xA9"}, {15, "R", "r", "Rozpr\xC3\xA1vka"}, {16, "S", "s", "Sci-Fi"},
};
constexpr int kOtherPosition = 13;

std::string Positions(const FlagCode& code) {
    const size_t length = std::string_view(code.set).size();
    return length == 1 ? "position " + std::to_string(code.position)
                       : "positions " + std::to_string(code.position) + "-" +
                             std::to_string(code.position + int(length) - 1);
}

// Checks a movie flag string given on the command line against the codes,
// position by position; throws UsageError naming the first wrong position.
void CheckFlagString(const std::string& flags) {
    if (flags.size() != kFlagStringLength)
        throw UsageError("--flags takes a movie flag string of " + std::to_string(kFlagStringLength) +
                         " characters (MXHNPPAAKDNTIDrs with none set), not " + std::to_string(flags.size()));
    for (const FlagCode& code : kFlagCodes) {
        const std::string_view set(code.set);
        const std::string held = flags.substr(size_t(code.position - 1), set.size());
        if (held == set || (code.clear && held == code.clear)) continue;
        const std::string shown = Cp1250ToUtf8(held);
        if (!code.clear)
            throw UsageError("--flags: " + Positions(code) + " hold \"" + shown + "\"; the string starts with MX");
        throw UsageError("--flags: " + Positions(code) + (set.size() == 1 ? " holds" : " hold") + " \"" + shown +
                         "\"; " + code.genre + " is " + code.set + " (set) or " + code.clear + " (clear)");
    }
}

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
            parsed.name = value();
        else if (a == "--note")
            parsed.note = value();
        else if (a == "--flags")
            parsed.flags = Utf8ToCp1250(value());
        else if (a == "--other")
            parsed.other = Utf8ToCp1250(value());
        else if (a.rfind("--", 0) == 0)
            throw UsageError("unknown option " + a);
        else
            positional.push_back(a);
    }
    if (positional.size() != 2) throw UsageError("scan needs a catalogue folder and a path to scan");
    if (!parsed.name) throw UsageError("scan needs --name");
    if (parsed.flags) CheckFlagString(*parsed.flags);
    // The other text names the genre Iné; without it set, the text would be
    // stored for a genre the disc does not have.
    if (parsed.other && (!parsed.flags || parsed.flags->substr(kOtherPosition - 1, 2) != "IJ"))
        throw UsageError("--other needs Iné set in --flags (IJ at positions 13-14)");
    parsed.dir = positional[0];
    parsed.path = positional[1];
    return parsed;
}

// The width of a character column of the open table; 0 when it has none.
int ColumnWidth(const ResultSet& query, std::string_view column) {
    for (const dbase::FieldDef& field : query.Columns())
        if (Cp1250UpperText(field.name) == Cp1250UpperText(column)) return field.length;
    return 0;
}

dbase::DbfDate LocalToday() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

// Scans PATH and stores one record in the catalogue of DIR exactly as the
// new-disc dialog does when the user answers Yes. A walk that stops early (a
// folder inside cannot be listed, a volume root without entries) stores what
// was collected, says so on stderr and exits with 3. A PATH that cannot be
// opened at all (missing, not a folder, no permission, empty) stores nothing:
// exit 1. What was given but not stored as given is said on stderr: flags of
// a disc that is not a movie disc, flags or other text the catalogue has no
// column for, other text cut to its column, names with characters turned
// into "?".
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
        std::string other = *parsed.other;
        const int width = ColumnWidth(query, kINE_F);
        if (other.size() > size_t(width)) {
            other.resize(size_t(width));
            std::cerr << "mavora-cli: --other was cut to " << width << " characters, the width of INE_F: \""
                      << Cp1250ToUtf8(other) << "\"\n";
        }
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
    ScannedDisc disc{Utf8ToCp1250(*parsed.name), Utf8ToCp1250(parsed.note), entryCount, nullptr,
                     collector.HasMusic(), &memo};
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
    std::string header;
    AppendListHeaderCsv(query, header);
    out.write(header.data(), std::streamsize(header.size()));
    WriteListRowCsv(query, out, filesCsv);
    return complete ? 0 : kExitWalkStopped;
}

}  // namespace mavora::cli
