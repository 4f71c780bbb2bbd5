#include "import/ImportStore.h"

#include <deque>
#include <exception>
#include <thread>
#include <string_view>
#include <unordered_map>

#include "catalogue/FileListLine.h"
#include "lending/Lending.h"
#include "shared/Cp1250.h"
#include "shared/EndProgressOnExit.h"
#include "shared/Progress.h"
#include "shared/WordedFailure.h"

namespace mavora::import {
namespace {

// The scanner's stand-in for the drive: the first two characters of every
// joined path are dropped from the line, leaving "\folder\name".
constexpr std::string_view kDrive = "X:";

int ColumnWidth(const ResultSet& query, std::string_view column) {
    for (const dbase::FieldDef& field : query.Columns())
        if (Cp1250UpperText(field.name) == Cp1250UpperText(column)) return field.length;
    return 0;
}

std::string ToCp1250(std::string_view utf8, PrepareStats& stats) {
    std::string out;
    stats.replacedCharacters += int64_t(Utf8ToCp1250(utf8, out, true));
    return out;
}

// A name or comment is one line of its column: line breaks and TABs of a
// multi-line comment become blanks instead of "?".
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return out;
}

// Cuts CP1250 text to width bytes (0: no such column, nothing is cut).
std::string Cut(std::string text, int width) {
    if (width > 0 && text.size() > size_t(width)) text.resize(size_t(width));
    return text;
}

struct Node {
    std::string name;  // CP1250
    bool folder = false;
    int64_t size = 0;
    ImportDate date;
    bool rebuilt = false;  // a folder only the paths below it name
    size_t parent = 0;
    std::vector<size_t> children;
};

bool Before(const ImportDate& a, const ImportDate& b) {
    return a.year != b.year ? a.year < b.year : a.month != b.month ? a.month < b.month : a.day < b.day;
}

// The stored memo and a new one are equal when their lines are.
bool SameFileList(std::string_view stored, std::string_view fresh) {
    return SplitMemoLines(stored) == SplitMemoLines(fresh);
}

}  // namespace

