#include "compare/DiscCompare.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <future>
#include <string_view>

#include "catalogue/Catalogue.h"
#include "intake/DiscIntake.h"
#include "catalogue/MemoLines.h"
#include "compare/ListedEntry.h"
#include "shared/EndProgressOnExit.h"
#include "shared/Cp1250.h"
#include "shared/LargePages.h"
#include "shared/WordedFailure.h"

namespace mavora {
namespace {

constexpr uint32_t kNone = UINT32_MAX;

// The fields a comparison needs of one line, as views into the memo or into
// texts kept by the caller (a line of the older form, whose date is joined).
struct Entry {
    std::string_view line;
    std::string_view path;
    std::string_view date;
    std::string_view size;
};

// Calls onEntry(const Entry&) for each line of a memo; empty lines are
// skipped as every reader skips them, and a line that cannot be mapped
// fails, naming where.
template <typename OnEntry>
void ForEachEntry(std::string_view memo, std::deque<std::string>& kept, const std::string& whose,
                  const std::string& whoseSlovak, OnEntry&& onEntry) {
    int64_t lineNumber = 0;
    ForEachMemoLine(memo, [&](const MemoLine& line) {
        ++lineNumber;
        ListedEntry listed;
        const ListedLine read = ReadListedEntry(line, listed, kept, true);
        if (read == ListedLine::Empty) return true;
        if (read == ListedLine::Unreadable)
            throw WordedFailure(whose + ": file-list line " + std::to_string(lineNumber) + " cannot be read: \"" +
                                    Cp1250ToUtf8(line.text) + "\"",
                                whoseSlovak + ": riadok " + std::to_string(lineNumber) +
                                    " zoznamu súborov sa nedá prečítať: „" + Cp1250ToUtf8(line.text) + "“");
        onEntry(Entry{line.text, listed.path, listed.date, listed.size});
        return true;
    });
}

// The entries of a memo in a vector.
void ReadEntries(std::string_view memo, std::vector<Entry>& entries, std::deque<std::string>& kept,
                 const std::string& whose, const std::string& whoseSlovak, int64_t expectedLines) {
    // Room for the lines at once: growing a vector of hundreds of thousands
    // of entries step by step costs more than reading them.
    entries.reserve(size_t(std::clamp<int64_t>(expectedLines, 0, int64_t(memo.size() / 8 + 1))));
    PreferLargePages(entries);
    ForEachEntry(memo, kept, whose, whoseSlovak, [&entries](const Entry& entry) { entries.push_back(entry); });
}

bool ParseNumber(std::string_view text, int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end && !text.empty();
}

bool SameSize(std::string_view stored, std::string_view walked) {
    if (stored == walked) return true;
    int64_t a = 0, b = 0;
    if (!ParseNumber(stored, a) || !ParseNumber(walked, b)) return false;
    if (a == b) return true;
    return a < 0 && b >= 0 && uint32_t(a) == uint32_t(b);
}

// d.m.yyyy; leading zeros and the older form's joined pieces read the same.
bool ParseDate(std::string_view text, int (&parts)[3]) {
    for (int i = 0; i < 3; ++i) {
        const size_t dot = i < 2 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return false;
        int64_t value = 0;
        if (!ParseNumber(text.substr(0, dot), value)) return false;
        parts[i] = int(value);
        text.remove_prefix(i < 2 ? dot + 1 : dot);
    }
    return true;
}

bool SameDate(std::string_view stored, std::string_view walked) {
    if (stored == walked) return true;
    int a[3], b[3];
    return ParseDate(stored, a) && ParseDate(walked, b) && a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

uint64_t PathHash(std::string_view path) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : path) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return h ^ (h >> 29);
}

// The stored entries' paths in an open-addressing table, in which a path
// listed more than once has one slot per entry, taken in stored order.
struct StoredPaths {
    size_t slots = 0;
    std::vector<uint32_t> slotOf;
    std::vector<uint64_t> hashes;
    std::vector<bool> listedTwice;

