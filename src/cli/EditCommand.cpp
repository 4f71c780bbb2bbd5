#include <optional>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "cli/DiscArgs.h"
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
    std::optional<std::string> name;   // CP1250
    std::optional<std::string> note;   // CP1250
    std::optional<std::string> flags;  // CP1250, 16 characters
    std::optional<std::string> other;  // CP1250
};

EditArgs ParseArgs(const CliArgs& args) {
    EditArgs parsed;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return Utf8ToCp1250(args[++i]);
        };
        if (a == "--name")
            parsed.name = value();
        else if (a == "--note")
            parsed.note = value();
        else if (a == "--flags")
            parsed.flags = value();
        else if (a == "--other")
            parsed.other = value();
        else if (a.rfind("--", 0) == 0)
            throw UsageError("unknown option " + a);
        else
            positional.push_back(a);
    }
    if (positional.size() != 2) throw UsageError("edit needs a catalogue folder and a running number");
    parsed.dir = positional[0];
    parsed.number = ParseDiscNumber(positional[1]);
    if (parsed.other && !parsed.flags) throw UsageError("--other goes with --flags");
    if (!parsed.name && !parsed.note && !parsed.flags) throw UsageError("edit needs --name, --note or --flags");
    if (parsed.flags && (parsed.flags->size() != kFlagStringLength || !parsed.flags->starts_with("MX")))
        throw UsageError("--flags takes a movie flag string of 16 characters starting with MX");
    if (parsed.name && parsed.name->size() > kNameLength)
        throw UsageError("--name takes at most " + std::to_string(kNameLength) + " characters");
    if (parsed.note && parsed.note->size() > kNoteLength)
        throw UsageError("--note takes at most " + std::to_string(kNoteLength) + " characters");
    if (parsed.other && parsed.other->size() > 255) throw UsageError("--other takes at most 255 characters");
    return parsed;
}

}  // namespace

// Changes name, note and movie flags of disc N as the edit dialog does: the
// name and note exactly as given, the flags only where the dialog offers
// them. Everything is checked before the one post, so a refused edit
// changes nothing.
int RunEdit(const CliArgs& args, std::ostream& out) {
    const EditArgs parsed = ParseArgs(args);
    ResultSet query;
    OpenWholeCatalogue(query, parsed.dir);
    GoToDisc(query, parsed.number);
    const SchemaFlags schema = DetectSchemaLevel(query);
    const std::string table = query.Table()->DbfPath().filename().string();

    std::string report = "edited disc " + std::to_string(parsed.number) + ":";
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
            result += static_cast<char>(static_cast<unsigned char>(parsed.other->size()));
            result += *parsed.other;
        }
        ApplyMovieFlags(query, result, schema.HasOtherFlag);
        report += " MOV_FLAG=" + Quoted(*parsed.flags);
        if (schema.HasOtherFlag) report += " INE_F=" + Quoted(parsed.other.value_or(""));
    }
    query.Edit();
    if (parsed.name) {
        query.SetText(kNAZOV_CD, *parsed.name);
        report += " NAZOV_CD=" + Quoted(*parsed.name);
    }
    if (parsed.note) {
        query.SetText(kPOZNAMKA, *parsed.note);
        report += " POZNAMKA=" + Quoted(*parsed.note);
    }
    query.Post();
    out << report << '\n';
    return 0;
}

}  // namespace mavora::cli
