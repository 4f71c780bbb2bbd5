/*
 * Replaces a table file and its memo file by rebuilt ".new" files so that a crash leaves one
 * complete pair. Commit writes a journal, which lists each rename, under a temporary name; it is
 * then renamed into place, and that rename is the commit point. After that, RollForward performs
 * the listed renames and deletes the journal. Recover either repeats that roll forward when a
 * journal exists, or deletes the ".new" files and the temporary journal when none does.
 * ReadJournal accepts only renames of this table's own two files.
 */
#include "dbase/TableSwitch.h"

#include <string>
#include <utility>
#include <vector>

#include "dbase/DbfIo.h"
#include "dbase/DbfTableImpl.h"

namespace mavora::dbase {

namespace {

const char* const kJournalTitle = "mavora table switch";

// The suffix is appended to the full file name, e.g. "main.dbf" becomes "main.dbf.new".
std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
    return file.parent_path() / (file.filename().string() + suffix);
}

std::filesystem::path JournalPath(const std::filesystem::path& dbfPath) { return WithSuffix(dbfPath, ".switch"); }
std::filesystem::path JournalTmpPath(const std::filesystem::path& dbfPath) {
    return WithSuffix(dbfPath, ".switch.tmp");
}

// Does not follow symbolic links, and an error while checking counts as absent.
bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Folds ASCII letters only; the file names compared here are checked against the real files'
// names.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The (new, final) name pairs of a journal. Only the names of this table's
// own two files are accepted, so a damaged or planted journal can never
// rename anything else.
std::vector<std::pair<std::string, std::string>> ReadJournal(const std::filesystem::path& dbfPath) {
    const std::filesystem::path journal = JournalPath(dbfPath);
    io::FileHandle file = io::OpenFile(journal, false);
    // At most 4096 bytes are read.
    std::string text(4096, '\0');
    text.resize(io::ReadSomeAt(file.Get(), journal, text.data(), text.size(), 0));
    const auto damaged = [&]() {
        io::Fail(journal, [](Language l) { return problem::DamagedJournal(l); });
    };
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    // The text must end with a line break, hold a title, at least one rename and "end", with the
    // title first and "end" last.
    if (start != text.size() || lines.size() < 3 || lines.front() != kJournalTitle || lines.back() != "end") damaged();

    const std::string tableName = dbfPath.filename().string();
    const std::string memoName = MemoNameFor(dbfPath);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const size_t tab = lines[i].find('\t');
        if (tab == std::string::npos) damaged();
        std::string from = lines[i].substr(0, tab);
        std::string to = lines[i].substr(tab + 1);
        // Example: "MAIN.DBF.new\tMAIN.DBF" passes for table main.dbf; a name containing '/' or
        // any other file is refused.
        if (to.find('/') != std::string::npos || from != to + ".new" ||
            !(EqualsNoCase(to, tableName) || EqualsNoCase(to, memoName)))
            damaged();
        pairs.emplace_back(std::move(from), std::move(to));
    }
    return pairs;
}

// Can be repeated after a crash part way through: a pair whose ".new" file is gone was already
// renamed and is skipped.
void RollForward(const std::filesystem::path& dbfPath) {
    const std::filesystem::path dir = dbfPath.parent_path();
    for (const auto& [from, to] : ReadJournal(dbfPath))
        if (Exists(dir / from)) io::Rename(dir / from, dir / to);
    // The renames are made durable before the journal that lists them is removed.
    io::SyncDir(dir);
    io::Unlink(JournalPath(dbfPath));
    io::SyncDir(dir);
}

// The .new memo file beside the table, whatever the case of its name.
std::filesystem::path NewMemoPath(const std::filesystem::path& dbfPath) {
    // Returns an empty path when no such file exists.
    return io::FindNoCase(dbfPath.parent_path(), MemoNameFor(dbfPath) + ".new");
}

}  // namespace

std::filesystem::path TableSwitch::NewName(const std::filesystem::path& file) { return WithSuffix(file, ".new"); }

// True for any of the four leftover kinds: journal, temporary journal, new table or new memo.
bool TableSwitch::HasLeftovers(const std::filesystem::path& dbfPath) {
    return Exists(JournalPath(dbfPath)) || Exists(JournalTmpPath(dbfPath)) || Exists(NewName(dbfPath)) ||
           !NewMemoPath(dbfPath).empty();
}

void TableSwitch::Discard(const std::filesystem::path& dbfPath) {
    io::Unlink(JournalPath(dbfPath));
    io::Unlink(JournalTmpPath(dbfPath));
    io::Unlink(NewName(dbfPath));
    // Looks again after each removal until no ".new" memo of any case remains.
    for (std::filesystem::path memo; !(memo = NewMemoPath(dbfPath)).empty();) io::Unlink(memo);
    io::SyncDir(dbfPath.parent_path());
}

bool TableSwitch::IsCommitted(const std::filesystem::path& dbfPath) { return Exists(JournalPath(dbfPath)); }

void TableSwitch::Recover(const std::filesystem::path& dbfPath) {
    // Past the commit point: the switch is finished, and the temporary journal is cleared as well.
    if (Exists(JournalPath(dbfPath))) {
        RollForward(dbfPath);
        io::Unlink(JournalTmpPath(dbfPath));
        return;
    }
    // Before the commit point the old files are still intact, so the rebuilt ones are simply
    // removed.
    io::Unlink(JournalTmpPath(dbfPath));
    io::Unlink(NewName(dbfPath));
    for (std::filesystem::path memo; !(memo = NewMemoPath(dbfPath)).empty();) io::Unlink(memo);
    io::SyncDir(dbfPath.parent_path());
}

// The memo line comes first and the table line last, so the table is renamed last.
void TableSwitch::Commit(const std::filesystem::path& dbfPath, const std::filesystem::path& memoPath) {
    std::string text = std::string(kJournalTitle) + "\n";
    if (!memoPath.empty())
        text += NewName(memoPath).filename().string() + "\t" + memoPath.filename().string() + "\n";
    text += NewName(dbfPath).filename().string() + "\t" + dbfPath.filename().string() + "\nend\n";

    const std::filesystem::path tmp = JournalTmpPath(dbfPath);
    // Clears a stale temporary journal left by an earlier attempt that failed.
    io::Unlink(tmp);
    {
        // The handle is closed at the end of this block, after the data is synced and before the
        // rename.
        io::FileHandle journal = io::CreateFile(tmp);
        io::WriteAt(journal.Get(), tmp, text.data(), text.size(), 0);
        io::SyncData(journal.Get(), tmp);
    }
    // The commit point: from here on, Recover will finish the switch.
    io::Rename(tmp, JournalPath(dbfPath));
    io::SyncDir(dbfPath.parent_path());
    // The directory has already been synced, so the journal survives a crash during these renames.
    RollForward(dbfPath);
}

}  // namespace mavora::dbase