    explicit StoredPaths(const std::vector<Entry>& stored) {
        slots = 16;
        while (slots < stored.size() * 2) slots *= 2;
        slotOf.assign(slots, kNone);
        hashes.resize(stored.size());
        listedTwice.assign(stored.size(), false);
        for (size_t i = 0; i < stored.size(); ++i) {
            hashes[i] = PathHash(stored[i].path);
            size_t slot = size_t(hashes[i]) & (slots - 1);
            for (; slotOf[slot] != kNone; slot = (slot + 1) & (slots - 1)) {
                const uint32_t j = slotOf[slot];
                if (hashes[j] == hashes[i] && stored[j].path == stored[i].path) listedTwice[i] = listedTwice[j] = true;
            }
            slotOf[slot] = uint32_t(i);
        }
    }
};

// The table made on another thread while the walk runs, as the walk's own
// thread waits for the file system much of the time; made here, when no
// thread can be had.
std::future<StoredPaths> IndexInBackground(const std::vector<Entry>& stored) {
    try {
        return std::async(std::launch::async, [&stored] { return StoredPaths(stored); });
    } catch (const std::system_error&) {
        std::promise<StoredPaths> here;
        here.set_value(StoredPaths(stored));
        return here.get_future();
    }
}

struct WalkStopped {};

// Progress of the walk: one step per reported entry, and Stop! read after
// each, ending the walk by an exception the scanner passes on.
class CompareStep : public ScanStepHook {
public:
    explicit CompareStep(Progress& progress) : m_progress(progress) {}
    void EntryReported(const TFileInformations&, int64_t) override {
        m_progress.StepProgress(1, 0);
        if (m_progress.StopRequested()) throw WalkStopped{};
    }

private:
    Progress& m_progress;
};

struct Columns {
    int number, name, music, count, files;
};

Columns FindColumns(dbase::DbfTable& table) {
    Columns c{table.FieldIndex(kPORADIE), table.FieldIndex(kNAZOV_CD), table.FieldIndex(kCONT_MP3),
              table.FieldIndex(kSUBOROV_CD), table.FieldIndex(kSUBORY)};
    for (int index : {c.number, c.name, c.music, c.count, c.files})
        if (index < 0)
            throw WordedFailure(table.DbfPath().string() + ": the table lacks a column of the catalogue",
                                table.DbfPath().string() + ": tabuľke chýba niektorý stĺpec katalógu");
    return c;
}

std::string DiscLabel(int64_t number, const std::string& name) {
    return "disc " + std::to_string(number) + " \"" + Cp1250ToUtf8(name) + "\"";
}

std::string SlovakDiscLabel(int64_t number, const std::string& name) {
    return "disk č. " + std::to_string(number) + " „" + Cp1250ToUtf8(name) + "“";
}

// The scanner words its failures in English only; the window says in Slovak
// what kind of failure it was, the root it walked, and the scanner's own
// text beside it for the folder and the system's reason.
std::string SlovakWalkFailure(const Scanner& scanner) {
    const std::string detail = " (" + scanner.LastError() + ")";
    if (scanner.RootPath().empty()) return "nebol zadaný priečinok na prechod; nič sa neporovnalo";
    if (scanner.RootUnreadable())
        return "oblasť „" + scanner.RootPath() + "“ sa nedá otvoriť ani prečítať" + detail + "; nič sa neporovnalo";
    return "prechod oblasti „" + scanner.RootPath() +
           "“ nedošiel ku všetkým položkám: niektorý jej priečinok sa nedal prečítať alebo zväzok nemá žiadne položky" +
           detail + "; nič sa neporovnalo";
}

}  // namespace

bool DiscComparison::RecordUpToDate() const {
    return memoUnchanged && storedCount == entryCount && storedMusic == music;
}

