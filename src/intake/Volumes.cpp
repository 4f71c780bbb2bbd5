/*
 * Builds the list of places offered for scanning, each mount point at most once. The list holds
 * the mounts under /media, /run/media or /mnt, and optical or floppy devices wherever they are
 * mounted, then the home folder, then "/". A label comes from the by-label links, keyed by
 * canonical device path. Failing that, blkid probes the mount's source, or, for a fuseiso mount,
 * the image file found through /proc. The shown text is "label (path)", and DefaultDiscName strips
 * that suffix again.
 */
#include "intake/Volumes.h"

#include <blkid/blkid.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace mavora {
namespace {

// -1 marks a non-hex character; callers test for >= 0 before using the value.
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
        // All four characters must be present: "My\x20Disc" becomes "My Disc", while a lone or
        // malformed backslash sequence is kept literally.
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
    // On error, such as a missing path, the input is returned unchanged, so comparisons fall back
    // to the literal text.
    return ec ? path : c.string();
}

// Device path -> label.
std::map<std::string, std::string> ReadLabels(const std::string& byLabelDir) {
    std::map<std::string, std::string> labels;
    std::error_code ec;
    // A missing or unreadable folder sets ec and yields no entries, so the map is empty. If two
    // links resolve to one device, the one iterated last wins.
    for (const auto& entry : std::filesystem::directory_iterator(byLabelDir, ec)) {
        const std::string device = Canonical(entry.path().string());
        labels[device] = UnescapeLabel(entry.path().filename().string());
    }
    return labels;
}

bool IsBelow(std::string_view path, std::string_view folder) {
    // Strictly below: "/media/x" is, but "/media", "/media/" and "/mediax/y" are not.
    return path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

bool IsPickable(const MountEntry& m) {
    // "/mnt" itself is pickable, while "/media" and "/run/media" themselves are not.
    if (IsBelow(m.mountPoint, "/media") || IsBelow(m.mountPoint, "/run/media") || IsBelow(m.mountPoint, "/mnt") ||
        m.mountPoint == "/mnt")
        return true;
    // Optical drives and floppies wherever they are mounted.
    return m.source.rfind("/dev/sr", 0) == 0 || m.source.rfind("/dev/fd", 0) == 0;
}

std::string LastComponent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // "/media/u/DATA" gives "DATA"; "/" and paths ending in "/" give the whole path back instead
    // of "".
    return last.empty() ? path : last;
}

Volume MakeVolume(std::string label, const std::string& path) {
    if (label.empty()) label = LastComponent(path);
    // An unlabelled volume is named after its last component, giving the shown text "DATA
    // (/media/u/DATA)".
    return {label, path, label + " (" + path + ")"};
}

// A source that can be probed: a block device or a regular file.
bool IsProbeable(const std::string& source) {
    struct stat st {};
    // Sources such as "tmpfs" or "proc" are rejected before stat, because they are empty or not
    // absolute.
    if (source.empty() || source.front() != '/' || stat(source.c_str(), &st) != 0) return false;
    return S_ISBLK(st.st_mode) || S_ISREG(st.st_mode);
}

// Splits the file at NUL bytes, keeping a trailing piece that has no NUL. An unreadable file gives
// no words.
std::vector<std::string> CommandLine(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == '\0') {
            words.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < all.size()) words.push_back(all.substr(start));
    return words;
}

// The folder a process was started in. Its working folder, unless that is
// "/": a FUSE file system such as fuseiso goes there when it becomes a
// daemon, right after mounting, so for a mount made before this program
// started the shell's PWD that the process inherited is the better witness.
std::filesystem::path StartFolder(const std::filesystem::path& process) {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::read_symlink(process / "cwd", ec);
    // Reading another user's cwd link can fail; the empty path then sends the search to the
    // environment.
    if (ec) cwd.clear();
    if (!cwd.empty() && cwd != "/") return cwd;
    for (const std::string& variable : CommandLine(process / "environ")) {
        if (variable.rfind("PWD=", 0) != 0) continue;
        const std::filesystem::path pwd = variable.substr(4);
        if (pwd.is_absolute()) return pwd;
    }
    // Falls back to the working folder, which may be "/" or empty.
    return cwd;
}

}  // namespace

