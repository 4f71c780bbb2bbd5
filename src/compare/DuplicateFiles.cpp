#include "compare/DuplicateFiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <unordered_set>

#include "catalogue/Catalogue.h"
#include "catalogue/MemoLines.h"
#include "compare/ListedEntry.h"
#include "shared/EndProgressOnExit.h"
#include "shared/Cp1250.h"
#include "shared/WordedFailure.h"

namespace mavora {
namespace {

// The key of one file: the upper 40 bits of its hash, then its disc in the
// lower 24, so that one sort of the keys puts equal names next to each other
// and their discs in order; and where its line starts in the disc's memo.
#pragma pack(push, 4)
struct FileKey {
    uint64_t hashAndDisc;
    uint32_t offset;
};
#pragma pack(pop)
static_assert(sizeof(FileKey) == 12);

constexpr int kDiscBits = 24;
constexpr uint64_t kDiscMask = (uint64_t(1) << kDiscBits) - 1;

const std::array<unsigned char, 256>& UpperTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) t[size_t(b)] = Cp1250Upper(static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}

uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

uint64_t KeyHash(std::string_view name, int64_t size, bool nameOnly, const std::array<unsigned char, 256>& upper) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : name) h = (h ^ upper[static_cast<unsigned char>(c)]) * 0x100000001b3ULL;
    if (!nameOnly) h ^= Mix(uint64_t(size) + 0x9e3779b97f4a7c15ULL);
    return Mix(h);
}

// Sizes as the lines hold them. A negative size is what a program keeping
// sizes as signed 32-bit numbers wrote for a file of 2 GiB to 4 GiB.
bool ParseSize(std::string_view text, int64_t& size) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, size);
    if (ec != std::errc() || at != end || text.empty()) return false;
    if (size < 0 && size >= INT32_MIN) size += int64_t(1) << 32;
    return size >= 0;
}

