// Virtual Volumes View's CSV export. UTF-8 (a byte-order mark allowed), the
// separator a comma, a TAB or "|", fields in double quotes with "" for a
// quote and line breaks allowed inside quotes. The header row is optional
// and its names are translated into the user's language, so the layout is
// known by the number of fields:
//
//   7: Volume, Path, Name, Size, Ext, Last modified, Description
//   6: Name, Size, Ext, Last modified, PhysicalPath, Description
//      (a virtual folder's export; the physical path begins with the volume)
//
// Sizes are bytes; the date is in the user's locale form ("23.08.2001
// 14:00:00", "08/23/01 14:00:00"). Only files are listed.
#include <charconv>
#include <optional>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "import/ImportModel.h"
#include "import/ImportText.h"
#include "shared/Cp1250.h"

namespace mavora::import {
namespace {

struct Record {
    std::vector<std::string> fields;
    int line = 0;  // where the record begins
};

// Splits the whole text into records. A quote opens a quoted field only at
// the start of a field; an unclosed quote at the end is an error.
std::vector<Record> SplitCsv(std::string_view text, char separator, int& badLine) {
    std::vector<Record> records;
    size_t i = 0;
    int line = 1;
    badLine = 0;
    while (i < text.size()) {
        Record record;
        record.line = line;
        std::string field;
        bool atFieldStart = true;
        while (true) {
            if (i >= text.size()) {
                record.fields.push_back(std::move(field));
                break;
            }
            const char c = text[i];
            if (atFieldStart && c == '"') {
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (text[i] == '\n') ++line;
                    field += text[i++];
                }
                if (!closed) {
                    badLine = record.line;
                    return records;
                }
                atFieldStart = false;
                continue;
            }
            if (c == separator) {
                record.fields.push_back(std::move(field));
                field.clear();
                atFieldStart = true;
                ++i;
                continue;
            }
            if (c == '\r' || c == '\n') {
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                ++i;
                ++line;
                record.fields.push_back(std::move(field));
                break;
            }
            field += c;
            atFieldStart = false;
            ++i;
        }
        // A blank line is no record.
        if (!(record.fields.size() == 1 && Trim(record.fields[0]).empty())) records.push_back(std::move(record));
    }
    return records;
}

std::optional<int64_t> ParseBytes(std::string_view text) {
    text = Trim(text);
    int64_t value = 0;
    if (text.empty()) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// The date part of "23.08.2001 14:00:00" as three numbers; the first is a
// year when it has four digits.
struct DateParts {
    int a = 0, b = 0, c = 0;
    bool yearFirst = false;
    char separator = 0;
};

std::optional<DateParts> SplitDate(std::string_view text) {
    text = Trim(text);
    const size_t blank = text.find(' ');
    std::string_view date = text.substr(0, blank);
    DateParts parts;
    int* slots[3] = {&parts.a, &parts.b, &parts.c};
    for (int k = 0; k < 3; ++k) {
        size_t to = 0;
        while (to < date.size() && date[to] >= '0' && date[to] <= '9') ++to;
        if (to == 0 || to > 4) return std::nullopt;
        std::from_chars(date.data(), date.data() + to, *slots[k]);
        if (k == 0) parts.yearFirst = to == 4;
        date.remove_prefix(to);
        if (k < 2) {
            if (date.empty() || (date[0] != '.' && date[0] != '/' && date[0] != '-')) return std::nullopt;
            if (k == 0) parts.separator = date[0];
            date.remove_prefix(1);
            while (!date.empty() && date[0] == ' ') date.remove_prefix(1);
        }
    }
    while (!date.empty() && date[0] == '.') date.remove_prefix(1);  // "23. 8. 2001."
    if (!date.empty()) return std::nullopt;
    return parts;
}

int FullYear(int year) {
    if (year >= 100) return year;
    return year < 30 ? 2000 + year : 1900 + year;  // the Windows two-digit window
}

}  // namespace

ImportBook ReadVvv(const std::string& file, const ReadOptions& options) {
    std::string text = ReadWhole(file);
    // The export is UTF-8; --encoding cp1250 reads an older Windows-1250 one.
    if (options.encoding == TextEncoding::Cp1250) text = Cp1250ToUtf8(text);
    std::string_view body = text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    if (Trim(body).empty()) throw ImportRefusal(file, {}, Problem::Empty, "the file is empty", "súbor je prázdny");

    // The separator: the first of TAB, "|", "," whose first record has 6 or
    // 7 fields and whose records all have that many.
    std::vector<Record> records;
    size_t layout = 0;
    for (const char separator : {'\t', '|', ','}) {
        int badLine = 0;
        std::vector<Record> candidate = SplitCsv(body, separator, badLine);
        if (candidate.empty()) continue;
        const size_t count = candidate[0].fields.size();
        if (count != 6 && count != 7) continue;
        if (badLine != 0)
            throw ImportRefusal(file, Place::Line(badLine), Problem::Damaged,
                                "a quoted field is not closed (the file is cut short?)",
                                "pole v úvodzovkách nie je uzavreté (súbor je neúplný?)");
        for (const Record& record : candidate)
            if (record.fields.size() != count)
                throw ImportRefusal(file, Place::Line(record.line), Problem::FieldCount,
                                    std::to_string(record.fields.size()) + " fields where the file has " +
                                        std::to_string(count),
                                    "riadok má iný počet polí (" + std::to_string(record.fields.size()) +
                                        ") ako súbor (" + std::to_string(count) + ")");
        records = std::move(candidate);
        layout = count;
        break;
    }
    if (layout == 0)
        throw ImportRefusal(file, Place::Line(1), Problem::NotVvv,
                            "not a Virtual Volumes View export: it has not 6 or 7 fields separated by a comma, a TAB or \"|\"",
                            "nie je exportom programu Virtual Volumes View: nemá 6 ani 7 polí oddelených čiarkou, "
                            "tabulátorom ani znakom „|“");

    const size_t sizeField = layout == 7 ? 3 : 1;
    const size_t dateField = layout == 7 ? 5 : 3;
    size_t first = 0;
    // A header: its size field is no number (its names are translated).
    if (!ParseBytes(records[0].fields[sizeField])) first = 1;

    // The date order: a first number above 12 is a day, a second one a day
    // of a month-first form; --dates decides when every date reads both ways.
    bool dayFirstSeen = false, monthFirstSeen = false;
    char dateSeparator = 0;
    const std::string* twoWays = nullptr;  // the first date whose day and month differ
    DateParts twoWaysParts;
    for (size_t k = first; k < records.size(); ++k) {
        const std::string& field = records[k].fields[dateField];
        if (Trim(field).empty()) continue;
        const std::optional<DateParts> parts = SplitDate(field);
        if (!parts)
            throw ImportRefusal(file, Place::Line(records[k].line), Problem::BadDate,
                                "the date \"" + field + "\" cannot be read", "dátum „" + field + "“ sa nedá prečítať");
        if (parts->yearFirst) continue;
        if (!dateSeparator) dateSeparator = parts->separator;
        if (parts->a > 12) dayFirstSeen = true;
        if (parts->b > 12) monthFirstSeen = true;
        if (!twoWays && parts->a != parts->b) {
            twoWays = &field;
            twoWaysParts = *parts;
        }
    }
    if (dayFirstSeen && monthFirstSeen)
        throw ImportRefusal(file, {}, Problem::MixedDates, "the dates are written both day first and month first",
                            "dátumy sú zapísané raz s dňom na začiatku, raz s mesiacom na začiatku");
    bool dayFirst;
    if (dayFirstSeen || monthFirstSeen) {
        dayFirst = dayFirstSeen;
        if (options.dates != DateOrder::Auto && dayFirst != (options.dates == DateOrder::DayFirst))
            throw ImportRefusal(file, {}, Problem::DatesNotAsGiven,
                                std::string("the dates are written ") + (dayFirst ? "day" : "month") +
                                    " first, not as --dates says",
                                std::string("dátumy sú zapísané s ") + (dayFirst ? "dňom" : "mesiacom") +
                                    " na začiatku, nie ako bolo zvolené");
    } else if (options.dates != DateOrder::Auto) {
        dayFirst = options.dates == DateOrder::DayFirst;
    } else {
        dayFirst = dateSeparator != '/';  // "08/23/01" is the US form, "23.08.2001" the European
    }

    ImportBook book;
    if (!dayFirstSeen && !monthFirstSeen && options.dates == DateOrder::Auto && twoWays) {
        // Every date reads both ways: the order taken is a guess, and the
        // caller may ask the user.
        const int year = FullYear(twoWaysParts.c);
        const std::string_view shown = Trim(*twoWays);
        book.guessedDates = {std::string(shown.substr(0, shown.find(' '))),
                             {year, twoWaysParts.b, twoWaysParts.a},
                             {year, twoWaysParts.a, twoWaysParts.b},
                             dayFirst};
    }
    book.format = "Virtual Volumes View";
    std::unordered_map<std::string, size_t> volumeIndex;
    for (size_t k = first; k < records.size(); ++k) {
        const Record& record = records[k];
        const std::vector<std::string>& f = record.fields;
        const Place place = Place::Line(record.line);
        std::string volumeName, folder, name;
        if (layout == 7) {
            volumeName = f[0];
            folder = f[1];
            name = f[2];
        } else {
            // The physical path: the volume, then the folders, perhaps the name.
            std::string_view physical = Trim(f[4]);
            while (!physical.empty() && (physical[0] == '\\' || physical[0] == '/')) physical.remove_prefix(1);
            const size_t cut = physical.find_first_of("\\/");
            volumeName = std::string(physical.substr(0, cut));
            if (!volumeName.empty() && volumeName.back() == ':') volumeName.pop_back();
            folder = cut == std::string_view::npos ? "" : std::string(physical.substr(cut));
            name = f[0];
            const size_t last = folder.find_last_of("\\/");
            if (last != std::string::npos && folder.substr(last + 1) == name) folder.resize(last);
        }
        if (Trim(volumeName).empty())
            throw ImportRefusal(file, place, Problem::MissingValue, "a row without a volume name",
                                "riadok bez mena zväzku");
        if (Trim(name).empty())
            throw ImportRefusal(file, place, Problem::MissingValue, "a row without a file name", "riadok bez mena súboru");
        const std::optional<int64_t> size = ParseBytes(f[sizeField]);
        if (!size)
            throw ImportRefusal(file, place, Problem::BadSize, "the size \"" + f[sizeField] + "\" is not a byte count",
                                "veľkosť „" + f[sizeField] + "“ nie je počet bajtov");

        ImportEntry entry;
        entry.size = *size;
        if (!Trim(f[dateField]).empty()) {
            const DateParts parts = *SplitDate(f[dateField]);
            int year, month, day;
            if (parts.yearFirst) {
                year = parts.a, month = parts.b, day = parts.c;
            } else {
                year = FullYear(parts.c);
                month = dayFirst ? parts.b : parts.a;
                day = dayFirst ? parts.a : parts.b;
            }
            if (!IsValidDate(year, month, day))
                throw ImportRefusal(file, place, Problem::BadDate,
                                    "the date \"" + f[dateField] + "\" is no day of the calendar",
                                    "dátum „" + f[dateField] + "“ nie je dňom kalendára");
            entry.modified = {year, month, day};
        }
        if (!Trim(f.back()).empty()) ++book.leftOut["file descriptions"];

        auto [it, added] = volumeIndex.try_emplace(volumeName, book.volumes.size());
        if (added) {
            book.volumes.emplace_back();
            book.volumes.back().name = volumeName;
            book.volumes.back().place = place;
        }
        ImportEntry& stored = book.volumes[it->second].AddEntry({folder, "\\", name});
        stored.size = entry.size;
        stored.modified = entry.modified;
    }
    return book;
}

}  // namespace mavora::import
