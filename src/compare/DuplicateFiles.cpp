#include "compare/DuplicateFiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "maintenance/MemoLineScan.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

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

class EndProgressOnExit {
public:
    explicit EndProgressOnExit(Progress& progress) : m_progress(progress) {}
    ~EndProgressOnExit() { m_progress.EndProgress(); }
    EndProgressOnExit(const EndProgressOnExit&) = delete;
    EndProgressOnExit& operator=(const EndProgressOnExit&) = delete;

private:
    Progress& m_progress;
};

// The candidate copies of one disc's memo that the walk kept.
struct Candidate {
    uint32_t disc;
    uint32_t offset;
    uint64_t hash;  // the upper 40 bits, as in the key
};

}  // namespace

DuplicateOutcome FindDuplicates(ResultSet& query, const DuplicateRequest& request, Progress& progress) {
    DuplicateOutcome outcome;
    if (!progress.BeginProgress(query.RecordCount(), true, true))
        throw Failure("the progress display could not be opened; nothing was searched");
    EndProgressOnExit end(progress);
    const auto& upper = UpperTable();

    // The walk: one key per file.
    std::vector<FileKey> keys;
    std::string memo;
    std::vector<LineFields> lines;
    std::vector<uint32_t> offsets;
    std::deque<std::string> kept;
    std::unordered_set<std::string_view> folders;
    if (query.RecordCount() > 0) {
        for (query.First(); !query.Eof(); query.Next()) {
            const uint32_t disc = uint32_t(outcome.discs.size());
            if (disc > kDiscMask) throw Failure("the catalogue holds more discs than duplicates can be sought among");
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

    std::sort(keys.begin(), keys.end(),
              [](const FileKey& a, const FileKey& b) { return a.hashAndDisc < b.hashAndDisc; });
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < keys.size();) {
        const uint64_t hash = keys[i].hashAndDisc & ~kDiscMask;
        size_t j = i + 1;
        while (j < keys.size() && (keys[j].hashAndDisc & ~kDiscMask) == hash) ++j;
        // Sorted by disc within the hash: two discs when first and last differ.
        if ((keys[i].hashAndDisc & kDiscMask) != (keys[j - 1].hashAndDisc & kDiscMask))
            for (size_t k = i; k < j; ++k)
                candidates.push_back({uint32_t(keys[k].hashAndDisc & kDiscMask), keys[k].offset, hash});
        i = j;
    }
    keys = {};
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.disc != b.disc ? a.disc < b.disc : a.offset < b.offset;
    });

    // The candidates' lines read again, grouped by their exact key. A memo
    // that another program changed since the walk no longer gives the same
    // hash at that place, and its line is left out.
    std::unordered_map<std::string, uint32_t> groupOf;
    std::vector<DuplicateGroup> groups;
    std::string exactKey;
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
                exactKey.assign(fields.name);
                for (char& c : exactKey) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
                if (!request.nameOnly) exactKey.append(1, '\0').append(std::to_string(fields.size));
                const auto [it, added] = groupOf.try_emplace(exactKey, uint32_t(groups.size()));
                if (added) {
                    groups.emplace_back();
                    groups.back().name = std::string(fields.name);
                }
                groups[it->second].copies.push_back({disc, std::string(fields.path), fields.size});
            });
        }
    }

    for (DuplicateGroup& group : groups) {
        const auto& copies = group.copies;
        bool twoDiscs = false;
        for (const DuplicateCopy& copy : copies) twoDiscs = twoDiscs || copy.disc != copies.front().disc;
        if (!twoDiscs) continue;
        uint64_t total = 0;
        int64_t largest = 0;
        for (const DuplicateCopy& copy : copies) {
            total += uint64_t(copy.size);
            largest = std::max(largest, copy.size);
        }
        group.size = largest;
        group.wasted = total - uint64_t(largest);
        outcome.totalWasted += group.wasted;
        outcome.groups.push_back(std::move(group));
    }
    std::sort(outcome.groups.begin(), outcome.groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        if (a.wasted != b.wasted) return a.wasted > b.wasted;
        if (a.name != b.name) return a.name < b.name;
        return a.size < b.size;
    });
    return outcome;
}

}  // namespace mavora
