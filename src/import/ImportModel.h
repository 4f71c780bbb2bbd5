#pragma once
// The catalogue of another cataloguer as the readers hand it over, whatever
// its format: volumes, each with its entries. All text is UTF-8 here; the
// conversion to the stored code page happens once, when a volume becomes a
// disc (ImportStore.h), so that every "?" it costs is counted in one place.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/Failure.h"

namespace mavora::import {

// A calendar day; year 0 when the format gave none.
struct ImportDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool Known() const { return year != 0; }
};

struct ImportEntry {
    // Below the volume root, components separated by "\" or "/"; a leading
    // separator is allowed (VVV writes one).
    std::string path;
    bool folder = false;
    int64_t size = 0;
    ImportDate modified;  // the formats keep the modification day only
};

struct ImportVolume {
    std::string name;
    std::string comment;
    ImportDate catalogued;  // when the other program catalogued it, if it says
    std::string borrower;   // CdCat's <borrow>: to whom the volume is lent
    std::vector<ImportEntry> entries;
    // Where in the file the volume begins ("line 12"), for messages.
    std::string place;
};

struct ImportBook {
    std::string format;  // the format's name as the user sees it ("CdCat")
    std::vector<ImportVolume> volumes;
    // What the file holds that is no line of a file list (archive members,
    // tags, thumbnails, DEMO items...), counted by kind.
    std::map<std::string, int64_t> leftOut;
    // The format rounds sizes (CdCat keeps two decimals of KiB, MiB, ...).
    bool approximateSizes = false;
};

// A file that cannot be imported: names the file, the place and the problem.
// Thrown before anything is written.
class ImportRefusal : public Failure {
public:
    ImportRefusal(const std::string& file, const std::string& place, const std::string& problem)
        : Failure(file + (place.empty() ? "" : ": " + place) + ": " + problem),
          m_file(file),
          m_place(place),
          m_problem(problem) {}
    // The parts of the message, for a window that words it in its own language.
    const std::string& File() const { return m_file; }
    const std::string& Place() const { return m_place; }
    const std::string& Problem() const { return m_problem; }

private:
    std::string m_file;
    std::string m_place;
    std::string m_problem;
};

enum class Format { Auto, CdCat, Vvv, Cathy, WhereIsIt };
enum class TextEncoding { Auto, Utf8, Cp1250 };
enum class DateOrder { Auto, DayFirst, MonthFirst };

struct ReadOptions {
    Format format = Format::Auto;
    TextEncoding encoding = TextEncoding::Auto;  // for formats that do not record it
    DateOrder dates = DateOrder::Auto;           // for VVV's locale dates
};

// Reads and checks the whole file; throws ImportRefusal for a damaged,
// truncated, encrypted or unknown file.
ImportBook ReadImportFile(const std::string& file, const ReadOptions& options);

// The readers, one per format.
ImportBook ReadCdCat(const std::string& file);
ImportBook ReadVvv(const std::string& file, const ReadOptions& options);
ImportBook ReadWhereIsIt(const std::string& file);
ImportBook ReadCathy(const std::string& file, const ReadOptions& options);

}  // namespace mavora::import