std::string ProbeLabel(const std::string& source) {
    if (!IsProbeable(source)) return {};
    // The deleter frees the probe on every return below.
    const std::unique_ptr<blkid_struct_probe, void (*)(blkid_probe)> probe(
        blkid_new_probe_from_filename(source.c_str()), blkid_free_probe);
    if (!probe) return {};
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL);
    // A nonzero result, meaning nothing found, an ambiguous result or an error, gives no label.
    if (blkid_do_safeprobe(probe.get()) != 0) return {};
    const char* label = nullptr;
    size_t length = 0;
    if (blkid_probe_lookup_value(probe.get(), "LABEL", &label, &length) != 0 || label == nullptr) return {};
    // strnlen keeps the label within length and drops a NUL that length may count.
    return std::string(label, strnlen(label, length));
}

std::string FuseImageOf(const std::string& mountPoint, const std::string& procDir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(procDir, ec)) {
        const std::string pid = entry.path().filename().string();
        // Only the numeric entries of the proc folder are processes.
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::vector<std::string> words = CommandLine(entry.path() / "cmdline");
        if (words.empty() || LastComponent(words.front()) != "fuseiso") continue;
        // fuseiso [options] image mountpoint [fuse options]: the first two
        // words that are not options.
        std::vector<std::string> operands;
        for (size_t i = 1; i < words.size() && operands.size() < 2; ++i) {
            // "-o" consumes the word after it; other words starting with "-" are skipped alone.
            // "fuseiso -o allow_other disc.iso /mnt/iso" gives the operands disc.iso and /mnt/iso.
            if (words[i] == "-o") {
                ++i;
            } else if (!words[i].empty() && words[i].front() != '-') {
                operands.push_back(words[i]);
            }
        }
        if (operands.size() < 2) continue;
        // Relative paths are taken from the folder fuseiso was started in.
        const std::filesystem::path start = StartFolder(entry.path());
        auto absolute = [&](const std::string& p) {
            const std::filesystem::path path(p);
            // With no start folder, a relative path stays relative. The result is only lexically
            // normalised, not resolved.
            return (path.is_absolute() || start.empty() ? path : start / path).lexically_normal().string();
        };
        // The mount point is compared canonically; the first fuseiso process that matches gives
        // the image.
        if (Canonical(absolute(operands[1])) == Canonical(mountPoint)) return absolute(operands[0]);
    }
    return {};
}

std::string DefaultHomeFolder() {
    // A non-empty HOME wins, then the passwd entry, else an empty string.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

std::vector<Volume> ListVolumes(const MountTable& mounts, const std::string& byLabelDir,
                                const std::string& homeFolder, const std::string& procDir) {
    const auto labels = ReadLabels(byLabelDir);
    auto labelOf = [&](const MountEntry& m) {
        auto it = labels.find(Canonical(m.source));
        if (it != labels.end()) return it->second;
        // Many systems have no by-label links; an image mounted through FUSE
        // names no device at all.
        if (m.fsType == "fuse.fuseiso") return ProbeLabel(FuseImageOf(m.mountPoint, procDir));
        return ProbeLabel(m.source);
    };
    std::vector<Volume> volumes;
    auto present = [&](const std::string& path) {
        return std::any_of(volumes.begin(), volumes.end(), [&](const Volume& v) { return v.path == path; });
    };
    // A mount point stacked twice in the table is listed once, with the first entry's label.
    for (const auto& m : mounts.Entries())
        if (IsPickable(m) && !present(m.mountPoint)) volumes.push_back(MakeVolume(labelOf(m), m.mountPoint));
    // The home folder is skipped when it is "/" or already listed as a mount point.
    if (!homeFolder.empty() && homeFolder != "/" && !present(homeFolder))
        volumes.push_back(MakeVolume({}, homeFolder));
    if (!present("/")) {
        std::string rootLabel;
        for (const auto& m : mounts.Entries())
            if (m.mountPoint == "/") rootLabel = labelOf(m);
        volumes.push_back(MakeVolume(rootLabel, "/"));
    }
    return volumes;
}

std::string DefaultDiscName(std::string_view shownText, std::string_view path) {
    // "DATA (/media/u/DATA)" with path "/media/u/DATA" gives "DATA"; text without that exact
    // suffix is returned whole.
    const std::string suffix = " (" + std::string(path) + ")";
    if (shownText.size() >= suffix.size() && shownText.substr(shownText.size() - suffix.size()) == suffix)
        return std::string(shownText.substr(0, shownText.size() - suffix.size()));
    return std::string(shownText);
}

}  // namespace mavora
