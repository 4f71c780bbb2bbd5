// CdCat's .hcf: gzip-compressed XML, read through libxml2's streaming reader
// (it inflates gzip itself and decodes the encoding the declaration names).
//
//   <catalog name owner time sortedBy>
//     <datafile version/>   (CdCat writes it empty, the media after it)
//     <comment>, <category>
//     <media name number owner type time>
//       <comment>, <category>, <borrow>
//       <directory name time> ... nested <directory> and <file> ...
//       <file name size time> (may hold <comment>, <category>, <mp3tag>,
//             <exif>, <archivecontent>, <fileinfo>, <content>, <thumb>)
//       <catlnk name location>
//
// A <media> is read wherever it lies below <catalog>, so a file whose media
// sit inside <datafile> reads the same. Sizes are "%.2f unit" with the unit
// byte, Kb, Mb, Gb or Tb in steps of 1024; times "YYYY-MM-DD hh:mm:ss", in
// old files "Mon DD hh:mm YYYY" or "Mon.DD hh:mm YYYY".
#include <libxml/xmlreader.h>
#include <zlib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "import/ImportModel.h"
#include "import/ImportText.h"

namespace mavora::import {
namespace {

constexpr std::string_view kEncryptedMark = "__ENCRYTED_HCF__";

struct ReaderError {
    std::string message;
    int line = 0;
};

void OnReaderError(void* arg, const char* msg, xmlParserSeverities severity, xmlTextReaderLocatorPtr locator) {
    auto* error = static_cast<ReaderError*>(arg);
    if (severity != XML_PARSER_SEVERITY_ERROR && severity != XML_PARSER_SEVERITY_VALIDITY_ERROR) return;
    if (!error->message.empty()) return;  // the first error is the one that says what happened
    error->message = msg ? msg : "unreadable XML";
    while (!error->message.empty() && (error->message.back() == '\n' || error->message.back() == ' '))
        error->message.pop_back();
    error->line = xmlTextReaderLocatorLineNumber(locator);
}

// The attribute's value into out, empty when the element has none. Read
// where libxml2 keeps it (the reader moves to the attribute and back) into
// a string the caller reuses: a catalogue of a million entries costs no
// allocation per attribute.
void ReadAttribute(xmlTextReaderPtr reader, const char* name, std::string& out) {
    out.clear();
    if (xmlTextReaderMoveToAttribute(reader, reinterpret_cast<const xmlChar*>(name)) != 1) return;
    if (const xmlChar* value = xmlTextReaderConstValue(reader)) out.assign(reinterpret_cast<const char*>(value));
    xmlTextReaderMoveToElement(reader);
}

// "12.50 Kb" to the nearest byte count; nullopt when it is no such size.
std::optional<int64_t> ParseSize(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return int64_t{0};
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || value < 0 || !std::isfinite(value)) return std::nullopt;
    const std::string unit = AsciiLower(Trim(std::string_view(end, size_t(text.data() + text.size() - end))));
    static constexpr std::array<std::string_view, 5> kUnits{"byte", "kb", "mb", "gb", "tb"};
    for (size_t step = 0; step < kUnits.size(); ++step) {
        if (unit != kUnits[step] && !(step == 0 && (unit.empty() || unit == "bytes"))) continue;
        const double bytes = std::ldexp(value, int(step) * 10);
        if (bytes >= 9.2e18) return std::nullopt;
        return int64_t(std::llround(bytes));
    }
    return std::nullopt;
}

// Is the decompressed content encrypted? gzread reads a plain file as it is.
bool IsEncrypted(const std::string& file) {
    gzFile in = gzopen(file.c_str(), "rb");
    if (!in) return false;
    char head[kEncryptedMark.size()] = {};
    const int got = gzread(in, head, unsigned(sizeof head));
    gzclose(in);
    return got == int(sizeof head) && std::string_view(head, sizeof head) == kEncryptedMark;
}

// The open elements that matter; MediaText is a <comment> or <borrow> of a
// media, whose text nodes are gathered as they come (no buffer per element).
enum class Open { Other, Media, Directory, File, MediaText };

}  // namespace

