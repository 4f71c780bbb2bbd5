#include "maintenance/TextExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "catalogue/MemoLines.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"
#include "shared/WriteTarget.h"

namespace mavora {
namespace {

constexpr size_t kBufferSize = size_t(1) << 20;

// The export file: created or truncated, written in pieces of about a
// megabyte. A piece that cannot be written throws; what went out before
// stays in the file.
class ExportFile {
public:
    explicit ExportFile(const std::filesystem::path& path) : m_path(path), m_buffer(kBufferSize) {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0) Fail(errno);
    }
    ~ExportFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // The pieces one after the other, then CR LF.
    void Line(std::initializer_list<std::string_view> pieces) {
        size_t total = 2;
        for (std::string_view piece : pieces) total += piece.size();
        char* at = Room(total);
        for (std::string_view piece : pieces) at = Put(at, piece);
        at[0] = '\r';
        at[1] = '\n';
        m_used += total;
    }
    void Line(std::string_view text) { Line({text}); }
    // A file-list line whose tokens are the pieces between its commas
    // (path, attributes, date, size) as "  path, Attributes: a, Date: d,
    // Size: s". Most lines of an export are these: the labels are copied as
    // constants, the four tokens straight from the memo.
    void Entry(std::string_view path, std::string_view attributes, std::string_view date, std::string_view size) {
        static constexpr std::string_view kAttributes = ", Attributes: ";
        static constexpr std::string_view kDate = ", Date: ";
        static constexpr std::string_view kSize = ", Size: ";
        const size_t total = 2 + path.size() + kAttributes.size() + attributes.size() + kDate.size() + date.size() +
                             kSize.size() + size.size() + 2;
        char* at = Room(total);
        std::memcpy(at, "  ", 2);
        at += 2;
        at = Put(at, path);
        std::memcpy(at, kAttributes.data(), kAttributes.size());
        at = Put(at + kAttributes.size(), attributes);
        std::memcpy(at, kDate.data(), kDate.size());
        at = Put(at + kDate.size(), date);
        std::memcpy(at, kSize.data(), kSize.size());
        at = Put(at + kSize.size(), size);
        std::memcpy(at, "\r\n", 2);
        m_used += total;
    }
    void Flush() {
        size_t done = 0;
        while (done < m_used) {
            const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_used - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : ENOSPC;
                std::memmove(m_buffer.data(), m_buffer.data() + done, m_used - done);
                m_used -= done;
                Fail(error);
            }
            done += size_t(n);
        }
        m_used = 0;
    }
    void Discard() { m_used = 0; }
    void Close() {
        Flush();
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) Fail(errno);
    }

private:
    // An empty piece may have no data at all, which memcpy must not see.
    static char* Put(char* at, std::string_view piece) {
        if (!piece.empty()) std::memcpy(at, piece.data(), piece.size());
        return at + piece.size();
    }

    // Space for n more bytes at the end of the buffer, which is written out
    // first when they would not fit.
    char* Room(size_t n) {
        if (m_used + n > m_buffer.size()) {
            Flush();
            if (n > m_buffer.size()) m_buffer.resize(n);
        }
        return m_buffer.data() + m_used;
    }

    [[noreturn]] void Fail(int error) const {
        throw Failure(m_path.string() + ": the export cannot be written (" + std::strerror(error) + ")");
    }

    std::filesystem::path m_path;
    int m_fd = -1;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};

const std::string& ColumnHeader() {
    static const std::string header = Utf8ToCp1250("PORADIE: NÁZOV:           MP3:  SÚBOROV: POZNÁMKA:");
    return header;
}

void WriteEntry(ExportFile& file, std::string_view path, std::string_view attributes, std::string_view date1,
                std::string_view date2, std::string_view date3, std::string_view size) {
    file.Line({"  ", path, ", Attributes: ", attributes, ", Date: ", date1, date2, date3, ", Size: ", size});
}

[[noreturn]] void FailLine(const ResultSet& query, std::string_view line) {
    throw Failure("SUBORY of disc " + query.GetText(kPORADIE) + ": the file-list line \"" + Cp1250ToUtf8(line) +
                  "\" cannot be read");
}

// The " Files:" part of one record: one line per entry, empty lines left out.
void WriteFileList(ExportFile& file, const ResultSet& query, std::string_view memo) {
    ForEachMemoLine(memo, [&](const MemoLine& line) {
        if (line.plain) {
            const int tokens = line.PlainTokenCount();
            if (tokens == 4) {
                file.Entry(line.PlainToken(0), line.PlainToken(1), line.PlainToken(2), line.PlainToken(3));
            } else if (tokens >= 6) {
                WriteEntry(file, line.PlainToken(0), line.PlainToken(1), line.PlainToken(2), line.PlainToken(3),
                            line.PlainToken(4), line.PlainToken(5));
            } else if (tokens != 0) {
                FailLine(query, line.text);
            }
        } else {
            FileListEntry entry;
            const ParseResult result = ParseFileListLine(line.text, entry);
            if (result == ParseResult::Unmapped) FailLine(query, line.text);
            if (result == ParseResult::Entry)
                WriteEntry(file, entry.path, entry.attributes, entry.date, {}, {}, entry.size);
        }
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

// A failure's text on one line of the file.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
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
    try {
        if (query.IsOpen()) query.First();
    } catch (const std::exception&) {
        // A pending edit that cannot be posted: the walk below meets it
        // again and fails with the closing part.
    }
    if (!progress.BeginProgress(query.RecordCount(), true, false)) {
        query.EnableControls();
        result.outcome = WalkOutcome::NoProgress;
        return result;
    }

    const int total = query.RecordCount();
    std::unique_ptr<ExportFile> out;
    try {
        RefuseCatalogueTarget(file);
        out = std::make_unique<ExportFile>(file);
        out->Line("Mavora");
        out->Line("...Database export: main.dbf  --> " + Utf8ToCp1250(file.string()));
        out->Line("Total records: " + std::to_string(total) + ".");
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
                    out->Discard();
                }
            }
            out->Line("");
            // A file cut short says so where a reader looks last; the head's
            // count was written before the walk and stays as it is.
            const std::string counted = std::to_string(result.records) + " of " + std::to_string(total);
            if (result.outcome == WalkOutcome::Stopped)
                out->Line("...Export stopped: " + counted + " records written.");
            else if (result.outcome == WalkOutcome::Failed)
                out->Line("...Export failed after " + counted + " records: " + OneLine(Utf8ToCp1250(result.failure)));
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
