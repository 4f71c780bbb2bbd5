#include "maintenance/TextExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "maintenance/MemoLineScan.h"
#include "maintenance/ReportFiles.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora {
namespace {

constexpr size_t kFlushAt = size_t(1) << 20;

// The export file: created or truncated, written in large pieces. A piece
// that cannot be written throws; what went out before stays in the file.
class ExportFile {
public:
    explicit ExportFile(const std::filesystem::path& path) : m_path(path) {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0) Fail(errno);
        m_buffer.reserve(kFlushAt + 4096);
    }
    ~ExportFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    std::string& Buffer() { return m_buffer; }
    void Line(std::string_view text) {
        m_buffer += text;
        m_buffer += "\r\n";
    }
    void FlushIfFull() {
        if (m_buffer.size() >= kFlushAt) Flush();
    }
    void Flush() {
        size_t done = 0;
        while (done < m_buffer.size()) {
            const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : ENOSPC;
                m_buffer.erase(0, done);
                Fail(error);
            }
            done += size_t(n);
        }
        m_buffer.clear();
    }
    void Close() {
        Flush();
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) Fail(errno);
    }

private:
    [[noreturn]] void Fail(int error) const {
        throw Failure(m_path.string() + ": the export cannot be written (" + std::strerror(error) + ")");
    }

    std::filesystem::path m_path;
    int m_fd = -1;
    std::string m_buffer;
};

const std::string& ColumnHeader() {
    static const std::string header = Utf8ToCp1250("PORADIE: NÁZOV:           MP3:  SÚBOROV: POZNÁMKA:");
    return header;
}

void AppendEntry(std::string& out, std::string_view path, std::string_view attributes, std::string_view date1,
                 std::string_view date2, std::string_view date3, std::string_view size) {
    out += "  ";
    out += path;
    out += ", Attributes: ";
    out += attributes;
    out += ", Date: ";
    out += date1;
    out += date2;
    out += date3;
    out += ", Size: ";
    out += size;
    out += "\r\n";
}

[[noreturn]] void FailLine(const ResultSet& query, std::string_view line) {
    throw Failure("SUBORY of disc " + query.GetText(kPORADIE) + ": the file-list line \"" + Cp1250ToUtf8(line) +
                  "\" cannot be read");
}

// The " Files:" part of one record: one line per entry, empty lines left out.
void WriteFileList(ExportFile& file, const ResultSet& query, std::string_view memo) {
    std::string& out = file.Buffer();
    ForEachMemoLine(memo, [&](const MemoLine& line) {
        if (line.plain) {
            const int tokens = line.PlainTokenCount();
            if (tokens == 4) {
                AppendEntry(out, line.PlainToken(0), line.PlainToken(1), line.PlainToken(2), {}, {},
                            line.PlainToken(3));
            } else if (tokens >= 6) {
                AppendEntry(out, line.PlainToken(0), line.PlainToken(1), line.PlainToken(2), line.PlainToken(3),
                            line.PlainToken(4), line.PlainToken(5));
            } else if (tokens != 0) {
                FailLine(query, line.text);
            }
        } else {
            FileListEntry entry;
            const ParseResult result = ParseFileListLine(line.text, entry);
            if (result == ParseResult::Unmapped) FailLine(query, line.text);
            if (result == ParseResult::Entry)
                AppendEntry(out, entry.path, entry.attributes, entry.date, {}, {}, entry.size);
        }
        file.FlushIfFull();
        return true;
    });
}

void WriteRecord(ExportFile& file, const ResultSet& query, std::string& memo) {
    file.Line("");
    file.Line(ColumnHeader());
    std::string data = PadOrCut(query.GetText(kPORADIE), 8);
    data += ' ';
    data += PadOrCut(query.GetText(kNAZOV_CD), 16);
    data += ' ';
    data += PadOrCut(query.GetText(kCONT_MP3), 5);
    data += ' ';
    data += PadOrCut(query.GetText(kSUBOROV_CD), 8);
    data += ' ';
    data += PadOrCut(query.GetText(kPOZNAMKA), 32);
    file.Line(data);
    file.Line(" Files:");
    memo = query.GetMemoText(kSUBORY);
    WriteFileList(file, query, memo);
}

std::string Stamp(const ReportClock& clock) {
    const ReportStamp now = clock();
    return now.date + " " + now.time;
}

}  // namespace

std::string PadOrCut(std::string_view text, size_t n) {
    std::string out(text.substr(0, n));
    out.resize(n, ' ');
    return out;
}

WalkResult ExportCatalogueToText(ResultSet& query, const std::filesystem::path& file, Progress& progress,
                                 const ReportClock& clock) {
    WalkResult result;
    query.DisableControls();
    if (query.IsOpen()) query.First();
    if (!progress.BeginProgress(query.RecordCount(), true, false)) {
        query.EnableControls();
        if (query.IsOpen()) query.First();
        result.outcome = WalkOutcome::NoProgress;
        return result;
    }

    std::unique_ptr<ExportFile> out;
    try {
        RefuseCatalogueFile(file, query);
        out = std::make_unique<ExportFile>(file);
        out->Line("Mavora");
        out->Line("...Database export: main.dbf  --> " + Utf8ToCp1250(file.string()));
        out->Line("Total records: " + std::to_string(query.RecordCount()) + ".");
        out->Line("Date and time stamp: " + Stamp(clock));
        out->Line("");
        std::string memo;
        for (query.First(); !query.Eof(); query.Next()) {
            WriteRecord(*out, query, memo);
            ++result.records;
            progress.StepProgress(1, 0);
            if (progress.StopRequested()) {
                result.outcome = WalkOutcome::Stopped;
                break;
            }
        }
    } catch (const std::exception& failure) {
        result.outcome = WalkOutcome::Failed;
        result.failure = failure.what();
    }

    // The closing part runs whatever happened above.
    query.EnableControls();
    try {
        if (query.IsOpen()) query.First();
    } catch (const std::exception& failure) {
        if (result.outcome != WalkOutcome::Failed) result.failure = failure.what();
        result.outcome = WalkOutcome::Failed;
    }
    if (out) {
        try {
            // What a failed write left in the buffer is dropped; the trailer
            // still gets its own try.
            if (result.outcome == WalkOutcome::Failed) {
                try {
                    out->Flush();
                } catch (const std::exception&) {
                    out->Buffer().clear();
                }
            }
            out->Line("");
            out->Line("...Export end. Stamp: " + Stamp(clock));
            out->Close();
        } catch (const std::exception& failure) {
            if (result.outcome != WalkOutcome::Failed) result.failure = failure.what();
            result.outcome = WalkOutcome::Failed;
        }
    }
    progress.EndProgress();
    return result;
}

}  // namespace mavora
