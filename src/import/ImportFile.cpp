/*
 * Reads another cataloguer's file into an ImportBook: unless the options name a format, the first
 * bytes decide it, and the matching reader parses the file. A refusal carries the file, the place
 * and the problem in English and Slovak; Place::Worded and Line build the full message once per
 * language when the refusal is made.
 */
#include <cstdint>
#include <cstring>
#include <fstream>

#include "import/ImportModel.h"
#include "import/ImportText.h"

namespace mavora::import {

std::string Place::Worded(Language language) const {
    const bool slovak = language == Language::Slovak;
    switch (kind) {
        case Kind::Line:
            return (slovak ? "riadok " : "line ") + std::to_string(at);
        case Kind::Byte:
            return (slovak ? "bajt " : "byte ") + std::to_string(at);
        case Kind::Volume:
            return slovak ? "zväzok „" + volume + "“" : "volume \"" + volume + "\"";
        // No place gives empty text, which Line then leaves out.
        case Kind::None:
            break;
    }
    return {};
}

namespace {

std::string Line(const std::string& file, const Place& place, const std::string& problem, Language language) {
    const std::string where = place.Worded(language);
    return file + (where.empty() ? "" : ": " + where) + ": " + problem;
}

}  // namespace

// The base is built before the members, so place is still whole when both lines are made from it,
// and only then moved into m_place.
ImportRefusal::ImportRefusal(const std::string& file, Place place, Problem code, std::string english,
                             std::string slovak)
    : WordedFailure(Line(file, place, english, Language::English), Line(file, place, slovak, Language::Slovak)),
      m_file(file),
      m_place(std::move(place)),
      m_code(code),
      m_englishDetail(std::move(english)),
      m_slovakDetail(std::move(slovak)) {}

namespace {

// The format from the first bytes: gzip or an XML catalogue is CdCat, a
// <REPORT> WhereIsIt's report, Cathy's magic number a .caf, other text a
// VVV export.
Format Detect(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CannotOpen(file);
    // Only up to 512 bytes are read; gcount gives the true length of a shorter file.
    char head[512] = {};
    in.read(head, sizeof head);
    const std::string_view start(head, size_t(in.gcount()));
    if (start.empty()) throw ImportRefusal(file, {}, Problem::Empty, "the file is empty", "súbor je prázdny");
    if (start.size() >= 2 && static_cast<unsigned char>(start[0]) == 0x1f && static_cast<unsigned char>(start[1]) == 0x8b)
        return Format::CdCat;
    if (start.size() >= 4) {
        uint32_t magic;
        std::memcpy(&magic, start.data(), 4);
        // memcpy reads the four bytes in host order without an unaligned access.
        if (magic % 1000000000u == 500410407u) return Format::Cathy;
    }
    if (start.find("<REPORT") != std::string_view::npos) return Format::WhereIsIt;
    if (start.find("HyperCDCatalogFile") != std::string_view::npos || start.find("<catalog") != std::string_view::npos)
        return Format::CdCat;
    // NUL bytes or an XML prolog without a known root are refused here rather than misread as VVV
    // text.
    if (start.find('\0') != std::string_view::npos || start.find("<?xml") != std::string_view::npos)
        throw ImportRefusal(file, {}, Problem::UnknownFormat, "not a catalogue of a known format (give --format)",
                            "súbor nie je katalógom žiadneho známeho formátu");
    return Format::Vvv;
}

}  // namespace

ImportBook ReadImportFile(const std::string& file, const ReadOptions& options) {
    // A given format skips Detect entirely, so its reader alone judges the file.
    const Format format = options.format == Format::Auto ? Detect(file) : options.format;
    switch (format) {
        case Format::CdCat:
            return ReadCdCat(file, options);
        case Format::Vvv:
            return ReadVvv(file, options);
        case Format::WhereIsIt:
            return ReadWhereIsIt(file);
        case Format::Cathy:
            return ReadCathy(file, options);
        default:
            break;
    }
    throw ImportRefusal(file, {}, Problem::NotSupported, "this format cannot be imported yet",
                        "tento formát sa zatiaľ nedá importovať");
}

}  // namespace mavora::import
