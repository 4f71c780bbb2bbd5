#include <iostream>
#include <optional>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/DiscArgs.h"
#include "cli/FieldArgs.h"
#include "intake/DiscEdit.h"
#include "lending/MovieFlags.h"
#include "shared/Cp1250.h"

namespace mavora::cli {
namespace {

// The limits of the edit dialog's fields.
constexpr size_t kNameLength = 32;
constexpr size_t kNoteLength = 64;

struct EditArgs {
    std::string dir;
    int64_t number = 0;
    std::optional<FieldText> name;
    std::optional<FieldText> note;
    std::optional<std::string> flags;  // CP1250, 16 characters
    std::optional<FieldText> other;
};

// The command line as given (UTF-8).
struct EditOptions {
    std::string dir, number;
    std::optional<std::string> name, note, flags, other;
};

EditArgs ParseArgs(const EditOptions& given) {
    EditArgs parsed;
    if (given.name) parsed.name = ParseFieldText("--name", *given.name);
    if (given.note) parsed.note = ParseFieldText("--note", *given.note);
    if (given.flags) parsed.flags = Utf8ToCp1250(*given.flags);
    if (given.other) parsed.other = ParseFieldText("--other", *given.other);
    parsed.dir = RequireGiven(given.dir, "DIR");
    parsed.number = ParseDiscNumber(given.number);
    if (parsed.other && !parsed.flags) throw UsageError("--other goes with --flags");
    if (!parsed.name && !parsed.note && !parsed.flags) throw UsageError("edit needs --name, --note or --flags");
    CheckFlagArgs(parsed.flags, parsed.other.has_value());
    if (parsed.name && parsed.name->text.size() > kNameLength)
        throw UsageError("--name takes at most " + std::to_string(kNameLength) + " characters");
    if (parsed.note && parsed.note->text.size() > kNoteLength)
        throw UsageError("--note takes at most " + std::to_string(kNoteLength) + " characters");
    if (parsed.other && parsed.other->text.size() > 255) throw UsageError("--other takes at most 255 characters");
    return parsed;
}

// Changes name, note and movie flags of disc N as the edit dialog does: the
// name and note as given, the flags only where the dialog offers them.
// Everything is checked before the one post, so a refused edit changes
// nothing. The line printed shows the fields as the record holds them after
// the post; what differs from what was given (characters turned into "?",
// an other text cut to INE_F) is said on stderr.
int RunEdit(const EditOptions& given, std::ostream& out) {
    const EditArgs parsed = ParseArgs(given);
    ResultSet query;
    OpenWholeCatalogue(query, parsed.dir);
    GoToDisc(query, parsed.number);
    const SchemaFlags schema = DetectSchemaLevel(query);
    const std::string table = query.Table()->DbfPath().filename().string();

    if (parsed.flags) {
        if (!query.HasColumn(kMOV_FLAG))
            throw Failure(table + ": the table has no column MOV_FLAG; upgrade it to level 3 first");
        if (parsed.other && !schema.HasOtherFlag)
            throw Failure(table + ": the table has no column INE_F (schema level 4); upgrade it first");
        if (!MovieFlagsEditable(query.GetText(kMOV_FLAG), query.GetText(kPOZNAMKA)))
            throw Failure(table + ": disc " + std::to_string(parsed.number) +
                          " is marked as not a movie disc (MOV_FLAG XX_NM) and its note does not contain \"film\"");
        std::string result = *parsed.flags;
        if (parsed.other) {
            // Cut here, so that the length byte tells what INE_F holds.
            const std::string other = parsed.other->text.substr(0, size_t(ColumnWidth(query, kINE_F)));
            result += static_cast<char>(static_cast<unsigned char>(other.size()));
            result += other;
        }
        ApplyMovieFlags(query, result, schema.HasOtherFlag);
    }
    query.Edit();
    if (parsed.name) query.SetText(kNAZOV_CD, parsed.name->text);
    if (parsed.note) query.SetText(kPOZNAMKA, parsed.note->text);
    query.Post();

    std::string report = "edited disc " + std::to_string(parsed.number) + ":";
    if (parsed.flags) {
        report += " MOV_FLAG=" + Quoted(query.GetText(kMOV_FLAG));
        if (schema.HasOtherFlag) report += " INE_F=" + Quoted(query.GetText(kINE_F));
    }
    if (parsed.name) report += " NAZOV_CD=" + Quoted(query.GetText(kNAZOV_CD));
    if (parsed.note) report += " POZNAMKA=" + Quoted(query.GetText(kPOZNAMKA));
    out << report << '\n';
    if (parsed.name) SayHowStored(*parsed.name, parsed.name->text, query.GetText(kNAZOV_CD), query, kNAZOV_CD, std::cerr);
    if (parsed.note) SayHowStored(*parsed.note, parsed.note->text, query.GetText(kPOZNAMKA), query, kPOZNAMKA, std::cerr);
    if (parsed.other) SayHowStored(*parsed.other, parsed.other->text, query.GetText(kINE_F), query, kINE_F, std::cerr);
    return 0;
}

}  // namespace

CliRun AddEdit(CLI::App& command) {
    command.description("Changes the name, the note or the movie flags of disc N as the edit dialog does.");
    auto given = std::make_shared<EditOptions>();
    AddCatalogueDir(command, given->dir);
    AddDiscNumber(command, given->number);
    command.add_option("--name", given->name, "the disc's name, at most 32 characters");
    command.add_option("--note", given->note, "the disc's note, at most 64 characters");
    command.add_option("--flags", given->flags,
                       "the movie flag string, 16 characters (MXHNPPAAKDNTIDrs with none set)");
    command.add_option("--other", given->other, "the text of the genre In\xC3\xA9, with IJ set in --flags");
    return [given](std::ostream& out) { return RunEdit(*given, out); };
}

}  // namespace mavora::cli