PreparedDisc PrepareDisc(const ImportVolume& volume, int nameWidth, int noteWidth, const dbase::DbfDate& today,
                         PrepareStats& stats) {
    PreparedDisc disc;
    disc.displayName = volume.name;
    disc.name = Cut(ToCp1250(OneLine(volume.name), stats), nameWidth);
    disc.note = Cut(ToCp1250(OneLine(volume.comment), stats), noteWidth);
    disc.borrower = ToCp1250(OneLine(volume.borrower), stats);
    disc.inserted = volume.catalogued.Known()
                        ? dbase::DbfDate{volume.catalogued.year, volume.catalogued.month, volume.catalogued.day}
                        : today;
    const ImportDate fallback{disc.inserted.year, disc.inserted.month, disc.inserted.day};

    // The tree of the volume, keyed by the CP1250 path below the root
    // ("" is the root, "A\B" a folder).
    std::vector<Node> nodes(1);
    nodes.reserve(volume.entries.size() + 1);
    nodes[0].folder = true;
    size_t pathBytes = 0;
    pathBytes = volume.pathText.size();
    std::unordered_map<std::string, size_t> byPath;
    byPath.reserve(volume.entries.size() * 2 + 1);
    byPath.emplace(std::string(), 0);
    // The entries of one folder come one after another in every format, so
    // the folder found for the entry before is taken again when the path
    // up to the last separator is the same: only the last component is
    // looked up then.
    std::string key, component, path;
    std::string lastFolderPath;  // the path of the entry before up to its last separator
    std::string lastFolderKey;   // the key of that folder
    size_t lastFolder = 0;
    bool haveLast = false;
    const auto visit = [&](size_t parent, const ImportEntry& entry, bool last) -> size_t {
        auto [it, added] = byPath.try_emplace(key, nodes.size());
        if (added) {
            // A folder the format does not list is rebuilt; an entry of
            // its own later in the file makes it a listed one.
            Node node;
            node.name = component;
            node.folder = true;
            node.rebuilt = true;
            node.parent = parent;
            nodes[parent].children.push_back(nodes.size());
            nodes.push_back(std::move(node));
        }
        Node& node = nodes[it->second];
        if (last) {
            node.rebuilt = false;
            node.folder = entry.folder;
            node.size = entry.folder ? 0 : entry.size;
            if (entry.modified.Known()) node.date = entry.modified;
        } else if (!node.folder) {
            node.folder = true;  // a path runs through it: it is a folder
            node.size = 0;
        }
        return it->second;
    };
    for (const ImportEntry& entry : volume.entries) {
        path.clear();
        stats.replacedCharacters += int64_t(Utf8ToCp1250(volume.Path(entry), path, true));
        const size_t cut = path.find_last_of("\\/");
        const bool leafAfterCut = cut != std::string::npos && cut + 1 < path.size();
        if (haveLast && leafAfterCut && lastFolderPath.size() == cut && path.compare(0, cut, lastFolderPath) == 0) {
            component.assign(path, cut + 1, std::string::npos);
            key = lastFolderKey;
            if (!key.empty()) key += '\\';
            key += component;
            visit(lastFolder, entry, true);
            continue;
        }
        size_t parent = 0;
        key.clear();
        size_t from = 0;
        while (from <= path.size()) {
            size_t to = path.find_first_of("\\/", from);
            if (to == std::string::npos) to = path.size();
            component.assign(path, from, to - from);
            from = to + 1;
            if (component.empty()) continue;
            const bool last = path.find_first_not_of("\\/", from) == std::string::npos;
            if (last && leafAfterCut && to == path.size()) {
                // Remembered for the entries after it in the same folder.
                lastFolderPath.assign(path, 0, cut);
                lastFolderKey = key;
                lastFolder = parent;
                haveLast = true;
            }
            if (!key.empty()) key += '\\';
            key += component;
            parent = visit(parent, entry, last);
        }
    }

    // A rebuilt folder has the newest date found below it, so that the
    // same file imported another day gives the same lines. Children come
    // after their parent in nodes.
    for (size_t i = nodes.size(); i-- > 1;) {
        Node& parentNode = nodes[nodes[i].parent];
        if (nodes[i].date.Known() && parentNode.rebuilt && Before(parentNode.date, nodes[i].date))
            parentNode.date = nodes[i].date;
    }
    for (Node& node : nodes)
        if (!node.date.Known()) node.date = fallback;

    // Breadth-first, as the scanner walks: the root's entries, then those
    // of each folder in the order the folders were listed.
    std::string& memo = disc.memo;
    // Each line is its path, the drive's stand-in and at most 40 more bytes.
    memo.reserve(pathBytes + volume.entries.size() * 48);
    std::deque<std::pair<size_t, std::string>> queue;  // node, its catalogue path ending in "\"
    queue.emplace_back(0, std::string(kDrive) + "\\");
    while (!queue.empty()) {
        auto [index, folderPath] = std::move(queue.front());
        queue.pop_front();
        for (size_t child : nodes[index].children) {
            const Node& node = nodes[child];
            if (!node.folder && node.name.find('.') == std::string::npos) {
                ++stats.withoutExtension;
                continue;
            }
            if (node.folder) queue.emplace_back(child, folderPath + node.name + "\\");
            if (node.name.back() == '.') continue;
            uint32_t attributes = node.folder ? uint32_t{kAttrDirectory} : 0u;
            if (node.name.front() == '.') attributes |= kAttrHidden;
            AppendFileListLine(memo, folderPath, node.name, attributes, node.size, node.date.year, node.date.month,
                               node.date.day);
            memo += "\r\n";
            ++disc.entryCount;
            if (!disc.music) disc.music = IsMusicPath(node.name);
        }
    }
    return disc;
}

