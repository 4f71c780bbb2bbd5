#include "intake/DiscIntake.h"

#include <array>

#include "catalogue/FileListLine.h"
#include "lending/MovieFlags.h"
#include "shared/Cp1250.h"

namespace mavora {

void ScanCollector::BeginScan() {
    m_lines.clear();
    m_music = false;
}

void ScanCollector::OnFileFound(const TFileInformations& info) {
    ++m_entryCounter;
    if (m_hook) m_hook->EntryReported(info, m_entryCounter);

    m_joined.assign(info.path);
    m_joined += info.name;
    if (m_joined.size() > 2 && m_joined.back() == '.') return;
    const LocalTimeFields& date = info.creationTime;
    m_lines.push_back(FormatFileListLine(m_joined, info.attributes, info.size, date.year, date.month, date.day));
    if (!m_music) m_music = IsMusicPath(m_joined);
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

bool StoreScannedDisc(ResultSet& query, const SchemaFlags& flags, const ScannedDisc& disc,
                      const dbase::DbfDate& today, IntakeChoices& choices) {
    if (!choices.ConfirmStore()) return false;
    static const std::vector<std::string> kNoLines;
    const std::vector<std::string>& lines = disc.lines ? *disc.lines : kNoLines;

    query.Insert();
    NumberNewRecord(query);
    query.SetText(kNAZOV_CD, MaskSeparators(disc.name));
    query.SetBool(kCONT_MP3, disc.music);
    query.SetInteger(kSUBOROV_CD, disc.entryCount);
    const bool movie = RecognizeMovieDisc(lines);
    std::string note = disc.note;
    if (movie) note = note.empty() ? std::string("film") : note + ", film";
    query.SetText(kPOZNAMKA, note);
    if (flags.HasInsertDate) query.SetDate(kIN_DATE_1, today);
    query.SetMemoLines(kSUBORY, lines);
    // MOV_FLAG and INE_F, like IN_DATE_1, only where the table has them: a
    // catalogue below that level still gets a complete record.
    if (!movie) {
        if (flags.HasMovieFlags) query.SetText(kMOV_FLAG, kNotMovieMarker);
    } else {
        const std::optional<std::string> result = choices.ConfirmMovieFlags();
        if (!result) {
            query.Cancel();
            return false;
        }
        const SplitFlags parts = SplitFlagString(*result);
        if (flags.HasMovieFlags) query.SetText(kMOV_FLAG, parts.movFlag);
        if (flags.HasOtherFlag) query.SetText(kINE_F, parts.ineF);
    }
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

}  // namespace mavora
