#pragma once
// The file-list memo SUBORY: one line per file or folder of a disc, in the
// order the scan reported them, each ended by CR LF. A line is four fields
// separated by single commas, with no blanks anywhere:
//
//   path        full path with its first two characters (drive letter and
//               colon) dropped, blanks -> "_", commas -> "@"
//   attributes  four characters, "A" when set, "-" when not: archive,
//               hidden, read-only, system (the position tells which)
//   date        creation date in local time, d.m.yyyy without leading zeros
//   size        bytes in decimal; 0 for a folder
//
//   \Music\My_Song.mp3,A-A-,5.3.2003,4711
//
// Older tables hold lines whose date field had two blanks; split by
// SplitCommaText such a line gives six tokens (path, attributes, three date
// pieces, size). ParseFileListLine reads both forms.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mavora {

// Attribute bits as the scanner reports them.
enum FileAttribute : uint32_t {
    kAttrReadOnly = 1,
    kAttrHidden = 2,
    kAttrSystem = 4,
    kAttrDirectory = 16,
    kAttrArchive = 32,
};

// Each blank becomes "_" and each comma "@"; nothing else changes.
std::string MaskSeparators(std::string_view text);

// One line (without the CR LF) from the full path as the scanner joins it
// (folder path plus name; its first two characters are dropped here), the
// attribute bits, the size and the creation date. Sizes are written as their
// true decimal value, also beyond the signed 32-bit range.
std::string FormatFileListLine(std::string_view fullPath, uint32_t attributes, int64_t size, int year, int month,
                               int day);
// The same line appended to out (without a line break), the full path given
// as the folder path and the name, which are not joined first.
void AppendFileListLine(std::string& out, std::string_view folderPath, std::string_view name, uint32_t attributes,
                        int64_t size, int year, int month, int day);

// Splits a line into tokens: leading blanks and control characters skipped;
// a token starting with a double quote runs to the matching quote (a doubled
// quote stands for one); any other token runs to the next comma, blank or
// control character; after a token blanks and controls are skipped and one
// comma (with the blanks after it) is consumed; ",," gives an empty token and
// a comma at the very end a final empty token.
std::vector<std::string> SplitCommaText(std::string_view line);
// The first token SplitCommaText gives for line, without splitting the rest;
// false when the line has none (only blanks and control characters).
bool FirstCommaItem(std::string_view line, std::string& item);

struct FileListEntry {
    std::string path;
    std::string attributes;
    std::string date;
    std::string size;
};

enum class ParseResult {
    Entry,     // the four fields are filled
    Empty,     // no token: an empty line, which every reader skips
    Unmapped,  // one, two, three or five tokens: the line cannot be read
};

// Four tokens: path, attributes, date, size. Six or more: path, attributes,
// tokens 3..5 joined as the date, token 6 the size (later ones ignored).
// For an unmapped line entry.path still receives the first token.
ParseResult ParseFileListLine(std::string_view line, FileListEntry& entry);

// Splits a memo into its lines at CR LF (a lone LF or CR also ends a line);
// a memo ending in a line break gives no extra empty line. The lines of
// ForEachMemoLine (catalogue/MemoLines.h), copied.
std::vector<std::string> SplitMemoLines(std::string_view memo);
// Joins lines into a memo, each line (the last one included) ended by CR LF.
std::string JoinMemoLines(const std::vector<std::string>& lines);

}  // namespace mavora