DiscComparison CompareDisc(ResultSet& query, Scanner& scanner, Progress& progress) {
    dbase::DbfTable* table = query.Table();
    const ResultSet::Bookmark bookmark = query.GetBookmark();
    if (table == nullptr || bookmark == ResultSet::kNoBookmark)
        throw WordedFailure("there is no disc of the catalogue selected to compare",
                            "nie je vybraný žiadny disk katalógu, s ktorým by sa porovnávalo");
    const Columns columns = FindColumns(*table);

    DiscComparison result;
    // The record and its memo straight from the files, not from a cache: the
    // store later checks the file against exactly these bytes.
    result.recordNumber = bookmark;
    result.storedRecord = table->Read(bookmark);
    result.discNumber = result.storedRecord.GetInteger(columns.number).value_or(0);
    result.discName = result.storedRecord.GetText(columns.name);
    result.storedCount = result.storedRecord.GetInteger(columns.count).value_or(0);
    result.storedMusic = result.storedRecord.GetBool(columns.music).value_or(false);
    std::string storedMemo;
    table->ReadMemo(result.storedRecord, columns.files, storedMemo);
    const std::string label = DiscLabel(result.discNumber, result.discName);

    std::vector<Entry> stored;
    std::deque<std::string> kept;
    ReadEntries(storedMemo, stored, kept, label, SlovakDiscLabel(result.discNumber, result.discName),
                result.storedCount);

    // Made while the walk runs; the stored entries and the texts they point
    // into are not touched until it is taken.
    std::future<StoredPaths> index = IndexInBackground(stored);

    if (!progress.BeginProgress(int(std::min<int64_t>(result.storedCount, INT32_MAX)), true, false))
        throw WordedFailure("the progress display could not be opened; nothing was compared",
                            "priebeh sa nepodarilo zobraziť; nič sa neporovnalo");
    ScanCollector collector;
    {
        EndProgressOnExit end(progress);
        CompareStep step(progress);
        collector.SetStepHook(&step);
        collector.BeginScan();
        try {
            const bool complete = scanner.Execute(collector);
            if (!complete)
                throw WordedFailure(scanner.LastError() + "; the walk did not reach every entry, nothing was compared",
                                    SlovakWalkFailure(scanner));
        } catch (const WalkStopped&) {
            result.stopped = true;
            return result;
        }
    }
    result.replacedNames = scanner.ReplacedNames();
    result.entryCount = collector.LineCount();
    result.music = collector.HasMusic();
    std::string walkedMemo = collector.TakeMemoText();
    result.memoUnchanged = walkedMemo == storedMemo;

    const StoredPaths paths = index.get();

    if (!result.memoUnchanged) {
        // A disc that changed a little lists nearly every entry in the same
        // order as before (the walk's order is fixed): each walked entry is
        // first tried against the stored entry after the last one matched,
        // the others are looked up in the table of stored paths. The walked
        // lines are matched as they are read, not kept as entries first.
        std::vector<bool> matched(stored.size(), false);
        const auto findStored = [&](std::string_view path) -> uint32_t {
            const uint64_t hash = PathHash(path);
            for (size_t slot = size_t(hash) & (paths.slots - 1); paths.slotOf[slot] != kNone;
                 slot = (slot + 1) & (paths.slots - 1)) {
                const uint32_t i = paths.slotOf[slot];
                if (paths.hashes[i] == hash && !matched[i] && stored[i].path == path) return i;
            }
            return kNone;
        };
        size_t cursor = 0;
        ForEachEntry(walkedMemo, kept, "the walk of " + scanner.RootPath(), "prechod oblasti " + scanner.RootPath(),
                     [&](const Entry& now) {
                         const uint32_t i = cursor < stored.size() && !matched[cursor] &&
                                                    !paths.listedTwice[cursor] && stored[cursor].path == now.path
                                                ? uint32_t(cursor)
                                                : findStored(now.path);
                         if (i == kNone) {
                             result.added.emplace_back(now.line);
                             return;
                         }
                         matched[i] = true;
                         cursor = size_t(i) + 1;
                         if (!SameSize(stored[i].size, now.size) || !SameDate(stored[i].date, now.date))
                             result.changed.push_back({std::string(stored[i].line), std::string(now.line)});
                     });
        for (size_t i = 0; i < stored.size(); ++i)
            if (!matched[i]) result.removed.emplace_back(stored[i].line);
    }
    result.memo = std::move(walkedMemo);
    return result;
}

