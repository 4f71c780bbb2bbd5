#pragma once
// CSV as RFC 4180 has it: records end with CR LF; a field holding the
// separator, a double quote, CR or LF is put in double quotes, with each
// double quote inside doubled; any other field is written as it is.
//
// The separator is "," for mavora-cli's tables and ";" for the movie list
// (what a Slovak spreadsheet splits at); a field is quoted for its own
// separator only, so a movie name with a comma stays bare in the movie list.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace mavora {

std::string CsvField(std::string_view field, char separator = ',');

// The quoted field appended to out, bytes as given.
void AppendCsvField(std::string& out, std::string_view field, char separator = ',');

// The same for CP1250 text written as UTF-8: converted and quoted straight
// into out, so that a file list of megabytes is not copied in between.
void AppendCsvFieldFromCp1250(std::string& out, std::string_view cp1250, char separator = ',');

// Rows of fields to a stream, fields written as given (the caller converts
// to UTF-8).
class CsvWriter {
public:
    explicit CsvWriter(std::ostream& out) : m_out(out) {}

    void WriteRow(const std::vector<std::string>& fields);

private:
    std::ostream& m_out;
};

}  // namespace mavora
