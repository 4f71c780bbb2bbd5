#include "compare/DuplicateFiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <unordered_set>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "catalogue/MemoLines.h"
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

std::string_view NameOf(std::string_view path) {
    const size_t cut = path.find_last_of("\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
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

// A line of a memo: the plain form (what the scanner writes) read in place,
// any other through ParseFileListLine with its texts kept in kept. False for
// a line without an entry or one that cannot be read (unreadable counts it).
bool ReadLine(const MemoLine& line, LineFields& fields, std::deque<std::string>& kept, int64_t& unreadable) {
    std::string_view sizeText;
    if (line.plain) {
        const int tokens = line.PlainTokenCount();
        if (tokens == 0) return false;
        if (tokens != 4 && tokens < 6) {
            ++unreadable;
            return false;
        }
        fields.path = line.PlainToken(0);
        fields.name = line.PlainName();
        sizeText = line.PlainToken(tokens == 4 ? 3 : 5);
    } else {
        FileListEntry parsed;
        const ParseResult result = ParseFileListLine(line.text, parsed);
        if (result == ParseResult::Empty) return false;
        if (result == ParseResult::Unmapped) {
            ++unreadable;
            return false;
        }
        kept.push_back(std::move(parsed.path));
        fields.path = kept.back();
        fields.name = NameOf(fields.path);
        kept.push_back(std::move(parsed.size));
        sizeText = kept.back();
    }
    if (!ParseSize(sizeText, fields.size)) {
        ++unreadable;
        return false;
    }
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

// The candidate copies of one disc's memo that the walk kept.
struct Candidate {
    uint32_t disc;
    uint32_t offset;
    uint64_t hash;  // the upper 40 bits, as in the key
    uint32_t run;   // the run of equal hashes it belongs to
};

}  // namespace

DuplicateOutcome FindDuplicates(ResultSet& query, const DuplicateRequest& request, Progress& progress) {
    DuplicateOutcome outcome;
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
    // Memos of a later look must be the ones walked: the offsets point into them.
    folders.clear();
    lines = {};
    offsets = {};

    SortKeys(keys.data(), keys.data() + keys.size(), 56);
    // The runs of one hash with two discs or more; each run is a group
    // unless two names or sizes met in one hash, which the second look splits.
    std::vector<Candidate> candidates;
    uint32_t runs = 0;
    for (size_t i = 0; i < keys.size();) {
        const uint64_t hash = keys[i].hashAndDisc & ~kDiscMask;
        size_t j = i + 1;
        while (j < keys.size() && (keys[j].hashAndDisc & ~kDiscMask) == hash) ++j;
        // Sorted by disc within the hash: two discs when first and last differ.
        if ((keys[i].hashAndDisc & kDiscMask) != (keys[j - 1].hashAndDisc & kDiscMask)) {
            for (size_t k = i; k < j; ++k)
                candidates.push_back({uint32_t(keys[k].hashAndDisc & kDiscMask), keys[k].offset, hash, runs});
            ++runs;
        }
        i = j;
    }
    keys = {};
    // By disc (a counting sort), then by place in the memo.
    {
        std::vector<size_t> discStart(outcome.discs.size() + 1, 0);
        for (const Candidate& c : candidates) ++discStart[c.disc + 1];
        for (size_t d = 1; d < discStart.size(); ++d) discStart[d] += discStart[d - 1];
        std::vector<Candidate> byDisc(candidates.size());
        std::vector<size_t> next(discStart.begin(), discStart.end() - 1);
        for (const Candidate& c : candidates) byDisc[next[c.disc]++] = c;
        candidates = std::move(byDisc);
        for (size_t d = 0; d + 1 < discStart.size(); ++d)
            std::sort(candidates.begin() + std::ptrdiff_t(discStart[d]), candidates.begin() + std::ptrdiff_t(discStart[d + 1]),
                      [](const Candidate& a, const Candidate& b) { return a.offset < b.offset; });
    }

    // The candidates' lines read again, disc by disc, their paths kept in one
    // text. A memo that another program changed since the walk no longer
    // gives the same hash at that place, and its line is left out.
    struct Copy {
        uint32_t run;
        uint32_t disc;
        size_t pathStart;
        uint32_t pathLength;
        uint32_t nameStart;  // within the path
        int64_t size;
    };
    std::vector<Copy> copies;
    copies.reserve(candidates.size());
    std::string paths;
    for (size_t i = 0; i < candidates.size();) {
        const uint32_t disc = candidates[i].disc;
        query.GotoBookmark(outcome.discs[disc].bookmark);
        query.GetMemoText(kSUBORY, memo);
        for (; i < candidates.size() && candidates[i].disc == disc; ++i) {
            LineAt(memo, candidates[i].offset, [&](const MemoLine& line) {
                LineFields fields;
                kept.clear();
                int64_t ignored = 0;
                if (!ReadLine(line, fields, kept, ignored)) return;
                const uint64_t hash = KeyHash(fields.name, fields.size, request.nameOnly, upper);
                if ((hash & ~kDiscMask) != candidates[i].hash) return;
                copies.push_back({candidates[i].run, disc, paths.size(), uint32_t(fields.path.size()),
                                  uint32_t(fields.path.size() - fields.name.size()), fields.size});
                paths.append(fields.path);
            });
        }
    }
    candidates = {};
    // By run, keeping the order of discs and lines within each (counting sort).
    std::vector<uint32_t> runStart(size_t(runs) + 1, 0);
    for (const Copy& c : copies) ++runStart[size_t(c.run) + 1];
    for (size_t r = 1; r < runStart.size(); ++r) runStart[r] += runStart[r - 1];
    std::vector<uint32_t> order(copies.size());
    {
        std::vector<uint32_t> next(runStart.begin(), runStart.end() - 1);
        for (uint32_t c = 0; c < copies.size(); ++c) order[next[copies[c].run]++] = c;
    }

    const auto pathOf = [&](const Copy& c) { return std::string_view(paths).substr(c.pathStart, c.pathLength); };
    const auto sameKey = [&](const Copy& a, const Copy& b) {
        if (!request.nameOnly && a.size != b.size) return false;
        const std::string_view x = pathOf(a).substr(a.nameStart), y = pathOf(b).substr(b.nameStart);
        if (x.size() != y.size()) return false;
        for (size_t k = 0; k < x.size(); ++k)
            if (upper[static_cast<unsigned char>(x[k])] != upper[static_cast<unsigned char>(y[k])]) return false;
        return true;
    };
    std::vector<uint32_t> group, rest;
    for (uint32_t r = 0; r < runs; ++r) {
        rest.assign(order.begin() + runStart[r], order.begin() + runStart[size_t(r) + 1]);
        // Nearly always one key per run; a hash shared by two keys splits.
        while (!rest.empty()) {
            group.clear();
            size_t kept2 = 0;
            const Copy& first = copies[rest.front()];
            for (uint32_t c : rest) {
                if (sameKey(first, copies[c]))
                    group.push_back(c);
                else
                    rest[kept2++] = c;
            }
            rest.resize(kept2);
            bool twoDiscs = false;
            uint64_t total = 0;
            int64_t largest = 0;
            for (uint32_t c : group) {
                twoDiscs = twoDiscs || copies[c].disc != copies[group.front()].disc;
                total += uint64_t(copies[c].size);
                largest = std::max(largest, copies[c].size);
            }
            if (!twoDiscs) continue;
            DuplicateGroup& g = outcome.groups.emplace_back();
            g.name = std::string(pathOf(copies[group.front()]).substr(copies[group.front()].nameStart));
            g.size = largest;
            g.wasted = total - uint64_t(largest);
            outcome.totalWasted += g.wasted;
            g.copies.reserve(group.size());
            for (uint32_t c : group) g.copies.push_back({copies[c].disc, std::string(pathOf(copies[c])), copies[c].size});
        }
    }
    std::sort(outcome.groups.begin(), outcome.groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        if (a.wasted != b.wasted) return a.wasted > b.wasted;
        if (a.name != b.name) return a.name < b.name;
        return a.size < b.size;
    });
    return outcome;
}

}  // namespace mavora