namespace {

// taken: comparison's file list to take instead of copying it, or null.
StoreResult Store(ResultSet& query, const DiscComparison& comparison, std::string* taken) {
    const std::string label = DiscLabel(comparison.discNumber, comparison.discName);
    const std::string slovak = SlovakDiscLabel(comparison.discNumber, comparison.discName);
    if (comparison.stopped)
        throw WordedFailure("the comparison of " + label + " was stopped; nothing was updated",
                            "porovnanie disku č. " + std::to_string(comparison.discNumber) + " „" +
                                Cp1250ToUtf8(comparison.discName) + "“ bolo zastavené; nič sa neuložilo");
    dbase::DbfTable* table = query.Table();
    if (table == nullptr)
        throw WordedFailure("the catalogue is not open as a table; nothing was updated",
                            "katalóg nie je otvorený ako tabuľka; nič sa neuložilo");
    const Columns columns = FindColumns(*table);
    const uint32_t recno = comparison.recordNumber;
    if (!query.GotoBookmark(recno))
        throw WordedFailure(label + " is no longer in the catalogue; nothing was updated",
                            slovak + " už v katalógu nie je; nič sa neuložilo");
    if (comparison.RecordUpToDate()) return StoreResult::UpToDate;

    // A first look outside the lock, for a clear message: the record must
    // still be this disc. The engine's Update checks the columns it writes
    // again under the write lock.
    const dbase::DbfRecord now = table->Read(recno);
    if (now.IsDeleted())
        throw WordedFailure(label + " was deleted meanwhile; nothing was updated",
                            slovak + " medzitým niekto vymazal; nič sa neuložilo");
    if (now.GetText(columns.number) != comparison.storedRecord.GetText(columns.number))
        throw WordedFailure(label + " was renumbered meanwhile; nothing was updated",
                            slovak + " medzitým niekto prečísloval; nič sa neuložilo");
    for (int column : {columns.files, columns.count, columns.music})
        if (now.GetText(column) != comparison.storedRecord.GetText(column))
            throw WordedFailure(label + " was changed by another program since it was compared; nothing was updated",
                                slovak + " od porovnania zmenil iný program; nič sa neuložilo");

    dbase::DbfRecord changed = comparison.storedRecord;
    changed.SetInteger(columns.count, comparison.entryCount);
    changed.SetBool(columns.music, comparison.music);
    changed.SetMemo(columns.files, taken != nullptr ? std::move(*taken) : comparison.memo);
    try {
        table->Update(recno, comparison.storedRecord, changed);
    } catch (const Failure& e) {
        throw WordedFailure(label + " was not updated: " + e.what(), slovak + " sa neuložil: " + ShownText(e));
    }
    // The result set keeps record bytes in a cache: an Edit reads the
    // record anew from the file into it, and the Cancel tells the bound
    // controls that the current record changed.
    query.Edit();
    query.Cancel();
    return StoreResult::Stored;
}

}  // namespace

StoreResult StoreComparison(ResultSet& query, const DiscComparison& comparison) {
    return Store(query, comparison, nullptr);
}

StoreResult StoreComparison(ResultSet& query, DiscComparison&& comparison) {
    const StoreResult result = Store(query, comparison, &comparison.memo);
    comparison.memo.clear();
    return result;
}

}  // namespace mavora
