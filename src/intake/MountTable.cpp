/*
 * Parses a Linux mountinfo text into a list of mount points, each with the two fields after the
 * line's separator. It finds the mount point that holds a path as the longest matching entry.
 */
#include "intake/MountTable.h"

#include <fstream>
#include <sstream>

namespace mavora {
namespace {

std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Decodes an octal escape of a backslash and three digits, the first 0–3 so the value fits
        // a byte: \040 becomes a space, and any other backslash is copied as is.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool IsAtOrBelow(std::string_view path, std::string_view mountPoint) {
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    if (path.substr(0, mountPoint.size()) != mountPoint) return false;
    // A match must end at a component boundary: /mnt/cd holds /mnt/cd/x but not /mnt/cdrom.
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

MountTable MountTable::Read(const std::string& mountinfoPath) {
    std::ifstream in(mountinfoPath, std::ios::binary);
    std::ostringstream text;
    // An unreadable file gives empty text, so the table is empty and MountPointOf answers "/".
    if (in) text << in.rdbuf();
    return Parse(text.str());
}

MountTable MountTable::Parse(std::string_view text) {
    MountTable table;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const auto fields = Fields(text.substr(pos, end - pos));
        pos = end + 1;
        // The mount point is field 4, and the optional fields from index 6 run up to a lone "-"; a
        // line without two fields after that separator is skipped.
        if (fields.size() < 7) continue;
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (dash + 2 >= fields.size()) continue;
        table.m_entries.push_back({Unescape(fields[4]), Unescape(fields[dash + 1]), Unescape(fields[dash + 2])});
    }
    return table;
}

std::string MountTable::MountPointOf(std::string_view path) const {
    std::string best = "/";
    for (const auto& e : m_entries)
        if (e.mountPoint.size() > best.size() && IsAtOrBelow(path, e.mountPoint)) best = e.mountPoint;
    return best;
}

}  // namespace mavora