std::string_view ParentOf(std::string_view path) {
    const size_t cut = path.find_last_of('\\');
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

// One line's fields as grouping needs them.
struct LineFields {
    std::string_view path;
    std::string_view name;
    int64_t size = 0;
};

// A line of a memo as a file: false for a line without an entry or one that
// cannot be read (unreadable counts it).
bool ReadLine(const MemoLine& line, LineFields& fields, std::deque<std::string>& kept, int64_t& unreadable) {
    ListedEntry listed;
    const ListedLine read = ReadListedEntry(line, listed, kept, false);
    if (read == ListedLine::Empty) return false;
    if (read == ListedLine::Unreadable || !ParseSize(listed.size, fields.size)) {
        ++unreadable;
        return false;
    }
    fields.path = listed.path;
    fields.name = listed.name;
    return true;
}

// The one line of memo that starts at offset, as ForEachMemoLine gives it.
template <typename OnLine>
void LineAt(std::string_view memo, uint32_t offset, OnLine&& onLine) {
    if (offset >= memo.size()) return;
    std::string_view rest = memo.substr(offset);
    const size_t end = rest.find_first_of("\r\n");
    if (end != std::string_view::npos) rest = rest.substr(0, end + 1);
    ForEachMemoLine(rest, [&](const MemoLine& line) {
        onLine(line);
        return false;
    });
}

// Sorts keys by hashAndDisc: the hashes are evenly spread, so two passes
// that put each key into the bucket of its top byte, in place, leave buckets
// of a few hundred keys that a comparison sort finishes in cache. Ten million
// keys sort in a fraction of the time of one comparison sort over them all.
void SortKeys(FileKey* first, FileKey* last, int shift) {
    const size_t n = size_t(last - first);
    if (n < 512 || shift < 48) {
        std::sort(first, last, [](const FileKey& a, const FileKey& b) { return a.hashAndDisc < b.hashAndDisc; });
        return;
    }
    const auto bucketOf = [shift](const FileKey& k) { return size_t((k.hashAndDisc >> shift) & 0xFF); };
    std::array<size_t, 257> start{};
    for (const FileKey* k = first; k != last; ++k) ++start[bucketOf(*k) + 1];
    for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    std::array<size_t, 256> next;
    std::copy(start.begin(), start.end() - 1, next.begin());
    for (size_t b = 0; b < 256; ++b) {
        while (next[b] < start[b + 1]) {
            FileKey item = first[next[b]];
            for (size_t d = bucketOf(item); d != b; d = bucketOf(item)) std::swap(item, first[next[d]++]);
            first[next[b]++] = item;
        }
    }
    for (size_t b = 0; b < 256; ++b) SortKeys(first + start[b], first + start[b + 1], shift - 8);
}

constexpr uint32_t kNone = UINT32_MAX;

// The upper-case names of two files are equal.
bool SameName(std::string_view x, std::string_view y, const std::array<unsigned char, 256>& upper) {
    if (x.size() != y.size()) return false;
    for (size_t k = 0; k < x.size(); ++k)
        if (upper[static_cast<unsigned char>(x[k])] != upper[static_cast<unsigned char>(y[k])]) return false;
    return true;
}

// Reads the memo of every disc with a place (disc d's places from
// places + discPlaces[d]) for which wanted(place) holds, and calls
// onLine(disc, place, line) for each such place whose line is there.
// Returns the wanted places whose line was not (the memo became shorter, or
// the disc is gone). Place is DuplicatePlace, const for a reader that does
// not mark the places.
template <typename Place, typename Wanted, typename OnLine>
int64_t ReadPlaces(ResultSet& query, const std::vector<DuplicateDisc>& discs, Place* places,
                   const std::vector<size_t>& discPlaces, Wanted&& wanted, OnLine&& onLine) {
    std::string memo;
    int64_t missing = 0;
    for (size_t d = 0; d + 1 < discPlaces.size(); ++d) {
        Place* const begin = places + discPlaces[d];
        Place* const end = places + discPlaces[d + 1];
        const int64_t count = std::count_if(begin, end, wanted);
        if (count == 0) continue;
        if (!query.GotoBookmark(discs[d].bookmark)) {
            missing += count;
            continue;
        }
        query.GetMemoText(kSUBORY, memo);
        if (uint64_t(count) * 1024 < memo.size()) {
            // A few lines of a long list: each read where it starts.
            for (Place* place = begin; place != end; ++place) {
                if (!wanted(*place)) continue;
                bool found = false;
                LineAt(memo, place->offset, [&](const MemoLine& line) {
                    found = true;
                    onLine(uint32_t(d), *place, line);
                });
                if (!found) ++missing;
            }
            continue;
        }
        // Many of its lines (by name alone nearly all): one walk over the
        // list beside the places, which are in the order of their offsets.
        Place* place = begin;
        const auto skipUnwanted = [&] {
            while (place != end && !wanted(*place)) ++place;
        };
        skipUnwanted();
        ForEachMemoLine(memo, [&](const MemoLine& line) {
            const size_t offset = size_t(line.text.data() - memo.data());
            for (; place != end && place->offset < offset; ++place, skipUnwanted()) ++missing;
            if (place == end) return false;
            if (place->offset == offset) {
                onLine(uint32_t(d), *place, line);
                ++place;
                skipUnwanted();
            }
            return place != end;
        });
        for (; place != end; ++place, skipUnwanted()) ++missing;
    }
    return missing;
}

}  // namespace

