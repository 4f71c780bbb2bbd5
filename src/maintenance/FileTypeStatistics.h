#pragma once
// Statistics by file type: over all file lists of the result set, how many
// files there are, how many whole megabytes they take (per disc, rounded
// down, then added up) and how many file names contain each of a list of
// texts, the types (".exe", ".mp3", "setup"). A type matches anywhere in the
// upper-cased file name, letter case ignored, and one name can count for
// several types; an empty type never counts.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ResultSet.h"
#include "maintenance/SizeToken.h"
#include "maintenance/WalkOutcome.h"
#include "shared/IniFile.h"
#include "shared/Progress.h"

namespace mavora {

// text followed by blanks up to n characters; a longer text stays as it is.
std::string PadRight(std::string_view text, size_t n);

// One row of the type list: the type and its count as shown (decimal text,
// or empty when the row never counted anything since the last start).
struct FileTypeRow {
    std::string type;
    std::string count;
};

// The rows of the type list and their rules. There is always at least one
// row; a list of one row with an empty type stands for "no types yet".
class FileTypeList {
public:
    FileTypeList();  // one empty row

    const std::vector<FileTypeRow>& Rows() const { return m_rows; }
    std::vector<std::string> Types() const;

    // When the list is one row with an empty type the text goes there, else
    // into a new last row. Loading the settings puts every stored type so,
    // empty ones included; Add ignores an empty text.
    void Put(std::string type);
    void Add(std::string type);
    // Replaces the type of row (its count stays) when that type is not empty
    // and the new one is not empty. Returns whether it changed.
    bool Edit(size_t row, std::string type);
    // Removes the last row, whichever is selected; the only row keeps its
    // place and count and loses its type.
    void RemoveLast();

    void ClearCounts();
    void SetCounts(const std::vector<int64_t>& counts);  // 0 shows as empty

private:
    std::vector<FileTypeRow> m_rows;
};

// The figures of a count.
struct FileTypeCounts {
    int64_t files = 0;            // file-list lines counted, also of a record cut short
    int64_t filesOfRecords = 0;   // the same after the last finished record
    int64_t totalMB = 0;          // whole megabytes of the finished records
    std::vector<int64_t> counts;  // per type, in list order
};

struct FileTypeCountResult {
    WalkResult walk;
    FileTypeCounts figures;
};

// Counts over every record of query under progress (one step per record,
// Stop! looked at after each). afterRecord, when given, sees the figures
// after each finished record. The bound controls are suspended for the walk;
// afterwards query stands on its first record.
//
// A file-list line with fewer than four tokens (an empty line included) ends
// the count (Failed): the figures keep what was counted before it. The size
// is token 6 of a line of six or more tokens, else token 4.
//
// The memos are read on the calling thread, which alone touches query,
// progress and afterRecord. threads says how many other threads count them
// meanwhile: 0 none (the calling thread counts), -1 as many as WorkerThreads
// gives (up to 4). The figures are the same either way.
FileTypeCountResult CountFileTypes(ResultSet& query, const std::vector<std::string>& types, Progress& progress,
                                   const std::function<void(const FileTypeCounts&)>& afterRecord = {},
                                   int threads = -1);

// The lines of the statistics file (CP1250, without line ends): the head
// with totalMB, one line per row (type padded to 22, a blank, the count
// padded to 15) and "Súborov celkom: " with filesText.
std::vector<std::string> StatisticsFileLines(int64_t totalMB, const std::vector<FileTypeRow>& rows,
                                             std::string_view filesText);

// Writes the lines, each ended by CR LF, to a new file renamed over path
// (ReplaceFileContents), never over a file of the catalogue. Throws Failure.
void WriteStatisticsFile(const std::filesystem::path& path, const std::vector<std::string>& lines);

// The settings of section Statistics.
struct StatisticsSettings {
    std::string lastDate;            // LastDate, default today
    int lastMB = 0;                  // LastMB
    int files = 0;                   // Files
    std::vector<std::string> types;  // Items, Item1 ... (a missing entry reads ".exe")
};

StatisticsSettings LoadStatisticsSettings(const IniFile& settings, std::string_view today);
// LastDate := today, Items, Files, LastMB := mbText as a 32-bit number (0 when
// it is not one), Item1 ... (entries beyond the new count stay in the file).
void SaveStatisticsSettings(IniFile& settings, std::string_view today, const std::vector<std::string>& types,
                            int64_t files, std::string_view mbText);

}  // namespace mavora
