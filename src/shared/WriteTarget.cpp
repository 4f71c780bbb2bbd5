/*
 * Decides whether a write target lands on a catalogue file, using two tests. The first is a name
 * test: main.dbf or main.dbt, letters folded, in a folder that holds either. The second is a
 * lookup in a process-wide registry of the files of open tables. Resolve and
 * RegisterCatalogueFiles canonicalise folders the same way, so the lookup can compare folders as
 * plain paths, and one mutex guards the registry.
 */
#include "shared/WriteTarget.h"

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "shared/WordedFailure.h"

namespace mavora {
namespace {

// owner is the key that replacement and removal match on.
struct OpenTable {
    const void* owner;
    std::vector<std::filesystem::path> files;  // absolute, folders without links
};

// Function-local statics are initialised once, on first call, even when threads race, as the
// language guarantees.
std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<OpenTable>& Registry() {
    static std::vector<OpenTable> tables;
    return tables;
}

// Letter case as the engine ignores it in file names: ASCII only.
std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

bool IsCatalogueName(const std::string& lowerName) { return lowerName == "main.dbf" || lowerName == "main.dbt"; }

// The file that opening target for writing would write: the folders with
// their links resolved, and a last component that is a link followed to
// where it points, existing or not (opening with O_CREAT creates it there).
std::optional<std::filesystem::path> Resolve(const std::filesystem::path& target) {
    std::error_code ec;
    if (target.empty()) return std::nullopt;
    std::filesystem::path path = std::filesystem::absolute(target, ec);
    if (ec) return std::nullopt;
    // Each pass canonicalises the folder, then follows the last component if it is a link, for at
    // most 40 links. Example: with cwd /w and target out/r, where out links to /data and /data/r
    // links to main.dbf, the first pass gives /data/r and then /data/main.dbf. The second pass
    // finds no link and returns /data/main.dbf.
    for (int hops = 0; hops < 40; ++hops) {
        const std::filesystem::path name = path.filename();
        // An empty last name (a trailing slash), "." or ".." names no file to follow, so the whole
        // path is canonicalised instead.
        if (name.empty() || name == "." || name == "..") {
            std::filesystem::path whole = std::filesystem::weakly_canonical(path, ec);
            if (ec) return std::nullopt;
            return whole;
        }
        const std::filesystem::path folder = std::filesystem::weakly_canonical(path.parent_path(), ec);
        if (ec) return std::nullopt;
        path = folder / name;
        // A missing file is not a link either, so a target not created yet comes back here with
        // its folder resolved.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
        const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec) return path;
        path = link.is_absolute() ? link : folder / link;
    }
    return path;  // a loop of links: opening it fails anyway
}

bool HoldsCatalogue(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsCatalogueName(AsciiLower(it->path().filename().string()))) return true;
    return false;
}

bool SameFile(const struct stat& a, const std::filesystem::path& other) {
    struct stat b {};
    // stat follows links, and the two count as one file only when both device and inode match. A
    // path that cannot be stat'ed matches nothing.
    return ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool IsCatalogueTarget(const std::filesystem::path& target) {
    const std::optional<std::filesystem::path> resolved = Resolve(target);
    if (!resolved) return false;
    const std::filesystem::path folder = resolved->parent_path();
    const std::string name = AsciiLower(resolved->filename().string());
    if (IsCatalogueName(name) && HoldsCatalogue(folder)) return true;

    struct stat existing {};
    // stat runs before the lock is taken. A target not yet created can still match a registered
    // file by its name, but never by identity.
    const bool exists = ::stat(resolved->c_str(), &existing) == 0;
    const std::lock_guard<std::mutex> lock(RegistryMutex());
    for (const OpenTable& table : Registry()) {
        for (const std::filesystem::path& file : table.files) {
            if (file.parent_path() == folder && AsciiLower(file.filename().string()) == name) return true;
            if (exists && SameFile(existing, file)) return true;
        }
    }
    return false;
}

std::filesystem::path ResolveWriteTarget(const std::filesystem::path& target) {
    return Resolve(target).value_or(std::filesystem::path());
}

void RefuseCatalogueTarget(const std::filesystem::path& target) {
    if (!IsCatalogueTarget(target)) return;
    const std::string shown = target.string();
    throw WordedFailure(shown + ": this is a file of the catalogue itself; nothing may be written over it",
                        shown + ": toto je súbor samotného katalógu; nič ho nesmie prepísať");
}

void RegisterCatalogueFiles(const void* owner, const std::vector<std::filesystem::path>& files) {
    OpenTable table{owner, {}};
    for (const std::filesystem::path& file : files) {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(file, ec);
        if (ec) continue;
        const std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), ec);
        // When the folder cannot be canonicalised, the plain absolute path is kept.
        table.files.push_back(ec ? absolute : folder / absolute.filename());
    }
    // The table is built before locking, so the lock covers only the search and the store.
    const std::lock_guard<std::mutex> lock(RegistryMutex());
    for (OpenTable& known : Registry()) {
        if (known.owner == owner) {
            known = std::move(table);
            return;
        }
    }
    Registry().push_back(std::move(table));
}

void UnregisterCatalogueFiles(const void* owner) noexcept {
    const std::lock_guard<std::mutex> lock(RegistryMutex());
    std::vector<OpenTable>& tables = Registry();
    // Only the first entry for owner is removed, and Register keeps at most one per owner. An
    // unknown owner changes nothing.
    for (size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].owner == owner) {
            tables.erase(tables.begin() + std::ptrdiff_t(i));
            return;
        }
    }
}

}  // namespace mavora
