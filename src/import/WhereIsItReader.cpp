// WhereIsIt's XML report ("List of all cataloged files and folders"):
//
//   <REPORT>
//     <ITEM ItemType="Disk|Folder|File">
//       <NAME>, <EXT> (without the dot), <SIZE> (digit groups may be
//       separated by blanks), <DATE>, <TIME>, <DISK_NAME>, <DISK_NUM>,
//       <PATH> (the containing folder, backslashes), <DESCRIPTION> (or
//       <DESC>, as the report's column settings name it)
//     </ITEM>
//
// A disk is named by the NAME of its Disk item; the other items say where
// they lie by DISK_NUM, DISK_NAME or both, and a report need not give both
// everywhere, so either one finds the disk.
//
// The date is YYYY-MM-DD or DD-MON-YYYY with English or German month names,
// as the report's settings chose. An unregistered copy writes "*** DEMO ***"
// in place of values: such items are left out and counted.
#include <libxml/xmlreader.h>

#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/ImportModel.h"
#include "import/ImportText.h"
#include "import/XmlErrors.h"

namespace mavora::import {
namespace {

std::string Text(xmlChar* value) {
    if (!value) return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// English and German month abbreviations (the German ones that differ).
int ReportMonth(std::string_view name) {
    if (const int month = MonthFromName(name); month != 0 && name.size() == 3) return month;
    const std::string lower = AsciiLower(name);
    if (lower == "m\xC3\xA4r" || lower == "m\xC3\x84r" || lower == "mrz") return 3;
    if (lower == "mai") return 5;
    if (lower == "okt") return 10;
    if (lower == "dez") return 12;
    return 0;
}

bool ParseReportDate(std::string_view text, ImportDate& date) {
    text = Trim(text);
    const size_t first = text.find('-');
    const size_t second = first == std::string_view::npos ? first : text.find('-', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view a = text.substr(0, first), b = text.substr(first + 1, second - first - 1),
                           c = text.substr(second + 1);
    auto number = [](std::string_view part, int& value) {
        if (part.empty() || part.size() > 4) return false;
        value = 0;
        for (char ch : part) {
            if (ch < '0' || ch > '9') return false;
            value = value * 10 + (ch - '0');
        }
        return true;
    };
    int year, month, day;
    if (a.size() == 4) {
        if (!number(a, year) || !number(b, month) || !number(c, day)) return false;
    } else {
        month = ReportMonth(b);
        if (month == 0 || !number(a, day) || !number(c, year)) return false;
    }
    if (!IsValidDate(year, month, day)) return false;
    date = {year, month, day};
    return true;
}

// "1 234 567" (also with no-break or narrow blanks) to a number.
std::optional<int64_t> ParseGroupedSize(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return int64_t{0};
    int64_t value = 0;
    bool digit = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (value > (INT64_MAX - 9) / 10) return std::nullopt;
            value = value * 10 + (c - '0');
            digit = true;
        } else if (c == ' ') {
        } else if (text.substr(i, 2) == "\xC2\xA0") {
            ++i;
        } else if (text.substr(i, 3) == "\xE2\x80\xAF") {
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    return value;
}

constexpr std::string_view kDemo = "*** DEMO ***";

}  // namespace

ImportBook ReadWhereIsIt(const std::string& file) {
    ImportBook book;
    book.format = "WhereIsIt";
    RequireOpenable(file);
    const XmlErrorCapture errors;
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_HUGE), xmlFreeTextReader);
    if (!reader) throw DamagedXml(file, errors, 0);
    xmlTextReaderPtr r = reader.get();
    auto place = [&] { return Place::Line(xmlTextReaderGetParserLineNumber(r)); };

    // The disks by name and by number. An item with a disk name goes to the
    // disk of that name; one with a number only, to the disk of that number.
    // A disk first met by number alone takes the name its Disk item gives
    // later; two disks of one number but different names stay apart.
    std::unordered_map<std::string, size_t> byNumber, byName;
    std::vector<bool> named;
    auto volumeOf = [&](const std::string& number, const std::string& name, const std::string& shown,
                        const Place& where) -> ImportVolume& {
        size_t index = book.volumes.size();
        if (const auto it = byName.find(name); !name.empty() && it != byName.end()) index = it->second;
        if (const auto it = byNumber.find(number);
            index == book.volumes.size() && !number.empty() && it != byNumber.end() && (name.empty() || !named[it->second]))
            index = it->second;
        if (index == book.volumes.size()) {
            book.volumes.emplace_back();
            book.volumes.back().name = shown;
            book.volumes.back().place = where;
            named.push_back(false);
        }
        if (!name.empty()) {
            byName.try_emplace(name, index);
            named[index] = true;
        }
        if (!number.empty()) byNumber.try_emplace(number, index);
        return book.volumes[index];
    };

