#include "maintenance/FileTypeStatistics.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <deque>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "lending/ReplaceFile.h"
#include "maintenance/FileTypeMatcher.h"
#include "maintenance/MemoLineScan.h"
#include "maintenance/ReportFiles.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora {
namespace {

constexpr const char* kSection = "Statistics";
constexpr int64_t kMegabyte = 1048576;

// The file-name part of a path: after its last "\" or ":".
std::string_view FileNameOf(std::string_view path) {
    const size_t separator = path.find_last_of("\\:");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// A decimal number (an optional sign and digits, nothing else) that fits T;
// 0 for any other text.
template <typename T>
T NumberOrZero(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

[[noreturn]] void FailLine(const ResultSet& query, std::string_view line) {
    throw Failure("SUBORY of disc " + query.GetText(kPORADIE) + ": the file-list line \"" + Cp1250ToUtf8(line) +
                  "\" has fewer than four fields");
}

// A size token of up to 18 digits is read here; anything else (a sign, a
// letter, a longer number) by SizeTokenValue.
int64_t SizeOf(std::string_view token) {
    if (token.empty() || token.size() > 18) return SizeTokenValue(token);
    int64_t value = 0;
    for (char c : token) {
        const unsigned digit = unsigned(c) - '0';
        if (digit > 9) return SizeTokenValue(token);
        value = value * 10 + int64_t(digit);
    }
    return value;
}

// One record's lines into the figures; the record's bytes into bytes. The
// names are gathered and matched together after the lines were read (also
// when a line ends the count: the lines before it count).
class RecordCounter {
public:
    explicit RecordCounter(FileTypeMatcher& matcher) : m_matcher(matcher) {}

    void Count(const ResultSet& query, std::string_view memo, FileTypeCounts& figures, int64_t& bytes) {
        m_names.clear();
        m_quotedNames.clear();
        ForEachMemoLine(memo, [&](const MemoLine& line) {
            std::string_view name;
            std::string_view size;
            std::vector<std::string> tokens;
            if (line.plain) {
                const int count = line.PlainTokenCount();
                if (count < 4) Fail(query, line.text, figures);
                size = line.PlainToken(count >= 6 ? 5 : 3);
                name = line.PlainName();
            } else {
                tokens = SplitCommaText(line.text);
                if (tokens.size() < 4) Fail(query, line.text, figures);
                size = tokens[tokens.size() >= 6 ? 5 : 3];
                name = m_quotedNames.emplace_back(FileNameOf(tokens[0]));
            }
            bytes = SaturatingAdd(bytes, SizeOf(size));
            m_names.push_back(name);
            ++figures.files;
            return true;
        });
        m_matcher.CountInEach(m_names, figures.counts);
    }

private:
    [[noreturn]] void Fail(const ResultSet& query, std::string_view line, FileTypeCounts& figures) {
        m_matcher.CountInEach(m_names, figures.counts);
        FailLine(query, line);
    }

    FileTypeMatcher& m_matcher;
    std::vector<std::string_view> m_names;
    std::deque<std::string> m_quotedNames;  // names of lines SplitCommaText read; they stay in place
};

}  // namespace

std::string PadRight(std::string_view text, size_t n) {
    std::string out(text);
    if (out.size() < n) out.resize(n, ' ');
    return out;
}

int64_t SizeTokenValue(std::string_view token) { return NumberOrZero<int64_t>(token); }

FileTypeList::FileTypeList() : m_rows(1) {}

std::vector<std::string> FileTypeList::Types() const {
    std::vector<std::string> types;
    types.reserve(m_rows.size());
    for (const FileTypeRow& row : m_rows) types.push_back(row.type);
    return types;
}

void FileTypeList::Put(std::string type) {
    if (m_rows.size() == 1 && m_rows[0].type.empty())
        m_rows[0].type = std::move(type);
    else
        m_rows.push_back({std::move(type), {}});
}

void FileTypeList::Add(std::string type) {
    if (!type.empty()) Put(std::move(type));
}

bool FileTypeList::Edit(size_t row, std::string type) {
    if (row >= m_rows.size() || m_rows[row].type.empty() || type.empty()) return false;
    m_rows[row].type = std::move(type);
    return true;
}

void FileTypeList::RemoveLast() {
    if (m_rows.size() >= 2)
        m_rows.pop_back();
    else
        m_rows[0].type.clear();
}

void FileTypeList::ClearCounts() {
    for (FileTypeRow& row : m_rows) row.count.clear();
}

void FileTypeList::SetCounts(const std::vector<int64_t>& counts) {
    for (size_t i = 0; i < m_rows.size() && i < counts.size(); ++i)
        m_rows[i].count = counts[i] > 0 ? std::to_string(counts[i]) : std::string();
}

FileTypeCountResult CountFileTypes(ResultSet& query, const std::vector<std::string>& types, Progress& progress,
                                   const std::function<void(const FileTypeCounts&)>& afterRecord) {
    FileTypeCountResult result;
    FileTypeCounts& figures = result.figures;
    figures.counts.assign(types.size(), 0);

    query.DisableControls();
    try {
        if (query.IsOpen()) query.First();
    } catch (const std::exception&) {
        // A failed move leaves the walk to fail below, with the closing part.
    }
    const bool progressOpen = progress.BeginProgress(query.RecordCount(), true, false);
    if (!progressOpen) {
        result.walk.outcome = WalkOutcome::NoProgress;
    } else {
        try {
            FileTypeMatcher matcher(types);
            RecordCounter counter(matcher);
            std::string memo;
            for (query.First(); !query.Eof(); query.Next()) {
                int64_t bytes = 0;
                memo = query.GetMemoText(kSUBORY);
                counter.Count(query, memo, figures, bytes);
                figures.totalMB += bytes / kMegabyte;
                figures.filesOfRecords = figures.files;
                ++result.walk.records;
                if (afterRecord) afterRecord(figures);
                progress.StepProgress(1, 0);
                if (progress.StopRequested()) {
                    result.walk.outcome = WalkOutcome::Stopped;
                    break;
                }
            }
        } catch (const std::exception& failure) {
            result.walk.outcome = WalkOutcome::Failed;
            result.walk.failure = failure.what();
        }
    }

    query.EnableControls();
    try {
        if (query.IsOpen()) query.First();
    } catch (const std::exception& failure) {
        if (result.walk.outcome == WalkOutcome::Done || result.walk.outcome == WalkOutcome::Stopped) {
            result.walk.outcome = WalkOutcome::Failed;
            result.walk.failure = failure.what();
        }
    }
    if (progressOpen) progress.EndProgress();
    return result;
}

std::vector<std::string> StatisticsFileLines(int64_t totalMB, const std::vector<FileTypeRow>& rows,
                                             std::string_view filesText) {
    std::vector<std::string> lines;
    lines.push_back(Utf8ToCp1250("Štatistika, Mavora"));
    lines.push_back(Utf8ToCp1250("Celkovo počet MB zaznamenaných v databáze: ") + std::to_string(totalMB));
    lines.push_back(std::string(36, '-'));
    lines.emplace_back();
    lines.push_back(Utf8ToCp1250("Typ:                   Súborov:"));
    lines.push_back(std::string(31, '-'));
    for (const FileTypeRow& row : rows) lines.push_back(PadRight(row.type, 22) + " " + PadRight(row.count, 15));
    lines.emplace_back();
    lines.push_back(Utf8ToCp1250("Súborov celkom: ") + std::string(filesText));
    return lines;
}

void WriteStatisticsFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                         const ResultSet* catalogue) {
    if (catalogue != nullptr) RefuseCatalogueFile(path, *catalogue);
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    ReplaceFileContents(path, text);
}

StatisticsSettings LoadStatisticsSettings(const IniFile& settings, std::string_view today) {
    StatisticsSettings loaded;
    loaded.lastDate = settings.ReadString(kSection, "LastDate", today);
    loaded.lastMB = settings.ReadInteger(kSection, "LastMB", 0);
    loaded.files = settings.ReadInteger(kSection, "Files", 0);
    loaded.types = settings.ReadCountedList(kSection, 1, ".exe");
    return loaded;
}

void SaveStatisticsSettings(IniFile& settings, std::string_view today, const std::vector<std::string>& types,
                            int64_t files, std::string_view mbText) {
    settings.WriteString(kSection, "LastDate", today);
    settings.WriteInteger(kSection, "Items", int(types.size()));
    settings.WriteInteger(kSection, "Files", int(std::min<int64_t>(files, INT_MAX)));
    settings.WriteInteger(kSection, "LastMB", NumberOrZero<int>(mbText));
    // The types in one write of the whole list (Items keeps its place and
    // value): one write per entry would read and replace the file each time.
    settings.WriteCountedList(kSection, 1, types);
}

}  // namespace mavora