namespace {

void ReadCopiesIntoGroups(ResultSet& query, DuplicateOutcome& outcome);

// The search, and with withCopies the copies read into the groups, all
// inside the progress bracket (the bound controls stay suspended while the
// rows are visited).
DuplicateOutcome Search(ResultSet& query, const DuplicateRequest& request, Progress& progress, bool withCopies) {
    DuplicateOutcome outcome;
    outcome.request = request;
    if (!progress.BeginProgress(query.RecordCount(), true, true))
        throw WordedFailure("the progress display could not be opened; nothing was searched",
                            "priebeh sa nepodarilo zobraziť; nič sa nehľadalo");
    EndProgressOnExit end(progress);
    const auto& upper = UpperTable();

    // The walk: one key per file.
    std::vector<FileKey> keys;
    std::string memo;
    std::vector<LineFields> lines;
    std::vector<uint32_t> offsets;
    std::deque<std::string> kept;
    std::unordered_set<std::string_view> folders;
    // Room for the keys from the entry counts the records give (each
    // trusted up to a million lines), so the vector is not doubled past
    // what the files need.
    {
        const int countColumn = query.ColumnIndex(kSUBOROV_CD);
        int64_t expected = 0;
        for (int row = 0; row < query.RecordCount(); ++row) {
            int64_t count = 0;
            const std::string text = query.GetTextAt(row, countColumn);
            std::from_chars(text.data(), text.data() + text.size(), count);
            expected += std::clamp<int64_t>(count, 0, 1000000);
        }
        keys.reserve(size_t(std::min<int64_t>(expected, int64_t(1) << 26)));
    }
    if (query.RecordCount() > 0) {
        for (query.First(); !query.Eof(); query.Next()) {
            const uint32_t disc = uint32_t(outcome.discs.size());
            if (disc > kDiscMask)
                throw WordedFailure("the catalogue holds more discs than duplicates can be sought among",
                                    "katalóg má viac diskov, než medzi koľkými sa dajú hľadať duplicity");
            outcome.discs.push_back({query.GetInteger(kPORADIE), query.GetText(kNAZOV_CD), query.GetBookmark()});
            query.GetMemoText(kSUBORY, memo);
            lines.clear();
            offsets.clear();
            kept.clear();
            bool folderQuestion = false;
            ForEachMemoLine(memo, [&](const MemoLine& line) {
                LineFields fields;
                if (!ReadLine(line, fields, kept, outcome.unreadableLines)) return true;
                if (fields.size == 0 && fields.name.find('.') != std::string_view::npos) folderQuestion = true;
                lines.push_back(fields);
                offsets.push_back(uint32_t(line.text.data() - memo.data()));
                return true;
            });
            // Folders only matter where an entry of size 0 with a dot in its
            // name may be one: the folders of the disc are the parents of its
            // entries (a breadth-first list keeps siblings together).
            folders.clear();
            if (folderQuestion && request.minSize <= 0) {
                std::string_view previous;
                bool first = true;
                for (const LineFields& fields : lines) {
                    const std::string_view parent = ParentOf(fields.path);
                    if (first || parent != previous) folders.insert(parent);
                    previous = parent;
                    first = false;
                }
            }
            for (size_t i = 0; i < lines.size(); ++i) {
                const LineFields& fields = lines[i];
                if (fields.size < request.minSize) continue;
                if (fields.size == 0 &&
                    (fields.name.find('.') == std::string_view::npos || folders.count(fields.path) > 0))
                    continue;
                const uint64_t hash = KeyHash(fields.name, fields.size, request.nameOnly, upper);
                keys.push_back({(hash & ~kDiscMask) | disc, offsets[i]});
            }
            progress.StepProgress(1, 0);
            if (progress.StopRequested()) {
                outcome.stopped = true;
                break;
            }
        }
    }
    outcome.filesKept = int64_t(keys.size());
    outcome.keyBytes = keys.capacity() * sizeof(FileKey);
    folders.clear();
    lines = {};
    offsets = {};
    memo = {};

    SortKeys(keys.data(), keys.data() + keys.size(), 56);
    // The runs of one hash with two discs or more; each run is a group
    // unless two names or sizes met in one hash, which the second look
    // splits. Their keys go to the places of their discs (a counting sort),
    // each place holding its run until the second look gives it its group.
    const auto forEachRun = [&keys](auto&& onRun) {
        for (size_t i = 0; i < keys.size();) {
            const uint64_t hash = keys[i].hashAndDisc & ~kDiscMask;
            size_t j = i + 1;
            while (j < keys.size() && (keys[j].hashAndDisc & ~kDiscMask) == hash) ++j;
            // Sorted by disc within the hash: two discs when first and last differ.
            if ((keys[i].hashAndDisc & kDiscMask) != (keys[j - 1].hashAndDisc & kDiscMask)) onRun(i, j, hash);
            i = j;
        }
    };
    std::vector<size_t>& discPlaces = outcome.discPlaces;
    discPlaces.assign(outcome.discs.size() + 1, 0);
    forEachRun([&](size_t i, size_t j, uint64_t) {
        for (size_t k = i; k < j; ++k) ++discPlaces[size_t(keys[k].hashAndDisc & kDiscMask) + 1];
    });
    for (size_t d = 1; d < discPlaces.size(); ++d) discPlaces[d] += discPlaces[d - 1];
    std::vector<DuplicatePlace>& places = outcome.places;
    places.resize(discPlaces.back());
    // Each run's hash and first key side by side: the second look visits
    // runs in the order of the discs' lines, that is at random, and one
    // cache line then serves both.
    struct Run {
        uint64_t hash;
        uint32_t firstKey;
    };
    std::vector<Run> runs;
    {
        std::vector<size_t> next(discPlaces.begin(), discPlaces.end() - 1);
        forEachRun([&](size_t i, size_t j, uint64_t hash) {
            for (size_t k = i; k < j; ++k)
                places[next[size_t(keys[k].hashAndDisc & kDiscMask)]++] = {keys[k].offset, uint32_t(runs.size())};
            runs.push_back({hash, kNone});
        });
    }
    keys = {};
    for (size_t d = 0; d + 1 < discPlaces.size(); ++d)
        std::sort(places.begin() + std::ptrdiff_t(discPlaces[d]), places.begin() + std::ptrdiff_t(discPlaces[d + 1]),
                  [](const DuplicatePlace& a, const DuplicatePlace& b) { return a.offset < b.offset; });

    // The second look: the lines of the places read again, disc by disc. Each
    // run's distinct names (and sizes) become its keys, the name kept once.
    // A memo that another program changed since the walk no longer gives the
    // same hash at that place, and its line is left out.
    struct GroupKey {
        size_t nameStart;
        uint32_t nameLength;
        uint32_t nextInRun;
        int64_t size;
        int64_t largest;
        uint64_t total;
        uint64_t lineBytes;
        uint32_t copies;
        uint32_t firstDisc;
        bool twoDiscs;
    };
    std::vector<GroupKey> groupKeys;
    std::string names;
    const DuplicatePlace* const placesEnd = places.data() + places.size();
    ReadPlaces(
        query, outcome.discs, places.data(), discPlaces, [](const DuplicatePlace&) { return true; },
        [&](uint32_t disc, DuplicatePlace& place, const MemoLine& line) {
            // What the places a little ahead will look at, asked of memory
            // now: their runs, and of nearer ones the first key and its name.
            if (&place + 16 < placesEnd) __builtin_prefetch(&runs[(&place)[16].group]);
            if (&place + 8 < placesEnd) {
                const uint32_t k = runs[(&place)[8].group].firstKey;
                if (k != kNone) {
                    __builtin_prefetch(&groupKeys[k]);
                    __builtin_prefetch(names.data() + groupKeys[k].nameStart);
                }
            }
            const uint32_t run = place.group;
            place.group = kNone;
            LineFields fields;
            kept.clear();
            int64_t ignored = 0;
            if (!ReadLine(line, fields, kept, ignored)) return;
            if ((KeyHash(fields.name, fields.size, request.nameOnly, upper) & ~kDiscMask) != runs[run].hash) return;
            uint32_t* link = &runs[run].firstKey;
            while (*link != kNone) {
                const GroupKey& k = groupKeys[*link];
                if ((request.nameOnly || k.size == fields.size) &&
                    SameName(std::string_view(names).substr(k.nameStart, k.nameLength), fields.name, upper))
                    break;
                link = &groupKeys[*link].nextInRun;
            }
            if (*link == kNone) {
                *link = uint32_t(groupKeys.size());
                groupKeys.push_back({names.size(), uint32_t(fields.name.size()), kNone, fields.size, 0, 0, 0, 0, disc,
                                     false});
                names.append(fields.name);
            }
            GroupKey& k = groupKeys[*link];
            k.copies += 1;
            k.total += uint64_t(fields.size);
            k.largest = std::max(k.largest, fields.size);
            k.lineBytes += line.text.size();
            k.twoDiscs = k.twoDiscs || disc != k.firstDisc;
            place.group = *link;
        });
    runs = {};

    // The groups by wasted bytes, largest first; then by name and size.
    std::vector<uint32_t> order;
    for (uint32_t k = 0; k < groupKeys.size(); ++k)
        if (groupKeys[k].twoDiscs) order.push_back(k);
    const auto nameOf = [&](const GroupKey& k) { return std::string_view(names).substr(k.nameStart, k.nameLength); };
    const auto wastedOf = [](const GroupKey& k) { return k.total - uint64_t(k.largest); };
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        const GroupKey &a = groupKeys[x], &b = groupKeys[y];
        if (wastedOf(a) != wastedOf(b)) return wastedOf(a) > wastedOf(b);
        if (nameOf(a) != nameOf(b)) return nameOf(a) < nameOf(b);
        return a.largest < b.largest;
    });
    std::vector<uint32_t> groupOfKey(groupKeys.size(), kNone);
    outcome.groups.reserve(order.size());
    for (uint32_t k : order) {
        const GroupKey& key = groupKeys[k];
        groupOfKey[k] = uint32_t(outcome.groups.size());
        DuplicateGroup& g = outcome.groups.emplace_back();
        g.name = std::string(nameOf(key));
        g.size = key.largest;
        g.wasted = wastedOf(key);
        g.copyCount = key.copies;
        g.lineBytes = key.lineBytes;
        outcome.totalWasted += g.wasted;
    }
    // Only the places of groups stay.
    size_t kept2 = 0;
    for (size_t d = 0; d + 1 < discPlaces.size(); ++d) {
        const size_t from = discPlaces[d], to = discPlaces[d + 1];
        discPlaces[d] = kept2;
        for (size_t i = from; i < to; ++i) {
            const uint32_t k = places[i].group;
            if (k == kNone || groupOfKey[k] == kNone) continue;
            places[kept2++] = {places[i].offset, groupOfKey[k]};
        }
    }
    discPlaces.back() = kept2;
    places.resize(kept2);
    places.shrink_to_fit();
    if (withCopies) ReadCopiesIntoGroups(query, outcome);
    return outcome;
}