namespace {

// The new-disc answers of an import: stored without asking, the movie
// flags as the caller's choices give them.
class StoreWithoutAsking : public IntakeChoices {
public:
    explicit StoreWithoutAsking(IntakeChoices& inner) : m_inner(inner) {}
    bool ConfirmStore() override { return true; }
    std::optional<std::string> ConfirmMovieFlags() override { return m_inner.ConfirmMovieFlags(); }

private:
    IntakeChoices& m_inner;
};

// A digest of a file list line by line, as SplitMemoLines cuts it, so that
// two memos with equal lines have equal digests whatever their line breaks.
// Equal digests are confirmed by comparing the lines themselves.
uint64_t FileListDigest(std::string_view memo) {
    uint64_t digest = 1469598103934665603ull;
    const auto line = [&digest](std::string_view text) {
        digest = (digest ^ std::hash<std::string_view>{}(text)) * 1099511628211ull;
    };
    size_t start = 0, i = 0;
    while (i < memo.size()) {
        const char c = memo[i];
        if (c == '\r' || c == '\n') {
            line(memo.substr(start, i - start));
            if (c == '\r' && i + 1 < memo.size() && memo[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < memo.size()) line(memo.substr(start));
    return digest;
}

// The discs already in the catalogue by masked name; the file list of a
// stored disc is read and digested once, and only when an imported volume
// has its name.
class StoredDiscs {
public:
    explicit StoredDiscs(const ResultSet& query)
        : m_query(query), m_memoColumn(query.ColumnIndex(kSUBORY)) {
        const int nameColumn = query.ColumnIndex(kNAZOV_CD);
        for (int row = 0; row < query.RecordCount(); ++row) m_byName.emplace(query.GetTextAt(row, nameColumn), row);
    }

    bool Holds(const std::string& maskedName, std::string_view memo, uint64_t digest) {
        auto [from, to] = m_byName.equal_range(maskedName);
        for (auto it = from; it != to; ++it) {
            auto [known, added] = m_digests.try_emplace(it->second, 0);
            if (added) known->second = FileListDigest(m_query.GetWholeTextAt(it->second, m_memoColumn));
            if (known->second == digest && SameFileList(m_query.GetWholeTextAt(it->second, m_memoColumn), memo))
                return true;
        }
        return false;
    }

private:
    const ResultSet& m_query;
    int m_memoColumn;
    std::unordered_multimap<std::string, int> m_byName;
    std::unordered_map<int, uint64_t> m_digests;
};

// A failure while storing volume index (0-based), after stored volumes.
WordedFailure StoppedAt(const std::exception& cause, size_t index, const std::vector<PreparedDisc>& discs,
                        int64_t stored) {
    const std::string number = std::to_string(index + 1), name = discs[index].displayName;
    return WordedFailure(std::string(cause.what()) + "; the import stopped at volume " + number + " (" + name +
                             "): " + std::to_string(stored) + " volumes were stored before it, the rest were not",
                         ShownText(cause) + "; import sa zastavil pri zväzku " + number + " („" + name +
                             "“): pred ním sa uložilo zväzkov: " + std::to_string(stored) + ", ostatné nie");
}

// Below this many entries a second thread costs more than it saves.
constexpr size_t kEntriesForTwoThreads = 20000;

// A batch is written when its file lists reach this size, and at the end.
constexpr size_t kBatchBytes = 32u << 20;

}  // namespace

DiscPreparer::DiscPreparer(const ResultSet& query, const dbase::DbfDate& today)
    : m_nameWidth(ColumnWidth(query, kNAZOV_CD)),
      m_noteWidth(ColumnWidth(query, kPOZNAMKA)),
      m_today(today),
      m_thread([this] { Run(); }) {}

DiscPreparer::~DiscPreparer() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_end = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void DiscPreparer::Add(const ImportVolume& volume) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(&volume);
    }
    m_changed.notify_all();
}

void DiscPreparer::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_end || !m_waiting.empty(); });
        if (m_waiting.empty()) return;  // ended, nothing left
        const ImportVolume* volume = m_waiting.front();
        m_waiting.pop_front();
        lock.unlock();
        // The discs and stats are this thread's alone until it is joined.
        if (!m_failure) {
            try {
                m_discs.push_back(PrepareDisc(*volume, m_nameWidth, m_noteWidth, m_today, m_stats));
                m_added.push_back(volume);
            } catch (...) {
                m_failure = std::current_exception();
            }
        }
        lock.lock();
    }
}

