/*
 * Helpers the commands share for checking DIR and N, opening the catalogue with its full query and
 * finding a disc by running number.
 */
#include "cli/DiscArgs.h"

#include <charconv>

#include "catalogue/Catalogue.h"
#include "cli/CliCommand.h"
#include "shared/Cp1250.h"

namespace mavora::cli {

const std::string& RequireGiven(const std::string& value, const char* what) {
    if (value.empty()) throw UsageError(std::string(what) + " must not be empty");
    return value;
}

int64_t ParseDiscNumber(const std::string& text) {
    int64_t number = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading spaces or plus sign and stops at the first non-digit, so "12x",
    // " 12" and "" are refused, as is a number beyond int64.
    auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end)
        throw UsageError("N must be a whole number, not \"" + text + "\"");
    return number;
}

void OpenWholeCatalogue(ResultSet& query, const std::filesystem::path& dir) {
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
}

void GoToDisc(ResultSet& query, int64_t number) {
    // A linear scan from the first record: with a number given twice the first in stored order
    // wins, and the cursor stays on it.
    for (query.First(); !query.Eof(); query.Next())
        if (query.GetInteger(kPORADIE) == number) return;
    throw Failure(query.Table()->DbfPath().filename().string() + ": no record has PORADIE " + std::to_string(number));
}

// Built by appending: GCC 12 at -O3 takes a literal plus a temporary string
// for an overlapping copy.
std::string Quoted(const std::string& cp1250) {
    std::string quoted = "\"";
    quoted += Cp1250ToUtf8(cp1250);
    quoted += '"';
    return quoted;
}

}  // namespace mavora::cli
