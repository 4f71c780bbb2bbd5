/*
 * Builds the finder's result table as a single UTF-8 string and then replaces the target file with
 * it. The format chooses the separator, the line end and how each CP1250 field is written: CSV
 * fields go through the shared CSV helper, and text fields are converted here.
 */
#include "finder/FoundFileSave.h"

#include "shared/AtomicFile.h"
#include "shared/Cp1250.h"
#include "shared/Csv.h"

namespace mavora::finder {
namespace {

// The Slovak column titles, UTF-8.
constexpr const char* kTitles[] = {"Číslo", "Disk", "Cesta", "Veľkosť", "Dátum"};

// The conversion to UTF-8 runs first, so the replacement sees only UTF-8 bytes.
void AppendTextField(std::string& out, std::string_view cp1250) {
    std::string utf8 = Cp1250ToUtf8(cp1250);
    for (char& c : utf8)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    out += utf8;
}

}  // namespace

std::string FoundFilesText(const std::vector<const FoundFile*>& rows, SaveFormat format) {
    std::string out;
    // This is only a size estimate: 64 bytes for the header and about 96 per row. Longer output
    // just reallocates.
    out.reserve(64 + rows.size() * 96);
    const bool csv = format == SaveFormat::Csv;
    const char* separator = csv ? "," : "\t";
    const char* end = csv ? "\r\n" : "\n";
    for (size_t i = 0; i < std::size(kTitles); ++i) {
        if (i > 0) out += separator;
        out += kTitles[i];  // none needs quoting
    }
    out += end;
    for (const FoundFile* row : rows) {
        // This field order must match kTitles, or values land under the wrong header.
        const std::string* fields[] = {&row->number, &row->discName, &row->path, &row->size, &row->date};
        for (size_t i = 0; i < std::size(fields); ++i) {
            if (i > 0) out += separator;
            if (csv)
                AppendCsvFieldFromCp1250(out, *fields[i]);
            else
                AppendTextField(out, *fields[i]);
        }
        out += end;
    }
    return out;
}

void SaveFoundFiles(const std::filesystem::path& path, const std::vector<const FoundFile*>& rows, SaveFormat format) {
    // The whole text is built before the file is touched.
    ReplaceAtomically(path, FoundFilesText(rows, format));
}

}  // namespace mavora::finder
