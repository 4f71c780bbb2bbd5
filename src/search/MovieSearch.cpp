/*
 * Builds the movie export. MovieRow formats one catalogue row as five semicolon-separated columns,
 * and MovieDiscWanted picks rows by genre. CollectMovieRows walks the result set by row index
 * while stepping the progress display. MovieCsvText and WriteMovieCsv join the lines with CR LF,
 * and the banner and header lines are made apart from the rows.
 */
#include "search/MovieSearch.h"

#include <charconv>

#include "lending/ReplaceFile.h"
#include "shared/Cp1250.h"
#include "shared/Csv.h"

namespace mavora {
namespace {

// Names the table in error messages: the file name of the DBF behind the result set, or
// kCatalogueTable when there is none.
std::string TableName(const ResultSet& query) {
    return query.Table() ? query.Table()->DbfPath().filename().string() : std::string(kCatalogueTable);
}

// SUBOROV_CD as an integer; blank counts as 0.
int64_t FileCount(const ResultSet& query, int row, int column) {
    const std::string text = query.GetTextAt(row, column);
    // from_chars must use up the whole text, so a value such as "3a", or one with blanks around
    // the digits, throws and names the row counted from 1. An empty value reads as 0 and so counts
    // as dubbed.
    if (text.empty()) return 0;
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        throw Failure(TableName(query) + ": row " + std::to_string(row + 1) + ": SUBOROV_CD \"" + text +
                      "\" is not a whole number");
    return value;
}

// Column indexes, looked up once per walk.
struct MovieColumns {
    int number, name, files, note, movFlag;
    // The optional columns stay -1 when the schema lacks them, and MovieRow then leaves them out.
    int lendingNote = -1, lentOn = -1, other = -1;
};

std::string MovieRow(const ResultSet& query, const SchemaFlags& flags, const MovieColumns& c, int row,
                     std::string_view movFlag) {
    // These are converted to CP1250 once, on first use. The dubbing constants are written without
    // quoting.
    static const std::string kDubbed = Utf8ToCp1250("Dabované");
    static const std::string kSubtitles = Utf8ToCp1250("Titulky");
    static const std::string kLent = Utf8ToCp1250(" - požičané: ");

    std::string note = query.GetTextAt(row, c.note);
    if (c.lentOn >= 0) {
        const std::string lentOn = query.GetTextAt(row, c.lentOn);
        // The lending suffix is added only when D_POZIC is not empty. It is added before quoting,
        // so a suffix that holds a separator makes the whole note column quoted.
        if (!lentOn.empty()) note += kLent + query.GetTextAt(row, c.lendingNote) + " (" + lentOn + ")";
    }
    const std::string other = c.other >= 0 ? query.GetTextAt(row, c.other) : std::string();
    std::string line = MovieCsvColumn(query.GetTextAt(row, c.number));
    line += ';';
    line += MovieCsvColumn(query.GetTextAt(row, c.name));
    line += ';';
    // A count of 0 or 1 writes Dabované; a count of 2 or more writes Titulky.
    line += FileCount(query, row, c.files) < 2 ? kDubbed : kSubtitles;
    line += ';';
    line += MovieCsvColumn(note);
    line += ';';
    line += MovieCsvColumn(FlagText(movFlag, other, flags.HasOtherFlag));
    return line;
}

}  // namespace

std::string MovieCsvBanner(const dbase::DbfDate& exportDate) {
    // Day and month are written without zero padding, so day 5 appears as "5".
    return Utf8ToCp1250("Mavora: zoznam filmov, export dňa ") + std::to_string(exportDate.day) + "." +
           std::to_string(exportDate.month) + "." + std::to_string(exportDate.year);
}

std::string MovieCsvHeader() { return Utf8ToCp1250("Poradie;Názov;Dubbing CZ/SK;Poznámka;Žáner"); }

std::string MovieCsvColumn(std::string_view text) { return CsvField(text, ';'); }

bool MovieDiscWanted(const MovieGenres& wanted, std::string_view movFlag) {
    // A disc fits when any genre is set in both sets. An empty flag string sets none and never
    // fits.
    const MovieGenres held = ParseFlagString(movFlag);
    for (size_t i = 0; i < held.set.size(); ++i)
        if (held.set[i] && wanted.set[i]) return true;
    return false;
}

bool CollectMovieRows(const ResultSet& query, const SchemaFlags& flags, const MovieGenres& wanted,
                      Progress& progress, std::vector<std::string>& lines) {
    const int rows = query.RecordCount();
    // An empty result set returns before the progress display is touched.
    if (rows == 0) return false;
    MovieColumns c{query.ColumnIndex(kPORADIE), query.ColumnIndex(kNAZOV_CD), query.ColumnIndex(kSUBOROV_CD),
                   query.ColumnIndex(kPOZNAMKA), query.ColumnIndex(kMOV_FLAG)};
    if (flags.HasLending) {
        c.lendingNote = query.ColumnIndex(kPOZIC);
        c.lentOn = query.ColumnIndex(kD_POZIC);
    }
    if (flags.HasOtherFlag) c.other = query.ColumnIndex(kINE_F);
    for (int row = 0; row < rows; ++row) {
        progress.StepProgress(1, 0);
        const std::string movFlag = query.GetTextAt(row, c.movFlag);
        if (MovieDiscWanted(wanted, movFlag)) {
            lines.push_back(MovieRow(query, flags, c, row, movFlag));
            progress.StepProgress(0, 1);
        }
        // Returns true only when rows remain. With 10 rows, a stop seen after row index 9 returns
        // false, because the walk has already ended.
        if (progress.StopRequested()) return row + 1 < rows;
    }
    return false;
}

std::string MovieCsvText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        // Every line, the last one included, ends with CR LF. No lines give an empty text.
        text += "\r\n";
    }
    return text;
}

void WriteMovieCsv(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    ReplaceFileContents(file, MovieCsvText(lines));
}

}  // namespace mavora
