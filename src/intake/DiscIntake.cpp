#include "intake/DiscIntake.h"

#include <array>
#include <cstdint>

#include "catalogue/FileListLine.h"
#include "lending/MovieFlags.h"
#include "shared/Cp1250.h"
#include "shared/LargePages.h"

namespace mavora {

namespace {

// Room asked for at the start of a scan. Only the pages written are ever
// backed by memory, so a small disc costs no more than its lines, and a
// disc of 200,000 entries (about 12 MB of lines) never moves its buffer.
constexpr size_t kMemoReserve = 32u << 20;

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// IsMusicPath for a path ending in name: the last component of the joined
// path lies inside the name (the folder path ends with "\"), so its
// extension is the last four bytes of the name.
bool NameIsMusic(std::string_view name) {
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    const char a = AsciiUpper(name[name.size() - 3]), b = AsciiUpper(name[name.size() - 2]),
               c = AsciiUpper(name[name.size() - 1]);
    return (a == 'M' && b == 'P' && c == '3') || (a == 'W' && b == 'M' && c == 'A');
}

}  // namespace

void ScanCollector::BeginScan() {
    m_memo.clear();
    ReserveLargeText(m_memo, kMemoReserve);
    m_lineCount = 0;
    m_lines.clear();
    m_linesValid = true;
    m_music = false;
}

void ScanCollector::OnFileFound(const TFileInformations& info) {
    ++m_entryCounter;
    if (m_hook) m_hook->EntryReported(info, m_entryCounter);

    // The joined path is info.path + info.name; the folder path is never
    // empty, so only a name ending in "." (or an empty name after a path
    // ending in ".") makes it end with a dot.
    const std::string_view path = info.path, name = info.name;
    const char last = !name.empty() ? name.back() : !path.empty() ? path.back() : '\\';
    if (path.size() + name.size() > 2 && last == '.') return;
    const LocalTimeFields& date = info.creationTime;
    AppendFileListLine(m_memo, path, name, info.attributes, info.size, date.year, date.month, date.day);
    m_memo += "\r\n";
    ++m_lineCount;
    m_linesValid = false;
    if (!m_music) m_music = name.empty() ? IsMusicPath(path) : NameIsMusic(name);
}

const std::vector<std::string>& ScanCollector::Lines() const {
    if (!m_linesValid) {
        m_lines.clear();
        m_lines.reserve(size_t(m_lineCount));
        size_t start = 0;
        for (size_t end; (end = m_memo.find("\r\n", start)) != std::string::npos; start = end + 2)
            m_lines.emplace_back(m_memo, start, end - start);
        m_linesValid = true;
    }
    return m_lines;
}

std::string ScanCollector::TakeMemoText() {
    std::string memo = std::move(m_memo);
    m_memo.clear();
    m_lineCount = 0;
    m_lines.clear();
    m_linesValid = true;
    return memo;
}

bool IsMusicPath(std::string_view path) {
    const size_t slash = path.find_last_of('\\');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = last.find_last_of('.');
    if (dot == std::string_view::npos) return false;
    const std::string ext = Cp1250UpperText(last.substr(dot));
    return ext == ".MP3" || ext == ".WMA";
}

bool RecognizeMovieDisc(const std::vector<std::string>& lines) {
    static constexpr std::array<std::string_view, 8> kVideoMarks{"avi",  "mpg",  "mpeg", "mpe",
                                                                 "asf",  "divx", "xvid", "3ivx"};
    if (lines.size() >= 12) return false;
    for (const auto& line : lines)
        for (auto mark : kVideoMarks)
            if (line.find(mark) != std::string::npos) return true;
    return false;
}

bool RecognizeMovieDiscMemo(std::string_view memo) {
    static constexpr std::array<std::string_view, 8> kVideoMarks{"avi",  "mpg",  "mpeg", "mpe",
                                                                 "asf",  "divx", "xvid", "3ivx"};
    size_t lines = 0;
    for (size_t at = 0; (at = memo.find("\r\n", at)) != std::string_view::npos; at += 2)
        if (++lines >= 12) return false;
    // A mark holds no CR or LF, so one found in the memo lies inside a line.
    for (auto mark : kVideoMarks)
        if (memo.find(mark) != std::string_view::npos) return true;
    return false;
}

namespace {

// A new record of the table filled by column name, as the result set in
// Insert is: the other target of FillDiscColumns.
class RecordColumns {
public:
    RecordColumns(dbase::DbfTable& table, dbase::DbfRecord& record) : m_table(table), m_record(record) {}
    void SetText(std::string_view column, std::string_view text) { m_record.SetText(Index(column), text); }
    void SetInteger(std::string_view column, int64_t value) { m_record.SetInteger(Index(column), value); }
    void SetBool(std::string_view column, bool value) { m_record.SetBool(Index(column), value); }
    void SetDate(std::string_view column, const dbase::DbfDate& date) { m_record.SetDate(Index(column), date); }
    void SetMemoText(std::string_view column, std::string text) { m_record.SetMemo(Index(column), std::move(text)); }
    void SetMemoLines(std::string_view column, const std::vector<std::string>& lines) {
        SetMemoText(column, JoinMemoLines(lines));
    }
    void Cancel() {}

private:
    int Index(std::string_view column) const {
        const int index = m_table.FieldIndex(column);
        if (index < 0)
            throw Failure(m_table.DbfPath().filename().string() + ": column " + std::string(column) + " does not exist");
        return index;
    }
    dbase::DbfTable& m_table;
    dbase::DbfRecord& m_record;
};

// The columns of a new disc record besides PORADIE, the one rule for a disc
// stored on its own (the result set in Insert) and in a batch (a record).
// False, after target.Cancel(), when the movie flags were not given.
template <typename Target>
bool FillDiscColumns(Target& target, const SchemaFlags& flags, const ScannedDisc& disc, const dbase::DbfDate& today,
                     IntakeChoices& choices) {
    static const std::vector<std::string> kNoLines;
    const std::vector<std::string>& lines = disc.lines ? *disc.lines : kNoLines;
    target.SetText(kNAZOV_CD, MaskSeparators(disc.name));
    target.SetBool(kCONT_MP3, disc.music);
    target.SetInteger(kSUBOROV_CD, disc.entryCount);
    const bool movie = disc.memo ? RecognizeMovieDiscMemo(*disc.memo) : RecognizeMovieDisc(lines);
    std::string note = disc.note;
    if (movie) note = note.empty() ? std::string("film") : note + ", film";
    target.SetText(kPOZNAMKA, note);
    if (flags.HasInsertDate) target.SetDate(kIN_DATE_1, today);
    if (disc.memo)
        target.SetMemoText(kSUBORY, std::move(*disc.memo));
    else
        target.SetMemoLines(kSUBORY, lines);
    // MOV_FLAG and INE_F, like IN_DATE_1, only where the table has them: a
    // catalogue below that level still gets a complete record.
    if (!movie) {
        if (flags.HasMovieFlags) target.SetText(kMOV_FLAG, kNotMovieMarker);
        return true;
    }
    const std::optional<std::string> result = choices.ConfirmMovieFlags();
    if (!result) {
        target.Cancel();
        return false;
    }
    try {
        RequireSoundFlagResult(*result);
    } catch (...) {
        target.Cancel();
        throw;
    }
    const SplitFlags parts = SplitFlagString(*result);
    if (flags.HasMovieFlags) target.SetText(kMOV_FLAG, parts.movFlag);
    if (flags.HasOtherFlag) target.SetText(kINE_F, parts.ineF);
    return true;
}

}  // namespace

bool StoreScannedDisc(ResultSet& query, const SchemaFlags& flags, const ScannedDisc& disc,
                      const dbase::DbfDate& today, IntakeChoices& choices) {
    if (!choices.ConfirmStore()) return false;
    query.Insert();
    NumberNewRecord(query);
    if (!FillDiscColumns(query, flags, disc, today, choices)) return false;
    if (query.Modified()) {
        try {
            query.Post();
        } catch (...) {
            // A record the engine refused would raise the same failure again
            // at every later move or post: it is dropped, and the result set
            // is back on the record selected before.
            query.Cancel();
            throw;
        }
    }
    return true;
}

std::optional<dbase::DbfRecord> MakeScannedDiscRecord(dbase::DbfTable& table, const SchemaFlags& flags,
                                                      const ScannedDisc& disc, const dbase::DbfDate& today,
                                                      IntakeChoices& choices) {
    if (!choices.ConfirmStore()) return std::nullopt;
    dbase::DbfRecord record = table.NewRecord();
    RecordColumns columns(table, record);
    if (!FillDiscColumns(columns, flags, disc, today, choices)) return std::nullopt;
    return record;
}

}  // namespace mavora
