/*
 * Turns a D.M.YYYY day into a DbfDate, writes lent-list entries as UTF-8 CSV rows and reads a
 * lent-list entry from the current record. ParseDayMonthYear removes every blank, splits the text
 * at its first two dots and checks each part against the calendar through DaysIn and IsLeap.
 */
#include "cli/LendingCli.h"

#include <algorithm>
#include <charconv>

#include "cli/CsvWriter.h"
#include "lending/Lending.h"
#include "shared/Cp1250.h"

namespace mavora::cli {
namespace {

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // kDays is indexed by month - 1, so month must be 1 to 12; ParseDayMonthYear checks that
    // before calling. For 29.2.1900: 1900 divides by 100 but not 400, so it is not leap, February
    // has 28 days and the date is refused.
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Digits only, at most maxDigits of them.
bool ParsePart(std::string_view text, size_t maxDigits, int& value) {
    if (text.empty() || text.size() > maxDigits) return false;
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit, so requiring the stop at the end refuses text such
    // as "3a".
    return error == std::errc() && stop == text.data() + text.size();
}

}  // namespace

dbase::DbfDate ParseDayMonthYear(const std::string& text) {
    std::string compact = text;
    compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());
    const size_t first = compact.find('.');
    const size_t second = first == std::string::npos ? first : compact.find('.', first + 1);
    dbase::DbfDate date;
    const std::string_view all(compact);
    // The year must be exactly four characters, so "3.3.04" is refused even though 04 would parse.
    const bool parsed = second != std::string::npos && ParsePart(all.substr(0, first), 2, date.day) &&
                        ParsePart(all.substr(first + 1, second - first - 1), 2, date.month) &&
                        all.size() - second - 1 == 4 && ParsePart(all.substr(second + 1), 4, date.year);
    if (!parsed || date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysIn(date.year, date.month))
        throw UsageError("--date takes a day as D.M.YYYY (3.3.2004), not \"" + text + "\"");
    return date;
}

void WriteLentHeader(std::ostream& out) { CsvWriter(out).WriteRow({"name", "date", "note"}); }

void WriteLentRow(std::ostream& out, const LentEntry& entry) {
    // Every column is converted from CP1250 to UTF-8 before CsvWriter quotes it.
    CsvWriter(out).WriteRow({Cp1250ToUtf8(entry.name), Cp1250ToUtf8(entry.date), Cp1250ToUtf8(entry.note)});
}

LentEntry CurrentLentEntry(const ResultSet& query) {
    return {query.GetText(kNAZOV_CD), query.GetText(kD_POZIC), query.GetText(kPOZIC)};
}

}  // namespace mavora::cli