    bool sawRoot = false;
    int status;
    while ((status = xmlTextReaderRead(r)) == 1) {
        if (xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT) continue;
        const std::string_view element(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r)));
        if (xmlTextReaderDepth(r) == 0) {
            if (element != "REPORT")
                throw ImportRefusal(file, place(), Problem::NotWhereIsIt,
                                    "not a WhereIsIt report: the root element is <" + std::string(element) + ">",
                                    "nie je správou programu WhereIsIt: koreňový prvok je <" + std::string(element) + ">");
            sawRoot = true;
            continue;
        }
        if (element != "ITEM") continue;
        const Place where = place();
        const std::string type = Text(xmlTextReaderGetAttribute(r, BAD_CAST "ItemType"));
        std::map<std::string, std::string, std::less<>> fields;
        if (!xmlTextReaderIsEmptyElement(r)) {
            const int depth = xmlTextReaderDepth(r);
            while ((status = xmlTextReaderRead(r)) == 1) {
                const int node = xmlTextReaderNodeType(r);
                if (node == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(r) == depth) break;
                if (node == XML_READER_TYPE_ELEMENT && xmlTextReaderDepth(r) == depth + 1)
                    fields[reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r))] =
                        Text(xmlTextReaderReadString(r));
            }
            // A report cut inside an item ends the item early: that is
            // the damage to report, not the values the item lacks.
            if (status != 1 || errors.Any()) break;
        }
        bool demo = type.find(kDemo) != std::string::npos;
        for (const auto& [key, value] : fields) demo = demo || value.find(kDemo) != std::string::npos;
        if (demo) {
            ++book.leftOut["DEMO items (an unregistered copy wrote them)"];
            continue;
        }
        auto field = [&](std::string_view key) -> std::string {
            const auto it = fields.find(key);
            return it == fields.end() ? std::string() : std::string(Trim(it->second));
        };
        auto description = [&] {
            const std::string text = field("DESCRIPTION");
            return text.empty() ? field("DESC") : text;
        };
        const std::string diskNumber = field("DISK_NUM");
        std::string diskName = field("DISK_NAME");
        if (type == "Disk") {
            const std::string name = field("NAME");
            if (diskName.empty()) diskName = name;
            const std::string shown = !name.empty() ? name : !diskName.empty() ? diskName : diskNumber;
            if (shown.empty())
                throw ImportRefusal(file, where, Problem::MissingValue, "a disk item without a name", "disk bez mena");
            ImportVolume& volume = volumeOf(diskNumber, diskName, shown, where);
            // Items listed before their disk named it by number or label.
            volume.name = shown;
            volume.comment = description();
            continue;
        }
        if (type != "Folder" && type != "File")
            throw ImportRefusal(file, where, Problem::UnknownItemType, "an item of the unknown type \"" + type + "\"",
                                "položka neznámeho typu „" + type + "“");
        if (diskName.empty() && diskNumber.empty())
            throw ImportRefusal(file, where, Problem::MissingValue, "an item without a disk name", "položka bez mena disku");
        std::string name = field("NAME");
        if (name.empty()) throw ImportRefusal(file, where, Problem::MissingValue, "an item without a name", "položka bez mena");
        const std::string ext = field("EXT");
        if (type == "File" && !ext.empty() &&
            !(name.size() > ext.size() && AsciiLower(name.substr(name.size() - ext.size() - 1)) == "." + AsciiLower(ext)))
            name += "." + ext;
        ImportEntry entry;
        entry.folder = type == "Folder";
        if (!entry.folder) {
            const std::string size = field("SIZE");
            const std::optional<int64_t> bytes = ParseGroupedSize(size);
            if (!bytes)
                throw ImportRefusal(file, where, Problem::BadSize, "the size \"" + size + "\" of " + name + " is not a size",
                                    "veľkosť „" + size + "“ položky " + name + " sa nedá prečítať");
            entry.size = *bytes;
        }
        const std::string date = field("DATE");
        if (!date.empty() && !ParseReportDate(date, entry.modified))
            throw ImportRefusal(file, where, Problem::BadDate, "the date \"" + date + "\" of " + name + " is not a date",
                                "dátum „" + date + "“ položky " + name + " sa nedá prečítať");
        if (!description().empty()) ++book.leftOut["file descriptions"];
        ImportEntry& added = volumeOf(diskNumber, diskName, diskName.empty() ? diskNumber : diskName, where)
                                 .AddEntry({field("PATH"), "\\", name});
        added.folder = entry.folder;
        added.size = entry.size;
        added.modified = entry.modified;
    }
    if (status != 0 || errors.Any()) throw DamagedXml(file, errors, xmlTextReaderGetParserLineNumber(r));
    if (!sawRoot)
        throw ImportRefusal(file, {}, Problem::NotWhereIsIt, "not a WhereIsIt report: no <REPORT> element",
                            "nie je správou programu WhereIsIt: nemá prvok <REPORT>");
    return book;
}

}  // namespace mavora::import
