/*
 * Builds and reads the comma-separated lines of a file list. AppendFileListLine writes the path,
 * four flag characters, day.month.year and the size, masking blanks and commas in the path.
 * SplitCommaText and ReadToken split a line into tokens with quoting, and ParseFileListLine maps
 * four, or six and more, tokens onto a FileListEntry. SplitMemoLines and JoinMemoLines move
 * between a memo and its lines.
 */
#include "catalogue/FileListLine.h"

#include <algorithm>
#include <charconv>

#include "catalogue/MemoLines.h"

namespace mavora {
namespace {

// Every byte up to and including the blank counts, control characters among them; bytes from 0x80
// up do not, as the argument is unsigned.
bool IsBlankOrControl(unsigned char c) { return c <= ' '; }

}  // namespace

// Blanks become '_' and commas become '@', the same masking AppendFileListLine applies to the
// path.
std::string MaskSeparators(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c == ' ')
            c = '_';
        else if (c == ',')
            c = '@';
    }
    return out;
}

// One allocation per line: a scan builds hundreds of thousands of them.
std::string FormatFileListLine(std::string_view fullPath, uint32_t attributes, int64_t size, int year, int month,
                               int day) {
    std::string line;
    line.reserve(fullPath.size() + 48);
    // An empty name sends all of fullPath through as the folder part.
    AppendFileListLine(line, fullPath, {}, attributes, size, year, month, day);
    return line;
}

void AppendFileListLine(std::string& out, std::string_view folderPath, std::string_view name, uint32_t attributes,
                        int64_t size, int year, int month, int day) {
    // The first two characters of the joined path (the drive) are dropped.
    size_t drop = folderPath.size() + name.size() >= 2 ? 2 : 0;
    // Example: folder "C:\DOCS\" with name "A.TXT" loses "C:" from the folder; folder "C" with
    // name ":X" loses one character from each; a joined path shorter than 2 loses nothing.
    const size_t fromFolder = std::min(drop, folderPath.size());
    folderPath.remove_prefix(fromFolder);
    name.remove_prefix(drop - fromFolder);

    const size_t at = out.size();
    // The path, the attributes and room for the date and the size (three
    // numbers of at most 11 characters, one of 20, and separators); cut back to what was written.
    out.resize(at + folderPath.size() + name.size() + 80);
    char* p = out.data() + at;
    // Folder and name are joined with nothing between them.
    for (std::string_view part : {folderPath, name})
        for (char c : part) *p++ = c == ' ' ? '_' : c == ',' ? '@' : c;
    *p++ = ',';
    *p++ = (attributes & kAttrArchive) ? 'A' : '-';
    *p++ = (attributes & kAttrHidden) ? 'A' : '-';
    *p++ = (attributes & kAttrReadOnly) ? 'A' : '-';
    *p++ = (attributes & kAttrSystem) ? 'A' : '-';
    *p++ = ',';
    char* const end = out.data() + out.size();
    // The date has no zero padding: day 5, month 3, year 2021 give 5.3.2021.
    p = std::to_chars(p, end, day).ptr;
    *p++ = '.';
    p = std::to_chars(p, end, month).ptr;
    *p++ = '.';
    p = std::to_chars(p, end, year).ptr;
    *p++ = ',';
    // A directory always gets size 0.
    p = std::to_chars(p, end, (attributes & kAttrDirectory) ? int64_t{0} : size).ptr;
    out.resize(size_t(p - out.data()));
}

namespace {

// The token that starts at line[i], which is no blank or control character,
// into token (replacing what it held); returns where the token ends.
size_t ReadToken(std::string_view line, size_t i, std::string& token) {
    const size_t n = line.size();
    token.clear();
    // An unquoted token runs up to a comma, blank or control character. A quoted one runs to its
    // closing quote, a doubled quote giving one, so "a""b" yields a"b.
    if (line[i] != '"') {
        const size_t start = i;
        while (i < n && line[i] != ',' && !IsBlankOrControl(static_cast<unsigned char>(line[i]))) ++i;
        token.assign(line.substr(start, i - start));
        return i;
    }
    for (++i; i < n; ++i) {
        if (line[i] == '"') {
            if (i + 1 < n && line[i + 1] == '"') {
                token += '"';
                ++i;
                continue;
            }
            return i + 1;
        }
        token += line[i];
    }
    // An unclosed quote takes the rest of the line as the token.
    return i;
}

}  // namespace

// Blanks separate tokens as commas do, and two commas in a row give an empty token: " a b ,,c,"
// gives a, b, "", c and a final "".
std::vector<std::string> SplitCommaText(std::string_view line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    const size_t n = line.size();
    auto skipBlanks = [&] {
        while (i < n && IsBlankOrControl(static_cast<unsigned char>(line[i]))) ++i;
    };
    skipBlanks();
    if (i >= n) return tokens;
    while (true) {
        std::string token;
        i = ReadToken(line, i, token);
        tokens.push_back(std::move(token));
        skipBlanks();
        if (i >= n) break;
        if (line[i] == ',') {
            ++i;
            skipBlanks();
            if (i >= n) {
                tokens.emplace_back();  // a comma at the very end: a final empty token
                break;
            }
        }
    }
    return tokens;
}

// Returns false with item cleared only for a blank line.
bool FirstCommaItem(std::string_view line, std::string& item) {
    size_t i = 0;
    while (i < line.size() && IsBlankOrControl(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) {
        item.clear();
        return false;
    }
    ReadToken(line, i, item);
    return true;
}

// path is set before the count check, so an Unmapped entry keeps it. Six or more tokens join
// tokens 2 to 4 as the date and ignore those after token 5.
ParseResult ParseFileListLine(std::string_view line, FileListEntry& entry) {
    entry = FileListEntry{};
    std::vector<std::string> tokens = SplitCommaText(line);
    if (tokens.empty()) return ParseResult::Empty;
    entry.path = tokens[0];
    if (tokens.size() == 4) {
        entry.attributes = tokens[1];
        entry.date = tokens[2];
        entry.size = tokens[3];
        return ParseResult::Entry;
    }
    if (tokens.size() < 6) return ParseResult::Unmapped;
    entry.attributes = tokens[1];
    entry.date = tokens[2] + tokens[3] + tokens[4];
    entry.size = tokens[5];
    return ParseResult::Entry;
}

std::vector<std::string> SplitMemoLines(std::string_view memo) {
    std::vector<std::string> lines;
    ForEachMemoLine(memo, [&](const MemoLine& line) {
        lines.emplace_back(line.text);
        return true;
    });
    return lines;
}

// Every line, the last included, is followed by CRLF: one line "x" gives "x\r\n".
std::string JoinMemoLines(const std::vector<std::string>& lines) {
    size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    std::string memo;
    memo.reserve(total);
    for (const auto& l : lines) {
        memo += l;
        memo += "\r\n";
    }
    return memo;
}

}  // namespace mavora