void DiscPreparer::Abandon() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_end = true;
        m_waiting.clear();
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

PreparedBook DiscPreparer::Finish(const ImportBook& book) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_end = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_failure) std::rethrow_exception(m_failure);
    PreparedBook prepared;
    size_t done = 0;
    while (done < m_added.size() && done < book.volumes.size() && m_added[done] == &book.volumes[done]) ++done;
    if (done == m_added.size()) {
        prepared.discs = std::move(m_discs);
        prepared.stats = m_stats;
    } else {
        done = 0;  // not the book's volumes in order: all are prepared anew
    }
    prepared.discs.resize(book.volumes.size());
    for (size_t i = done; i < book.volumes.size(); ++i)
        prepared.discs[i] = PrepareDisc(book.volumes[i], m_nameWidth, m_noteWidth, m_today, prepared.stats);
    return prepared;
}

ImportResult ImportBookInto(ResultSet& query, const SchemaFlags& flags, const ImportBook& book,
                            const dbase::DbfDate& today, IntakeChoices& choices, bool dryRun, Progress* progress,
                            PreparedBook* prepared) {
    ImportResult result;
    const int nameWidth = ColumnWidth(query, kNAZOV_CD);
    const int noteWidth = ColumnWidth(query, kPOZNAMKA);

    // Everything is converted before the first record is written. The
    // volumes are independent of each other: a large book is prepared on two
    // threads, the second half beside the first.
    const bool preparedBefore = prepared && prepared->discs.size() == book.volumes.size();
    std::vector<PreparedDisc> discs;
    if (preparedBefore) {
        discs = std::move(prepared->discs);
        result.stats = prepared->stats;
    } else {
        discs.resize(book.volumes.size());
    }
    const auto prepare = [&](size_t from, size_t to, PrepareStats& stats) {
        for (size_t i = from; i < to; ++i) discs[i] = PrepareDisc(book.volumes[i], nameWidth, noteWidth, today, stats);
    };
    size_t entries = 0;
    for (const ImportVolume& volume : book.volumes) entries += volume.entries.size();
    if (preparedBefore) {
        // prepared while the file was read
    } else if (entries >= kEntriesForTwoThreads && discs.size() >= 2) {
        const size_t half = discs.size() / 2;
        PrepareStats secondStats;
        std::exception_ptr secondFailure;
        std::thread second([&] {
            try {
                prepare(half, discs.size(), secondStats);
            } catch (...) {
                secondFailure = std::current_exception();
            }
        });
        try {
            prepare(0, half, result.stats);
        } catch (...) {
            second.join();
            throw;
        }
        second.join();
        if (secondFailure) std::rethrow_exception(secondFailure);
        result.stats.replacedCharacters += secondStats.replacedCharacters;
        result.stats.withoutExtension += secondStats.withoutExtension;
    } else {
        prepare(0, discs.size(), result.stats);
    }

    StoredDiscs stored(query);
    // Volumes taken in this run by masked name, with the digests of their
    // file lists (a dry run stores nothing to compare with).
    std::unordered_multimap<std::string, std::pair<size_t, uint64_t>> takenByName;

    const int64_t firstNumber = NextRunningNumber(query);
    StoreWithoutAsking store(choices);

    // The records waiting for their batch, with the volume each came from
    // (its index in discs and in result.volumes).
    std::vector<dbase::DbfRecord> batch;
    std::vector<std::pair<size_t, size_t>> batchVolumes;
    size_t batchBytes = 0;
    const auto writeBatch = [&] {
        if (batch.empty()) return;
        dbase::DbfTable& table = *query.Table();
        const int numberColumn = table.FieldIndex(kPORADIE);
        const auto takeStored = [&] {
            for (size_t k = 0; k < batch.size() && batch[k].RecordNumber() != dbase::DbfRecord::kNotRead; ++k) {
                result.volumes[batchVolumes[k].second].number = batch[k].GetInteger(numberColumn).value_or(0);
                ++result.added;
            }
        };
        try {
            query.AppendRecords(batch, NumberNewRecords());
        } catch (const std::exception& e) {
            takeStored();
            // The volumes of the batch not stored are reported as such.
            size_t firstLost = 0;
            while (firstLost < batch.size() && batch[firstLost].RecordNumber() != dbase::DbfRecord::kNotRead)
                ++firstLost;
            if (firstLost == batch.size())  // every record counted, the last flush failed
                throw WordedFailure(std::string(e.what()) + "; the import stopped after " +
                                        std::to_string(result.added) + " volumes were stored, the rest were not",
                                    ShownText(e) + "; import sa zastavil po uložení " + std::to_string(result.added) +
                                        " zväzkov, ostatné sa neuložili");
            throw StoppedAt(e, batchVolumes[firstLost].first, discs, result.added);
        }
        takeStored();
        // The lending state of a borrowed volume goes onto its record once
        // the record is in the table: the rows of the batch are the last ones.
        const int firstRow = query.RecordCount() - int(batch.size());
        for (size_t k = 0; k < batch.size(); ++k) {
            const PreparedDisc& disc = discs[batchVolumes[k].first];
            if (disc.borrower.empty()) continue;
            if (!flags.HasLending) {
                result.lendingDropped = true;
                continue;
            }
            query.MoveTo(firstRow + int(k) + 1);
            LendDisc(query, disc.borrower, today);
            query.Post();
        }
        batch.clear();
        batchVolumes.clear();
        batchBytes = 0;
    };

    Progress* const shown = progress && progress->BeginProgress(int(discs.size()), true, true) ? progress : nullptr;
    const EndProgressOnExit endProgress(shown);

    for (size_t i = 0; i < discs.size(); ++i) {
        PreparedDisc& disc = discs[i];
        VolumeOutcome outcome;
        outcome.name = disc.displayName;
        outcome.entryCount = disc.entryCount;
        std::string masked = MaskSeparators(disc.name);
        while (!masked.empty() && masked.back() == ' ') masked.pop_back();

        const uint64_t digest = FileListDigest(disc.memo);
        bool duplicate = stored.Holds(masked, disc.memo, digest);
        auto [takenFrom, takenTo] = takenByName.equal_range(masked);
        for (auto it = takenFrom; it != takenTo && !duplicate; ++it)
            duplicate = it->second.second == digest && discs[it->second.first].memo == disc.memo;

        bool taken = false;
        if (duplicate) {
            outcome.skipped = "a disc of this name and file list is already in the catalogue";
            outcome.reason = SkipReason::AlreadyThere;
            ++result.skipped;
        } else if (dryRun) {
            outcome.number = firstNumber + result.added;
            ++result.added;
            taken = true;
        } else {
            std::string memo = disc.memo;  // kept for the comparison of later volumes
            ScannedDisc scanned{disc.name, disc.note, disc.entryCount, nullptr, disc.music, &memo};
            std::optional<dbase::DbfRecord> record;
            try {
                record = MakeScannedDiscRecord(*query.Table(), flags, scanned, disc.inserted, store);
            } catch (const std::exception& e) {
                // The volumes before it are stored, as if each had been
                // stored on its own.
                writeBatch();
                throw StoppedAt(e, i, discs, result.added);
            }
            if (!record) {
                outcome.skipped = "the movie flags were not given";
                outcome.reason = SkipReason::FlagsNotGiven;
                ++result.skipped;
            } else {
                batchBytes += disc.memo.size();
                batch.push_back(std::move(*record));
                batchVolumes.emplace_back(i, result.volumes.size());
                taken = true;
            }
        }
        if (taken) takenByName.emplace(masked, std::make_pair(i, digest));
        result.volumes.push_back(std::move(outcome));
        if (batchBytes >= kBatchBytes) writeBatch();

        if (shown) {
            shown->StepProgress(1, taken ? 1 : 0);
            if (shown->StopRequested() && i + 1 < discs.size()) {
                result.stopped = true;
                break;
            }
        }
    }
    writeBatch();
    return result;
}

}  // namespace mavora::import
