/*
 * Reads command-line text meant for catalogue fields and reports how it was stored. ParseFieldText
 * refuses control characters, counts bytes that are not UTF-8, and converts the rest to CP1250.
 * After the record is posted, SayHowStored compares the FieldText with the stored text and reports
 * characters turned into "?" and any cut to the column's width, which it gets from ColumnWidth.
 * CheckFlagArgs checks --flags and --other together before anything is opened.
 */
#include "cli/FieldArgs.h"

#include <cstdio>
#include <iostream>

#include "cli/CliCommand.h"
#include "lending/MovieFlags.h"
#include "shared/Cp1250.h"
#include "shared/Utf8.h"

namespace mavora::cli {
namespace {

// C0 codes, DEL, and the C1 range U+0080..U+009F all count as control characters.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Tab, line feed and carriage return get their own names; anything else is shown by code point,
// e.g. ESC gives "the control character U+001B".
std::string ControlName(char32_t cp) {
    switch (cp) {
    case '\t': return "a tab";
    case '\n': return "a line feed";
    case '\r': return "a carriage return";
    default: break;
    }
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(cp));
    return std::string("the control character ") + code;
}

// Drops trailing spaces only; an empty or all-space text gives "".
std::string RightTrimmed(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace

FieldText ParseFieldText(std::string option, std::string_view utf8) {
    FieldText field;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    // character counts every position, including a byte that is not UTF-8, so a reported position
    // matches what the user typed.
    for (size_t character = 1; p < end; ++character) {
        const Utf8Char decoded = DecodeUtf8(p, end);
        const char32_t cp = decoded.cp;
        const auto length = size_t(decoded.length);
        // A zero length marks a byte that is not UTF-8: it is counted and skipped one byte at a
        // time, so decoding resumes at the next byte.
        if (length == 0) {
            ++field.notUtf8;
            ++p;
            continue;
        }
        if (IsControl(cp))
            throw UsageError(option + " holds " + ControlName(cp) + " (character " + std::to_string(character) +
                             "); names and notes are one line without control characters");
        p += length;
    }
    const size_t replaced = Utf8ToCp1250(utf8, field.text, false);
    // The replacement count is taken to include the non-UTF-8 bytes, so they are subtracted to
    // leave the characters Windows-1250 lacks; the result is clamped at zero.
    field.lacking = replaced >= field.notUtf8 ? replaced - field.notUtf8 : 0;
    field.option = std::move(option);
    return field;
}

void SayHowStored(const FieldText& field, std::string_view intended, std::string_view stored,
                  const ResultSet& query, std::string_view column, std::ostream& err) {
    const std::string shown = "\"" + Cp1250ToUtf8(stored) + "\"";
    if (field.lacking > 0 || field.notUtf8 > 0) {
        err << "mavora-cli: " << field.option << " holds ";
        if (field.lacking > 0)
            err << field.lacking << (field.lacking == 1 ? " character" : " characters")
                << " that Windows-1250 cannot store";
        if (field.lacking > 0 && field.notUtf8 > 0) err << " and ";
        if (field.notUtf8 > 0)
            err << field.notUtf8 << (field.notUtf8 == 1 ? " byte that is" : " bytes that are") << " not UTF-8";
        err << "; each is stored as \"?\": " << shown << '\n';
    }
    // The comparison ignores trailing spaces: given "Holiday 2004  ", a stored "Holiday 2004" is
    // not a cut, but a stored "Holiday" is.
    const std::string whole = RightTrimmed(intended);
    if (stored.size() < whole.size() && whole.compare(0, stored.size(), stored) == 0)
        err << "mavora-cli: " << field.option << " was cut to " << ColumnWidth(query, column)
            << " characters, the width of " << column << ": " << shown << '\n';
}

void CheckFlagArgs(const std::optional<std::string>& flags, bool hasOther) {
    if (flags) {
        const std::string problem = FlagStringProblem(*flags, "--flags");
        if (!problem.empty()) throw UsageError(problem);
    }
    // --other is refused both without --flags and when the Other genre is not set in the flags.
    if (hasOther && (!flags || !ParseFlagString(*flags)[Genre::Other]))
        throw UsageError("--other needs In\xC3\xA9 set in --flags (IJ at positions 13-14)");
}

// Names are compared case-insensitively in CP1250, and the first matching column wins.
int ColumnWidth(const ResultSet& query, std::string_view column) {
    for (const dbase::FieldDef& field : query.Columns())
        if (Cp1250UpperText(field.name) == Cp1250UpperText(column)) return field.length;
    return 0;
}

}  // namespace mavora::cli
