#include "shared/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>

#include "shared/AtomicFile.h"
#include "shared/Cp1250.h"
#include "shared/ProgramInfo.h"
#include "shared/WordedFailure.h"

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
// A write that failed. "Unable to write to <path>" is the settings file's own
// error text, as mavora-cli and the scripts read it; the windows show it in
// Slovak.
WordedFailure WriteFailure(const std::filesystem::path& path) {
    return WordedFailure("Unable to write to " + path.string(), "Do súboru " + path.string() + " sa nedá zapisovať");
}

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
        if (!bytes) throw WriteFailure(path);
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

    // Gives each key of keys its value in the section, in one pass over the
    // file: the same bytes as setting the keys one by one in that order. A
    // key the section holds keeps its place, its own spelling and spacing up
    // to "=" and its line break; only the value changes. The other keys follow
    // the last non-blank line of the section, in the order given. A missing
    // section is added at the end of the file. A key given twice keeps its
    // first place and takes its last value.
    void Set(std::string_view section, const std::vector<std::pair<std::string, std::string>>& keys) {
        if (keys.empty()) return;
        // Each wanted key by its lower-case name, to the first entry of keys
        // that names it; later entries of the same name only give the value.
        std::unordered_map<std::string, std::size_t> wanted;
        std::vector<std::size_t> valueOf(keys.size());
        std::vector<std::size_t> order;  // the distinct keys, first place each
        for (std::size_t k = 0; k < keys.size(); ++k) {
            auto [it, added] = wanted.emplace(Cp1250LowerText(Trim(keys[k].first)), order.size());
            if (added) order.push_back(k);
            valueOf[it->second] = k;
        }
        const auto keyLine = [&](std::size_t slot) {
            std::string line(Trim(keys[order[slot]].first));
            return line.append("=").append(keys[valueOf[slot]].second).append("\r\n");
        };

        auto range = FindSection(section);
        if (!range) {
            if (!m_bytes.empty() && m_bytes.back() != '\n') m_bytes += "\r\n";
            m_bytes.append("[").append(Trim(section)).append("]\r\n");
            for (std::size_t slot = 0; slot < order.size(); ++slot) m_bytes += keyLine(slot);
            Split();
            return;
        }

        // The line of each wanted key in the section (the first of its name),
        // and the last non-blank line, after which new keys go.
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::vector<std::size_t> lineOf(order.size(), kNone);
        std::unordered_map<std::size_t, std::size_t> slotAt;  // line -> slot
        std::size_t last = range->first;
        std::string lower;
        for (std::size_t i = range->first + 1; i < range->second; ++i) {
            std::string_view t = Text(m_lines[i]);
            if (!Trim(t).empty()) last = i;
            std::optional<std::string_view> name = KeyName(t);
            if (!name) continue;
            lower = Cp1250LowerText(*name);
            auto it = wanted.find(lower);
            if (it == wanted.end() || lineOf[it->second] != kNone) continue;
            lineOf[it->second] = i;
            slotAt.emplace(i, it->second);
        }

        std::string out;
        out.reserve(m_bytes.size() + keys.size() * 24);
        const std::string_view bytes(m_bytes);
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const Line& line = m_lines[i];
            auto replaced = slotAt.find(i);
            if (replaced == slotAt.end()) {
                out.append(bytes.substr(line.start, line.end - line.start));
            } else {
                const std::size_t eq = bytes.find('=', line.start);
                out.append(bytes.substr(line.start, eq + 1 - line.start));
                out.append(keys[valueOf[replaced->second]].second);
                out.append(bytes.substr(line.contentEnd, line.end - line.contentEnd));
            }
            if (i != last) continue;
            bool broken = line.contentEnd != line.end;
            for (std::size_t slot = 0; slot < order.size(); ++slot) {
                if (lineOf[slot] != kNone) continue;
                // An unterminated last line gets its break first.
                if (!broken) out += "\r\n";
                broken = true;
                out += keyLine(slot);
            }
        }
        m_bytes = std::move(out);
        Split();
    }

    // Every key of the first section of that name with its value (trimmed),
    // by lower-case name; the first line of a name wins, as in Find.
    std::unordered_map<std::string, std::string_view> SectionValues(std::string_view section) const {
        std::unordered_map<std::string, std::string_view> values;
        auto range = FindSection(section);
        if (!range) return values;
        for (std::size_t i = range->first + 1; i < range->second; ++i) {
            std::optional<std::string_view> name = KeyName(Text(m_lines[i]));
            if (name) values.emplace(Cp1250LowerText(*name), Trim(ValueOf(m_lines[i])));
        }
        return values;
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

    // The key name of a "key=value" line; nullopt for a line without "="
    // and for a comment.
    static std::optional<std::string_view> KeyName(std::string_view text) {
        std::size_t eq = text.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view name = Trim(text.substr(0, eq));
        if (!name.empty() && name.front() == ';') return std::nullopt;
        return name;
    }

    std::optional<std::size_t> FindKey(std::pair<std::size_t, std::size_t> range, std::string_view key) const {
        std::string_view wanted = Trim(key);
        for (std::size_t i = range.first + 1; i < range.second; ++i) {
            std::optional<std::string_view> name = KeyName(Text(m_lines[i]));
            if (name && SameName(*name, wanted)) return i;
        }
        return std::nullopt;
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
        throw WordedFailure(path.string() + ": invalid section or key name \"" + std::string(name) + "\"",
                            path.string() + ": neplatný názov sekcie alebo kľúča \"" + std::string(name) + "\"");
    }
}

// Replaces the file by a new one written beside it, so that a crash leaves
// either the old or the new contents, never a mixture.
void Save(const std::filesystem::path& path, const std::string& bytes) {
    try {
        ReplaceAtomically(path, bytes);
    } catch (const AtomicFileFailure&) {
        throw WriteFailure(path);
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
    text.Set(section, {{std::string(key), OneLine(value)}});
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
    // The section is indexed once: looking each entry up from the top of
    // the file would make a long list cost the square of its length.
    IniText text = IniText::Load(m_path);
    const auto values = text.SectionValues(section);
    const auto find = [&values](std::string_view key) -> const std::string_view* {
        auto it = values.find(Cp1250LowerText(key));
        return it == values.end() ? nullptr : &it->second;
    };
    int count = 0;
    if (const std::string_view* items = find("Items")) count = ParseInteger(*items).value_or(0);
    count = std::min(count, kMaxListEntries);
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const std::string_view* entry = find(ItemKey(firstIndex + i));
        std::string_view value = entry ? *entry : entryDefault;
        list.emplace_back(value.substr(0, kMaxStringLength));
    }
    return list;
}

void IniFile::WriteCountedList(std::string_view section, int firstIndex, const std::vector<std::string>& items) {
    CheckName(section, m_path);
    // The whole list changes in memory in one pass over the file and reaches
    // the disc in one replacement: the same bytes as one write per key,
    // without a half-written list after a crash.
    std::vector<std::pair<std::string, std::string>> keys;
    keys.reserve(items.size() + 1);
    keys.emplace_back("Items", std::to_string(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(ItemKey(firstIndex + static_cast<int>(i)), OneLine(items[i]));
    IniText text = IniText::LoadForUpdate(m_path);
    text.Set(section, keys);
    Save(m_path, text.Bytes());
}

IniFile ProgramSettings() {
    return IniFile(ProgramFolder() / "mavora.ini");
}

}  // namespace mavora
