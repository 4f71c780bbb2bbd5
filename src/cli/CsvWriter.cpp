/*
 * Joins fields with commas into rows ended by CR LF, each field passed through QuoteField.
 */
#include "cli/CsvWriter.h"

namespace mavora::cli {

std::string CsvWriter::QuoteField(std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string quoted = "\"";
    for (char c : field) {
        // Each quote is written twice: a"b becomes "a""b" inside the outer quotes.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void CsvWriter::WriteRow(const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) m_out << ',';
        m_out << QuoteField(fields[i]);
    }
    m_out << "\r\n";
}

}  // namespace mavora::cli
