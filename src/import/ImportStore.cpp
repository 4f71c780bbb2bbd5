#include "import/ImportStore.h"

#include <deque>
#include <string_view>
#include <unordered_map>

#include "catalogue/FileListLine.h"
#include "lending/Lending.h"
#include "shared/Cp1250.h"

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
    for (const ImportEntry& entry : volume.entries) pathBytes += entry.path.size();
    std::unordered_map<std::string, size_t> byPath;
    byPath.reserve(volume.entries.size() * 2 + 1);
    byPath.emplace(std::string(), 0);
    std::string key, component;
    for (const ImportEntry& entry : volume.entries) {
        const std::string path = ToCp1250(entry.path, stats);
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
            if (!key.empty()) key += '\\';
            key += component;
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
            parent = it->second;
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

}  // namespace

ImportResult ImportBookInto(ResultSet& query, const SchemaFlags& flags, const ImportBook& book,
                            const dbase::DbfDate& today, IntakeChoices& choices, bool dryRun) {
    ImportResult result;
    const int nameWidth = ColumnWidth(query, kNAZOV_CD);
    const int noteWidth = ColumnWidth(query, kPOZNAMKA);

    // Everything is converted before the first record is written.
    std::vector<PreparedDisc> discs;
    discs.reserve(book.volumes.size());
    for (const ImportVolume& volume : book.volumes)
        discs.push_back(PrepareDisc(volume, nameWidth, noteWidth, today, result.stats));

    // The discs already stored, by masked name: their file lists are read
    // only for a name that an imported volume has.
    std::unordered_multimap<std::string, int> storedByName;
    const int nameColumn = query.ColumnIndex(kNAZOV_CD);
    const int memoColumn = query.ColumnIndex(kSUBORY);
    for (int row = 0; row < query.RecordCount(); ++row) storedByName.emplace(query.GetTextAt(row, nameColumn), row);
    // Volumes taken in this run (a dry run stores nothing to compare with).
    std::unordered_multimap<std::string, size_t> takenByName;

    int64_t nextNumber = NextRunningNumber(query);
    StoreWithoutAsking store(choices);
    for (size_t i = 0; i < discs.size(); ++i) {
        PreparedDisc& disc = discs[i];
        VolumeOutcome outcome;
        outcome.name = disc.displayName;
        outcome.entryCount = disc.entryCount;
        std::string masked = MaskSeparators(disc.name);
        while (!masked.empty() && masked.back() == ' ') masked.pop_back();

        bool duplicate = false;
        auto [from, to] = storedByName.equal_range(masked);
        for (auto it = from; it != to && !duplicate; ++it)
            duplicate = SameFileList(query.GetWholeTextAt(it->second, memoColumn), disc.memo);
        auto [takenFrom, takenTo] = takenByName.equal_range(masked);
        for (auto it = takenFrom; it != takenTo && !duplicate; ++it) duplicate = discs[it->second].memo == disc.memo;
        if (duplicate) {
            outcome.skipped = "a disc of this name and file list is already in the catalogue";
            ++result.skipped;
            result.volumes.push_back(std::move(outcome));
            continue;
        }

        if (dryRun) {
            outcome.number = nextNumber++;
            takenByName.emplace(masked, i);
        } else {
            std::string memo = disc.memo;  // kept for the comparison of later volumes
            ScannedDisc scanned{disc.name, disc.note, disc.entryCount, nullptr, disc.music, &memo};
            try {
                if (!StoreScannedDisc(query, flags, scanned, disc.inserted, store)) {
                    outcome.skipped = "the movie flags were not given";
                    ++result.skipped;
                    result.volumes.push_back(std::move(outcome));
                    continue;
                }
                outcome.number = query.GetInteger(kPORADIE);
                if (!disc.borrower.empty()) {
                    if (flags.HasLending) {
                        LendDisc(query, disc.borrower, today);
                        query.Post();
                    } else {
                        result.lendingDropped = true;
                    }
                }
            } catch (const std::exception& e) {
                // A record half filled is not stored; those before it are.
                if (query.Modified()) query.Cancel();
                throw Failure(std::string(e.what()) + "; the import stopped at volume " + std::to_string(i + 1) +
                              " (" + disc.displayName + "): " + std::to_string(result.added) +
                              " volumes were stored before it, the rest were not");
            }
            takenByName.emplace(masked, i);
        }
        ++result.added;
        result.volumes.push_back(std::move(outcome));
    }
    return result;
}

}  // namespace mavora::import