void ReadCopiesIntoGroups(ResultSet& query, DuplicateOutcome& outcome) {
    for (DuplicateGroup& group : outcome.groups) group.copies.reserve(size_t(group.copyCount));
    ReadDuplicateCopies(query, outcome, 0, outcome.groups.size(), [&outcome](size_t group, const DuplicateCopyView& copy) {
        outcome.groups[group].copies.push_back({copy.disc, std::string(copy.path), copy.size});
    });
}

}  // namespace

DuplicateOutcome FindDuplicateGroups(ResultSet& query, const DuplicateRequest& request, Progress& progress) {
    return Search(query, request, progress, false);
}

int64_t ReadDuplicateCopies(ResultSet& query, const DuplicateOutcome& outcome, size_t first, size_t last,
                            const DuplicateCopySink& onCopy) {
    const auto& upper = UpperTable();
    std::deque<std::string> kept;
    int64_t changed = 0;
    // The record the result set stood on before, again afterwards.
    struct Back {
        ResultSet& query;
        ResultSet::Bookmark bookmark;
        ~Back() {
            try {
                if (bookmark != ResultSet::kNoBookmark) query.GotoBookmark(bookmark);
            } catch (...) {
                // Only the place is lost; the copies were read.
            }
        }
    } back{query, query.GetBookmark()};
    const auto wanted = [first, last](const DuplicatePlace& p) { return p.group >= first && p.group < last; };
    const DuplicatePlace* const placesEnd = outcome.places.data() + outcome.places.size();
    const int64_t missing = ReadPlaces(
        query, outcome.discs, outcome.places.data(), outcome.discPlaces, wanted,
        [&](uint32_t disc, const DuplicatePlace& place, const MemoLine& line) {
            // The groups of the places a little ahead, asked of memory now
            // (they are visited at random), and of nearer ones the name.
            if (&place + 16 < placesEnd) __builtin_prefetch(&outcome.groups[(&place)[16].group]);
            if (&place + 8 < placesEnd) __builtin_prefetch(outcome.groups[(&place)[8].group].name.data());
            const DuplicateGroup& group = outcome.groups[place.group];
            LineFields fields;
            kept.clear();
            int64_t ignored = 0;
            if (!ReadLine(line, fields, kept, ignored) || !SameName(fields.name, group.name, upper) ||
                (!outcome.request.nameOnly && fields.size != group.size)) {
                ++changed;
                return;
            }
            onCopy(place.group, {disc, fields.path, fields.size});
        });
    return missing + changed;
}

DuplicateOutcome FindDuplicates(ResultSet& query, const DuplicateRequest& request, Progress& progress) {
    return Search(query, request, progress, true);
}

}  // namespace mavora
