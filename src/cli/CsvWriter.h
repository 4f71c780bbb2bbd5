#pragma once
// CSV as RFC 4180 has it: records end with CR LF; a field holding a comma, a
// double quote, CR or LF is put in double quotes, with each double quote
// inside doubled. Fields are written as given (the caller converts to UTF-8).
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace mavora::cli {

class CsvWriter {
public:
    explicit CsvWriter(std::ostream& out) : m_out(out) {}

    void WriteRow(const std::vector<std::string>& fields);

    static std::string QuoteField(std::string_view field);

private:
    std::ostream& m_out;
};

}  // namespace mavora::cli
