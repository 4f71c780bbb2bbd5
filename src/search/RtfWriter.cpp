/*
 * Writes a search report as an RTF document: a head that names one CP1250 font, one escaped
 * paragraph per report line, and a closing brace. RtfWriter appends to a string the caller owns
 * and holds it only by reference, so the constructor must run first, then Line any number of
 * times, then Finish once. ReportToRtf builds the whole document in memory. SaveReportRtf sends
 * the same output to an AtomicFile in chunks of about a megabyte, commits only after Finish, and
 * turns each AtomicFile failure into a Failure that names the file.
 */
#include "search/RtfWriter.h"

#include <cstring>

#include "search/SearchRequest.h"
#include "shared/AtomicFile.h"
#include "shared/Failure.h"

namespace mavora {
namespace {

// Lower-case hex digits, indexed by one nibble of a byte.
constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '{' || byte == '}') {
            out += '\\';
            out += c;
        } else if (byte == '\t') {
            // The blank after the control word ends the word, so a letter that follows is not read
            // as part of it.
            out += "\\tab ";
        } else if (byte < 0x20 || byte > 0x7e) {
            // For example, byte 0xE1 has high nibble 14 and low nibble 1, so it becomes \'e1.
            out += "\\'";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
}

}  // namespace

RtfFont ReportRtfFont(std::string family) {
    return RtfFont{std::move(family), 16, true};
}

RtfWriter::RtfWriter(std::string& out, const RtfFont& font) : m_out(out) {
    m_out += "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 ";
    // A font name ends at ";" and must not open or close a group.
    std::string family;
    for (const char c : font.family)
        if (c != ';' && c != '{' && c != '}' && c != '\\') family += c;
    // When filtering leaves nothing, a fixed default family is named, so the font table never
    // holds an empty name.
    AppendEscaped(m_out, family.empty() ? std::string_view("MS Sans Serif") : std::string_view(family));
    m_out += ";}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs";
    // Written in decimal: the 16 of ReportRtfFont gives \fs16.
    m_out += std::to_string(font.halfPoints);
    // Either choice ends with a blank, so the first line's text is not taken as part of \fs or \b.
    m_out += font.bold ? "\\b " : " ";
}

void RtfWriter::Line(std::string_view cp1250) {
    AppendEscaped(m_out, cp1250);
    m_out += "\\par\r\n";
}

void RtfWriter::Finish() {
    m_out += "}\r\n";
}

std::string ReportToRtf(const SearchReport& report, const RtfFont& font) {
    std::string out;
    // Room for the text, an eighth more for escapes and 256 bytes for head and tail. For example,
    // 800,000 bytes of text reserve 900,256.
    out.reserve(report.Text().size() + report.Text().size() / 8 + 256);
    RtfWriter writer(out, font);
    for (size_t i = 0; i < report.LineCount(); ++i) writer.Line(report.Line(i));
    writer.Finish();
    return out;
}

void SaveReportRtf(const std::filesystem::path& path, const SearchReport& report, const RtfFont& font) {
    try {
        AtomicFile file(path);
        // The buffer is flushed once it reaches 1 MiB. The extra 4096 reserved bytes let the line
        // that crosses the threshold usually fit without a reallocation.
        constexpr size_t kChunk = 1 << 20;
        std::string buffer;
        buffer.reserve(kChunk + 4096);
        RtfWriter writer(buffer, font);
        for (size_t i = 0; i < report.LineCount(); ++i) {
            writer.Line(report.Line(i));
            if (buffer.size() >= kChunk) {
                file.Write(buffer);
                buffer.clear();
            }
        }
        writer.Finish();
        // The last partial chunk, now holding the closing brace, is written even when it is small
        // or empty.
        file.Write(buffer);
        // Any throw from a Write skips Commit.
        file.Commit();
    } catch (const AtomicFileFailure& failure) {
        const std::string cannot = "cannot write " + failure.Target().string();
        // Folder and NotRegular get their own wording. Every other step reports the system error
        // text for the saved errno.
        switch (failure.Step()) {
        case AtomicStep::Folder:
            throw Failure(cannot + ": it is a folder");
        case AtomicStep::NotRegular:
            throw Failure(cannot + ": not a regular file");
        default:
            throw Failure(cannot + ": " + std::strerror(failure.Errno()));
        }
    }
}

}  // namespace mavora
