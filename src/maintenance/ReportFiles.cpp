/*
 * Refuses a report path that reaches the catalogue's table or memo file, either by device and
 * inode when the path exists or by a case-insensitive name in the same folder.
 */
#include "maintenance/ReportFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/Failure.h"

namespace mavora {
namespace {

bool SameFile(const struct stat& a, const std::filesystem::path& other) {
    struct stat b {};
    // An empty path, as for a table without memo, or one that cannot be stat'ed matches nothing.
    return !other.empty() && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string Lower(std::string text) {
    // Only ASCII letters are folded; other bytes stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// The engine finds a table's files ignoring letter case, so MAIN.DBT beside
// main.dbf would be taken for its memo as well.
bool SameNameInFolder(const std::filesystem::path& path, const std::filesystem::path& file) {
    if (file.empty()) return false;
    std::error_code ec;
    // Both folders are resolved through dot parts and links, so x/../MAIN.DBF matches the table's
    // folder; any error means no match.
    const auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec).parent_path(), ec);
    if (ec) return false;
    const auto fileFolder = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec).parent_path(), ec);
    return !ec && folder == fileFolder && Lower(path.filename().string()) == Lower(file.filename().string());
}

}  // namespace

void RefuseCatalogueFile(const std::filesystem::path& path, const ResultSet& query) {
    const dbase::DbfTable* table = query.Table();
    // A set without a table has no files to protect.
    if (table == nullptr) return;
    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if ((exists && (SameFile(target, table->DbfPath()) || SameFile(target, table->MemoPath()))) ||
        SameNameInFolder(path, table->DbfPath()) || SameNameInFolder(path, table->MemoPath()))
        throw Failure(path.string() + ": this is a file of the catalogue itself; a report cannot be written over it");
}

}  // namespace mavora