ImportBook ReadCdCat(const std::string& file) {
    if (IsEncrypted(file))
        throw ImportRefusal(file, "", "the catalogue is encrypted (CdCat's password protection); decrypt it in CdCat first");

    ImportBook book;
    book.format = "CdCat";
    book.approximateSizes = true;

    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_HUGE),
        xmlFreeTextReader);
    if (!reader) throw ImportRefusal(file, "", "cannot be opened");
    ReaderError error;
    xmlTextReaderSetErrorHandler(reader.get(), OnReaderError, &error);
    xmlTextReaderPtr r = reader.get();

    auto refuse = [&](const std::string& problem) -> ImportRefusal {
        return ImportRefusal(file, "line " + std::to_string(xmlTextReaderGetParserLineNumber(r)), problem);
    };

    std::vector<Open> open;         // the open elements that matter, innermost last
    std::vector<std::string> dirs;  // the folder path of the open <directory> elements
    std::string path;
    std::string entryName, time, size;  // attribute values, reused
    bool sawRoot = false;
    ImportVolume* volume = nullptr;
    std::string* mediaText = nullptr;  // where the text of an open MediaText goes

    // Returns true when the node's subtree is to be skipped.
    auto visit = [&]() -> bool {
        const int type = xmlTextReaderNodeType(r);
        if (type == XML_READER_TYPE_END_ELEMENT) {
            if (open.empty()) return false;
            const Open closed = open.back();
            open.pop_back();
            if (closed == Open::Directory) dirs.pop_back();
            if (closed == Open::Media) volume = nullptr;
            if (closed == Open::MediaText) {
                if (volume && mediaText == &volume->borrower) volume->borrower = Trim(volume->borrower);
                mediaText = nullptr;
            }
            return false;
        }
        if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
            type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            if (mediaText && !open.empty() && open.back() == Open::MediaText)
                if (const xmlChar* text = xmlTextReaderConstValue(r)) mediaText->append(reinterpret_cast<const char*>(text));
            return false;
        }
        if (type != XML_READER_TYPE_ELEMENT) return false;
        const std::string_view name(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r)));
        const bool empty = xmlTextReaderIsEmptyElement(r) == 1;
        const int depth = xmlTextReaderDepth(r);
        if (depth == 0) {
            if (name != "catalog") throw refuse("not a CdCat catalogue: the root element is <" + std::string(name) + ">");
            sawRoot = true;
            return false;
        }
        const Open context = open.empty() ? Open::Other : open.back();
        auto joined = [&](const std::string& leaf) {
            path.clear();
            for (const std::string& dir : dirs) {
                path += dir;
                path += '\\';
            }
            path += leaf;
            return path;
        };

        if (name == "media") {
            if (volume) throw refuse("a <media> inside another <media>");
            book.volumes.emplace_back();
            volume = &book.volumes.back();
            // As many entries as the volume before, to start with.
            const size_t expected = book.volumes.size() > 1 ? book.volumes[book.volumes.size() - 2].entries.size() : 0;
            volume->entries.reserve(expected);
            ReadAttribute(r, "name", volume->name);
            volume->place = "line " + std::to_string(xmlTextReaderGetParserLineNumber(r));
            ReadAttribute(r, "time", time);
            if (!time.empty() && !ParseCdCatTime(time, volume->catalogued))
                throw refuse("the media time \"" + time + "\" is not a time");
            if (!empty) open.push_back(Open::Media);
            else volume = nullptr;
        } else if (name == "directory" || name == "file") {
            if (!volume) throw refuse("<" + std::string(name) + "> outside a <media>");
            if (context == Open::File) throw refuse("<" + std::string(name) + "> inside a <file>");
            ImportEntry entry;
            ReadAttribute(r, "name", entryName);
            if (entryName.empty()) throw refuse("<" + std::string(name) + "> without a name");
            entry.path = joined(entryName);
            entry.folder = name == "directory";
            ReadAttribute(r, "time", time);
            if (!time.empty() && !ParseCdCatTime(time, entry.modified))
                throw refuse("the time \"" + time + "\" of " + entryName + " is not a time");
            if (!entry.folder) {
                ReadAttribute(r, "size", size);
                const std::optional<int64_t> bytes = ParseSize(size);
                if (!bytes) throw refuse("the size \"" + size + "\" of " + entryName + " is not a size");
                entry.size = *bytes;
            }
            const bool folder = entry.folder;
            volume->entries.push_back(std::move(entry));
            if (!empty) {
                open.push_back(folder ? Open::Directory : Open::File);
                if (folder) dirs.push_back(entryName);
            }
        } else if ((name == "comment" || name == "borrow") && context == Open::Media) {
            mediaText = name == "comment" ? &volume->comment : &volume->borrower;
            mediaText->clear();
            if (!empty) open.push_back(Open::MediaText);
        } else if (const char* kind = LeftOutKind(name)) {
            ++book.leftOut[kind];
            // Its content is no entry: skipped whole.
            return !empty;
        } else if (!empty) {
            open.push_back(Open::Other);
        }
        return false;
    };
    int status = xmlTextReaderRead(r);
    while (status == 1) status = visit() ? xmlTextReaderNext(r) : xmlTextReaderRead(r);
    if (status != 0 || !error.message.empty()) {
        const std::string place = error.line > 0 ? "line " + std::to_string(error.line) : "";
        throw ImportRefusal(file, place,
                            error.message.empty() ? "the XML cannot be read to its end (damaged or cut short)"
                                                  : "damaged or cut short: " + error.message);
    }
    if (!sawRoot) throw ImportRefusal(file, "", "not a CdCat catalogue: no <catalog> element");
    return book;
}

}  // namespace mavora::import
