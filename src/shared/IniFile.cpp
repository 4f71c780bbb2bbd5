#include "shared/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <iterator>
#include <optional>

#include "shared/Cp1250.h"
#include "shared/ProgramInfo.h"

namespace mavora {
namespace {

// A read string is cut to what the system's 2048-byte buffer holds.
constexpr std::size_t kMaxStringLength = 2047;

// A damaged Items count must not make a reader build millions of entries.
constexpr int kMaxListEntries = 65535;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Cp1250LowerText(a) == Cp1250LowerText(b);
}

// One line of the file: [start, contentEnd) is its text, [contentEnd, end)
// its line break (CR LF, LF, or nothing on an unterminated last line).
struct Line {
    std::size_t start;
    std::size_t contentEnd;
    std::size_t end;
};

// The whole file in memory, split into lines. Lookups follow the system: the
// first section of a name wins, and within it the first key of a name; later
// duplicates are kept in the file and never read.
class IniText {
public:
    explicit IniText(std::string bytes) : m_bytes(std::move(bytes)) { Split(); }

    // For reading: a missing or unreadable file reads as empty, so every
    // key gives its default.
    static IniText Load(const std::filesystem::path& path) {
        return IniText(ReadWhole(path).value_or(std::string()));
    }

    // For a write: the file as it is now. An existing file that cannot be
    // read fails the write; taking it for empty would replace every section
    // of it by the one key written.
    static IniText LoadForUpdate(const std::filesystem::path& path) {
        std::optional<std::string> bytes = ReadWhole(path);
        if (!bytes) throw Failure("Unable to write to " + path.string());
        return IniText(std::move(*bytes));
    }

    const std::string& Bytes() const { return m_bytes; }

    std::optional<std::string> Find(std::string_view section, std::string_view key) const {
        auto range = FindSection(section);
        if (!range) return std::nullopt;
        auto line = FindKey(*range, key);
        if (!line) return std::nullopt;
        return std::string(Trim(ValueOf(m_lines[*line])));
    }

    void Set(std::string_view section, std::string_view key, std::string_view value) {
        auto range = FindSection(section);
        if (range) {
            if (auto index = FindKey(*range, key)) {
                // Keep the key's own spelling and spacing up to "=", and the
                // line's own break; only the value changes.
                const Line& line = m_lines[*index];
                std::size_t eq = m_bytes.find('=', line.start);
                m_bytes.replace(eq + 1, line.contentEnd - eq - 1, value);
            } else {
                // New key after the last non-blank line of the section.
                std::size_t last = range->first;
                for (std::size_t i = range->first + 1; i < range->second; ++i) {
                    const Line& l = m_lines[i];
                    if (!Trim(std::string_view(m_bytes).substr(l.start, l.contentEnd - l.start)).empty()) last = i;
                }
                InsertAfter(last, std::string(Trim(key)) + "=" + std::string(value) + "\r\n");
            }
        } else {
            if (!m_bytes.empty() && m_bytes.back() != '\n') m_bytes += "\r\n";
            m_bytes.append("[").append(Trim(section)).append("]\r\n");
            m_bytes.append(Trim(key)).append("=").append(value).append("\r\n");
        }
        Split();
    }

private:
    // The whole file; empty when there is none, nullopt when it exists but
    // cannot be read (no read permission, a folder, an I/O error).
    static std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) return std::string();
            return std::nullopt;
        }
        std::string bytes;
        char buffer[16384];
        bool ok = true;
        while (true) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        if (!ok) return std::nullopt;
        return bytes;
    }

    void Split() {
        m_lines.clear();
        std::size_t pos = 0;
        while (pos < m_bytes.size()) {
            std::size_t nl = m_bytes.find('\n', pos);
            Line line;
            line.start = pos;
            if (nl == std::string::npos) {
                line.contentEnd = line.end = m_bytes.size();
            } else {
                line.end = nl + 1;
                line.contentEnd = (nl > pos && m_bytes[nl - 1] == '\r') ? nl - 1 : nl;
            }
            m_lines.push_back(line);
            pos = line.end;
        }
    }

    std::string_view Text(const Line& line) const {
        return std::string_view(m_bytes).substr(line.start, line.contentEnd - line.start);
    }

    // The name of a "[name]" line, or nullopt for any other line.
    std::optional<std::string_view> SectionName(const Line& line) const {
        std::string_view t = Trim(Text(line));
        if (t.empty() || t.front() != '[') return std::nullopt;
        std::size_t close = t.rfind(']');
        if (close == std::string_view::npos) return std::nullopt;
        return Trim(t.substr(1, close - 1));
    }

    std::string_view ValueOf(const Line& line) const {
        std::string_view t = Text(line);
        return t.substr(t.find('=') + 1);
    }

    // [header line, first line of the next section) of the first section of
    // that name.
    std::optional<std::pair<std::size_t, std::size_t>> FindSection(std::string_view section) const {
        std::string_view wanted = Trim(section);
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            auto name = SectionName(m_lines[i]);
            if (!name || !SameName(*name, wanted)) continue;
            std::size_t end = i + 1;
            while (end < m_lines.size() && !SectionName(m_lines[end])) ++end;
            return std::make_pair(i, end);
        }
        return std::nullopt;
    }

    std::optional<std::size_t> FindKey(std::pair<std::size_t, std::size_t> range, std::string_view key) const {
        std::string_view wanted = Trim(key);
        for (std::size_t i = range.first + 1; i < range.second; ++i) {
            std::string_view t = Text(m_lines[i]);
            std::size_t eq = t.find('=');
            if (eq == std::string_view::npos) continue;
            std::string_view name = Trim(t.substr(0, eq));
            if (!name.empty() && name.front() == ';') continue;  // comment
            if (SameName(name, wanted)) return i;
        }
        return std::nullopt;
    }

    void InsertAfter(std::size_t index, const std::string& text) {
        const Line& line = m_lines[index];
        if (line.contentEnd == line.end) {
            // Unterminated last line: it gets its break first.
            m_bytes.insert(line.end, "\r\n" + text);
        } else {
            m_bytes.insert(line.end, text);
        }
    }

    std::string m_bytes;
    std::vector<Line> m_lines;
};

