#pragma once
// The catalogue of another cataloguer as the readers hand it over, whatever
// its format: volumes, each with its entries. All text is UTF-8 here; the
// conversion to the stored code page happens once, when a volume becomes a
// disc (ImportStore.h), so that every "?" it costs is counted in one place.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shared/WordedFailure.h"

namespace mavora::import {

// A calendar day; year 0 when the format gave none.
struct ImportDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool Known() const { return year != 0; }
};

// Where in the file a volume begins or a problem lies.
struct Place {
    enum class Kind { None, Line, Byte, Volume };
    Kind kind = Kind::None;
    int64_t at = 0;      // the line (1-based) or the byte offset
    std::string volume;  // UTF-8, for Kind::Volume

    static Place Line(int64_t line) { return {Kind::Line, line, {}}; }
    static Place Byte(int64_t offset) { return {Kind::Byte, offset, {}}; }
    static Place OfVolume(std::string name) { return {Kind::Volume, 0, std::move(name)}; }
    bool Empty() const { return kind == Kind::None; }
    // "line 12", "byte 4", "volume \"X\"" and their Slovak forms; empty for none.
    std::string Worded(Language language) const;
};

// One entry of a volume. Its path is kept in the volume's text
// (ImportVolume::Path), so that a catalogue of a million entries costs no
// allocation per path.
struct ImportEntry {
    size_t pathStart = 0;
    size_t pathSize = 0;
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
    // Where in the file the volume begins, for messages.
    Place place;

    // An entry whose path is the parts joined: below the volume root,
    // components separated by "\" or "/"; a leading separator is allowed
    // (VVV writes one).
    ImportEntry& AddEntry(std::initializer_list<std::string_view> pathParts) {
        ImportEntry& entry = entries.emplace_back();
        entry.pathStart = pathText.size();
        for (std::string_view part : pathParts) pathText.append(part);
        entry.pathSize = pathText.size() - entry.pathStart;
        return entry;
    }
    std::string_view Path(const ImportEntry& entry) const {
        return std::string_view(pathText).substr(entry.pathStart, entry.pathSize);
    }
    // The paths of the entries one after another.
    std::string pathText;
};

struct ImportBook {
    std::string format;  // the format's name as the user sees it ("CdCat")
    // A deque: a volume stays where it is while later ones are added, so
    // that it may be prepared while the rest of the file is read.
    std::deque<ImportVolume> volumes;
    // What the file holds that is no line of a file list (archive members,
    // tags, thumbnails, DEMO items...), counted by kind.
    std::map<std::string, int64_t> leftOut;
    // The format rounds sizes (CdCat keeps two decimals of KiB, MiB, ...).
    bool approximateSizes = false;
    // A date of the file that reads both as day first and as month first
    // (VVV's "03/04/2021") when nothing in the file or the options decided
    // the order and the reader took the usual one of its form. Empty text
    // when the order was decided.
    struct AmbiguousDate {
        std::string text;
        ImportDate dayFirst, monthFirst;
        bool readDayFirst = false;  // the order the reader took
    } guessedDates;
};

// The kind of problem a refused file has; the window words each kind in
// Slovak, the reader's own words (English and Slovak) give the detail.
enum class Problem {
    CannotOpen,
    CannotRead,
    Empty,
    UnknownFormat,
    NotSupported,
    Encrypted,
    NotCdCat,
    NotVvv,
    NotCathy,
    NotWhereIsIt,
    UnknownVersion,
    CutShort,         // a binary file that ends inside a value
    Damaged,          // XML or CSV that cannot be read to its end
    MixedDates,       // day-first and month-first dates in one file
    DatesNotAsGiven,  // the dates say another order than the one chosen
    BadDate,
    BadTime,
    BadSize,
    FieldCount,
    Structure,  // elements or counts where the format has none
    MissingValue,
    UnknownItemType,
    FolderMissing,
    FolderLoop,
};

// A file that cannot be imported: names the file, the place and the problem.
// Thrown before anything is written. what() is the English line mavora-cli
// prints ("FILE: line 12: PROBLEM"), Slovak() the same in Slovak.
class ImportRefusal : public WordedFailure {
public:
    ImportRefusal(const std::string& file, Place place, Problem code, std::string english, std::string slovak);
    const std::string& File() const { return m_file; }
    const Place& Where() const { return m_place; }
    Problem Code() const { return m_code; }
    // The reader's own words for the problem, without the file and place.
    const std::string& Detail(Language language) const {
        return language == Language::Slovak ? m_slovakDetail : m_englishDetail;
    }

private:
    std::string m_file;
    Place m_place;
    Problem m_code;
    std::string m_englishDetail;
    std::string m_slovakDetail;
};

enum class Format { Auto, CdCat, Vvv, Cathy, WhereIsIt };
enum class TextEncoding { Auto, Utf8, Cp1250 };
enum class DateOrder { Auto, DayFirst, MonthFirst };

struct ReadOptions {
    Format format = Format::Auto;
    TextEncoding encoding = TextEncoding::Auto;  // for formats that do not record it
    DateOrder dates = DateOrder::Auto;           // for VVV's locale dates
    // Told of each volume, on the reading thread, once it has been read whole
    // and will not change (CdCat's, at the end of each <media>; the other
    // formats complete their volumes only at the end of the file and do not
    // tell). The volume may be read on another thread from then on.
    std::function<void(const ImportVolume&)> volumeRead;
    // Told when the read fails after volumeRead was told of volumes, before
    // they are destroyed: whoever reads them on another thread stops here.
    std::function<void()> volumesDropped;
};

// Reads and checks the whole file; throws ImportRefusal for a damaged,
// truncated, encrypted or unknown file.
ImportBook ReadImportFile(const std::string& file, const ReadOptions& options);

// The readers, one per format.
ImportBook ReadCdCat(const std::string& file, const ReadOptions& options = {});
ImportBook ReadVvv(const std::string& file, const ReadOptions& options);
ImportBook ReadWhereIsIt(const std::string& file);
ImportBook ReadCathy(const std::string& file, const ReadOptions& options);

}  // namespace mavora::import
