#include "shared/Csv.h"

#include <array>

#include "shared/Cp1250.h"

namespace mavora {
namespace {

bool Special(unsigned char c, char separator) {
    return c == static_cast<unsigned char>(separator) || c == '"' || c == '\r' || c == '\n';
}

// The UTF-8 bytes of each CP1250 byte: length, then up to three bytes.
using Utf8Table = std::array<std::array<char, 4>, 256>;

const Utf8Table& Cp1250Utf8() {
    static const Utf8Table table = [] {
        Utf8Table t{};
        for (int b = 0; b < 256; ++b) {
            const std::string utf8 = Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1));
            t[size_t(b)][0] = char(utf8.size());
            for (size_t i = 0; i < utf8.size(); ++i) t[size_t(b)][i + 1] = utf8[i];
        }
        return t;
    }();
    return table;
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view field, char separator) {
    bool quoted = false;
    for (unsigned char c : field) quoted = quoted || Special(c, separator);
    if (!quoted) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string CsvField(std::string_view field, char separator) {
    std::string out;
    AppendCsvField(out, field, separator);
    return out;
}

// The separator and the other bytes that force quotes are ASCII, which the
// conversion keeps, so deciding on the CP1250 bytes decides as on the UTF-8.
void AppendCsvFieldFromCp1250(std::string& out, std::string_view cp1250, char separator) {
    const Utf8Table& utf8Of = Cp1250Utf8();
    // The exact length first, so that the buffer grows once and is not
    // filled beyond what is written.
    bool quoted = false;
    size_t length = 0;
    for (unsigned char c : cp1250) {
        length += size_t(utf8Of[c][0]);
        if (Special(c, separator)) {
            quoted = true;
            if (c == '"') ++length;
        }
    }
    if (quoted) length += 2;
    const size_t start = out.size();
    // Three bytes of slack: each character is written as three bytes, of
    // which only its own count.
    out.resize(start + length + 3);
    char* w = out.data() + start;
    if (quoted) *w++ = '"';
    for (unsigned char c : cp1250) {
        if (c < 0x80) {
            if (c == '"') *w++ = '"';
            *w++ = char(c);
            continue;
        }
        const auto& utf8 = utf8Of[c];
        w[0] = utf8[1];
        w[1] = utf8[2];
        w[2] = utf8[3];
        w += utf8[0];
    }
    if (quoted) *w++ = '"';
    out.resize(start + length);
}

void CsvWriter::WriteRow(const std::vector<std::string>& fields) {
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) row += ',';
        AppendCsvField(row, fields[i]);
    }
    row += "\r\n";
    m_out << row;
}

}  // namespace mavora