// Values live on one line: a line break inside would split it and could add
// keys or sections of its own, and text after a NUL would be lost on reading.
std::string OneLine(std::string_view value) {
    std::string s(value.substr(0, value.find('\0')));
    std::replace(s.begin(), s.end(), '\r', ' ');
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

void CheckName(std::string_view name, const std::filesystem::path& path) {
    std::string_view t = Trim(name);
    if (t.empty() || t.find_first_of("[]=\r\n") != std::string_view::npos || t.find('\0') != std::string_view::npos) {
        throw Failure(path.string() + ": invalid section or key name \"" + std::string(name) + "\"");
    }
}

// Replaces the file by a new one written beside it, so that a crash leaves
// either the old or the new contents, never a mixture.
void Save(const std::filesystem::path& path, const std::string& bytes) {
    const std::string failure = "Unable to write to " + path.string();
    std::error_code ec;
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(path, ec)) {
        auto resolved = std::filesystem::canonical(path, ec);
        if (!ec) target = resolved;
    }
    // A new file gets what the user's umask allows, an existing one keeps its
    // own permissions; a file we may not write stays as it is.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0) throw Failure(failure);
        mode = st.st_mode & 07777;
    }
    std::string temp = target.string() + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) throw Failure(failure);
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        throw Failure(failure);
    }
    // The rename itself must reach the disc too.
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Decimal with an optional sign, or "0x"/"0X" hexadecimal of more than two
// characters (32 bits, taken as a signed number); anything else, also text
// after the digits or a number out of range, is not an integer.
std::optional<int> ParseInteger(std::string_view s) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        std::uint32_t value = 0;
        auto [ptr, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), value, 16);
        if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
        return static_cast<int>(value);
    }
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

int IntegerOf(const IniText& text, std::string_view section, std::string_view key, int def) {
    auto value = text.Find(section, key);
    if (!value) return def;
    return ParseInteger(*value).value_or(def);
}

std::string StringOf(const IniText& text, std::string_view section, std::string_view key, std::string_view def) {
    std::string value = text.Find(section, key).value_or(std::string(def));
    if (value.size() > kMaxStringLength) value.resize(kMaxStringLength);
    return value;
}

std::string ItemKey(int index) {
    return "Item" + std::to_string(index);
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : m_path(std::move(path)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    return StringOf(IniText::Load(m_path), section, key, def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    return IntegerOf(IniText::Load(m_path), section, key, def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    CheckName(section, m_path);
    CheckName(key, m_path);
    IniText text = IniText::LoadForUpdate(m_path);
    text.Set(section, key, OneLine(value));
    Save(m_path, text.Bytes());
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> IniFile::ReadCountedList(std::string_view section, int firstIndex,
                                                  std::string_view entryDefault) const {
    IniText text = IniText::Load(m_path);
    int count = std::min(IntegerOf(text, section, "Items", 0), kMaxListEntries);
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(StringOf(text, section, ItemKey(firstIndex + i), entryDefault));
    return items;
}

void IniFile::WriteCountedList(std::string_view section, int firstIndex, const std::vector<std::string>& items) {
    CheckName(section, m_path);
    // All keys change in memory and reach the file in one replacement: the
    // same result as one write per key, without a half-written list after a
    // crash.
    IniText text = IniText::LoadForUpdate(m_path);
    text.Set(section, "Items", std::to_string(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        text.Set(section, ItemKey(firstIndex + static_cast<int>(i)), OneLine(items[i]));
    }
    Save(m_path, text.Bytes());
}

IniFile ProgramSettings() {
    return IniFile(ProgramFolder() / "mavora.ini");
}

}  // namespace mavora
