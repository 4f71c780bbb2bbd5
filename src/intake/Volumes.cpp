#include "intake/Volumes.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace mavora {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// udev escapes a label's blanks, slashes and unsafe bytes as \xHH.
std::string UnescapeLabel(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && HexValue(s[i + 2]) >= 0 &&
            HexValue(s[i + 3]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 2]) * 16 + HexValue(s[i + 3]));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string Canonical(const std::string& path) {
    std::error_code ec;
    auto c = std::filesystem::canonical(path, ec);
    return ec ? path : c.string();
}

// Device path -> label.
std::map<std::string, std::string> ReadLabels(const std::string& byLabelDir) {
    std::map<std::string, std::string> labels;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(byLabelDir, ec)) {
        const std::string device = Canonical(entry.path().string());
        labels[device] = UnescapeLabel(entry.path().filename().string());
    }
    return labels;
}

bool IsBelow(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

bool IsPickable(const MountEntry& m) {
    if (IsBelow(m.mountPoint, "/media") || IsBelow(m.mountPoint, "/run/media") || IsBelow(m.mountPoint, "/mnt") ||
        m.mountPoint == "/mnt")
        return true;
    // Optical drives and floppies wherever they are mounted.
    return m.source.rfind("/dev/sr", 0) == 0 || m.source.rfind("/dev/fd", 0) == 0;
}

std::string LastComponent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    return last.empty() ? path : last;
}

Volume MakeVolume(std::string label, const std::string& path) {
    if (label.empty()) label = LastComponent(path);
    return {label, path, label + " (" + path + ")"};
}

}  // namespace

std::string DefaultHomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

std::vector<Volume> ListVolumes(const MountTable& mounts, const std::string& byLabelDir,
                                const std::string& homeFolder) {
    const auto labels = ReadLabels(byLabelDir);
    auto labelOf = [&](const std::string& source) {
        auto it = labels.find(Canonical(source));
        return it == labels.end() ? std::string() : it->second;
    };
    std::vector<Volume> volumes;
    auto present = [&](const std::string& path) {
        return std::any_of(volumes.begin(), volumes.end(), [&](const Volume& v) { return v.path == path; });
    };
    for (const auto& m : mounts.Entries())
        if (IsPickable(m) && !present(m.mountPoint)) volumes.push_back(MakeVolume(labelOf(m.source), m.mountPoint));
    if (!homeFolder.empty() && homeFolder != "/" && !present(homeFolder))
        volumes.push_back(MakeVolume({}, homeFolder));
    if (!present("/")) {
        std::string rootLabel;
        for (const auto& m : mounts.Entries())
            if (m.mountPoint == "/") rootLabel = labelOf(m.source);
        volumes.push_back(MakeVolume(rootLabel, "/"));
    }
    return volumes;
}

std::string DefaultDiscName(std::string_view shownText, std::string_view path) {
    const std::string suffix = " (" + std::string(path) + ")";
    if (shownText.size() >= suffix.size() && shownText.substr(shownText.size() - suffix.size()) == suffix)
        return std::string(shownText.substr(0, shownText.size() - suffix.size()));
    return std::string(shownText);
}

}  // namespace mavora
