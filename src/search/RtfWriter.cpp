#include "search/RtfWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "search/SearchRequest.h"
#include "shared/Failure.h"
#include "shared/WriteTarget.h"

namespace mavora {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '{' || byte == '}') {
            out += '\\';
            out += c;
        } else if (byte == '\t') {
            out += "\\tab ";
        } else if (byte < 0x20 || byte > 0x7e) {
            out += "\\'";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
}

// A file descriptor written to in large pieces; the whole of a failure is
// "cannot write", whatever the step.
class TempFile {
public:
    TempFile(const std::filesystem::path& target, const std::string& failure) : m_failure(failure) {
        m_path = target.string() + ".XXXXXX";
        m_fd = ::mkstemp(m_path.data());
        if (m_fd < 0) throw Failure(m_failure + ": " + std::strerror(errno));
        // The report gets what the user's umask allows, as a new file would;
        // an existing file keeps its own permissions.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode_t mode = 0666 & ~mask;
        struct stat st{};
        if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
        ::fchmod(m_fd, mode);
    }
    ~TempFile() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_done) ::unlink(m_path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Failure(m_failure + ": " + std::strerror(n < 0 ? errno : ENOSPC));
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }
    void PutInPlace(const std::filesystem::path& target) {
        if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
            m_fd = -1;
            throw Failure(m_failure + ": " + std::strerror(errno));
        }
        m_fd = -1;
        if (::rename(m_path.c_str(), target.c_str()) != 0) throw Failure(m_failure + ": " + std::strerror(errno));
        m_done = true;
    }

private:
    std::string m_failure;
    std::string m_path;
    int m_fd = -1;
    bool m_done = false;
};

}  // namespace

RtfFont ReportRtfFont(std::string family) {
    return RtfFont{std::move(family), 16, true};
}

RtfWriter::RtfWriter(std::string& out, const RtfFont& font) : m_out(out) {
    m_out += "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 ";
    // A font name ends at ";" and must not open or close a group.
    std::string family;
    for (const char c : font.family)
        if (c != ';' && c != '{' && c != '}' && c != '\\') family += c;
    AppendEscaped(m_out, family.empty() ? std::string_view("MS Sans Serif") : std::string_view(family));
    m_out += ";}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs";
    m_out += std::to_string(font.halfPoints);
    m_out += font.bold ? "\\b " : " ";
}

void RtfWriter::Line(std::string_view cp1250) {
    AppendEscaped(m_out, cp1250);
    m_out += "\\par\r\n";
}

void RtfWriter::Finish() {
    m_out += "}\r\n";
}

std::string ReportToRtf(const SearchReport& report, const RtfFont& font) {
    std::string out;
    out.reserve(report.Text().size() + report.Text().size() / 8 + 256);
    RtfWriter writer(out, font);
    for (size_t i = 0; i < report.LineCount(); ++i) writer.Line(report.Line(i));
    writer.Finish();
    return out;
}

void SaveReportRtf(const std::filesystem::path& path, const SearchReport& report, const RtfFont& font) {
    RefuseCatalogueTarget(path);
    std::filesystem::path target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const auto resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec) target = resolved;
    }
    const std::string failure = "cannot write " + target.string();
    if (std::filesystem::is_directory(target, ec)) throw Failure(failure + ": it is a folder");
    // A file the user may not write stays as it is, although its folder would
    // let a new one take its place.
    if (std::filesystem::exists(target, ec) && ::access(target.c_str(), W_OK) != 0)
        throw Failure(failure + ": " + std::strerror(errno));
    TempFile file(target, failure);
    constexpr size_t kChunk = 1 << 20;
    std::string buffer;
    buffer.reserve(kChunk + 4096);
    RtfWriter writer(buffer, font);
    for (size_t i = 0; i < report.LineCount(); ++i) {
        writer.Line(report.Line(i));
        if (buffer.size() >= kChunk) {
            file.Write(buffer);
            buffer.clear();
        }
    }
    writer.Finish();
    file.Write(buffer);
    file.PutInPlace(target);
}

}  // namespace mavora
