#include "finder/FileFinder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue/Catalogue.h"
#include "dbase/DbfTable.h"
#include "catalogue/MemoLines.h"
#include "shared/Failure.h"

namespace mavora::finder {
namespace {

// The first position at or after from where needle lies in hay, or npos.
// Two bytes of each window (the needle's first and last) are compared
// sixteen windows at a time; only where both fit is the rest compared.
size_t FindFrom(std::string_view hay, std::string_view needle, size_t from) {
    const size_t n = needle.size();
    if (n == 0) return from <= hay.size() ? from : std::string_view::npos;
    if (hay.size() < n || from > hay.size() - n) return std::string_view::npos;
    if (n == 1) {
        const void* at = std::memchr(hay.data() + from, needle[0], hay.size() - from);
        return at ? size_t(static_cast<const char*>(at) - hay.data()) : std::string_view::npos;
    }
    size_t i = from;
    const char* h = hay.data();
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    for (; i + n - 1 + 16 <= hay.size(); i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + n - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask != 0) {
            const size_t at = i + size_t(__builtin_ctz(mask));
            size_t k = 1;  // the middle bytes; short needles are common
            while (k + 1 < n && h[at + k] == needle[k]) ++k;
            if (k + 1 >= n) return at;
            mask &= mask - 1;
        }
    }
#endif
    for (; i + n <= hay.size(); ++i)
        if (h[i] == needle[0] && std::memcmp(h + i + 1, needle.data() + 1, n - 1) == 0) return i;
    return std::string_view::npos;
}

// Line breaks in text.
size_t CountNewlines(const char* p, size_t size) {
    size_t count = 0, i = 0;
#if defined(__SSE2__)
    // Each match subtracts one from a byte counter (a match is -1); the
    // counters are summed before any can wrap, without a popcount (which
    // plain x86-64 code calls as a function).
    const __m128i nl = _mm_set1_epi8('\n');
    while (i + 16 <= size) {
        __m128i counters = _mm_setzero_si128();
        for (int k = 0; k < 255 && i + 16 <= size; ++k, i += 16)
            counters = _mm_sub_epi8(counters,
                                    _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), nl));
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += size_t(_mm_cvtsi128_si32(sums)) + size_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < size; ++i) count += p[i] == '\n';
    return count;
}

// The names (each ending with "\n") that hold needle, which holds no line break.
size_t CountNamesHolding(std::string_view names, std::string_view needle) {
    size_t count = 0;
    for (size_t at = 0; (at = FindFrom(names, needle, at)) != std::string_view::npos;) {
        ++count;
        at += needle.size();  // on to the next name: names are short, a plain walk finds its end
        while (at < names.size() && names[at] != '\n') ++at;
        ++at;
    }
    return count;
}

// Names read at once, at most about this many bytes.
constexpr uint64_t kRunBytes = 1024 * 1024;

class FindRun {
public:
    FindRun(const std::filesystem::path& dir, const FindQuery& query, const FindOptions& options, const RowSink& onRows)
        : m_dir(dir), m_matcher(query), m_options(options), m_onRows(onRows) {}

    FindOutcome Run() {
        m_table = dbase::DbfTable::Open(m_dir / kCatalogueTable, dbase::OpenMode::ReadOnly);
        m_memoField = m_table->FieldIndex(kSUBORY);
        m_numberField = m_table->FieldIndex(kPORADIE);
        m_nameField = m_table->FieldIndex(kNAZOV_CD);
        std::unique_ptr<FinderIndex> index = OpenIndex();
        m_count = m_table->RecordCount();
        if (m_memoField >= 0) {
            uint32_t record = 0, line = 0;
            bool mismatch = false;
            if (index) {
                m_outcome.usedIndex = true;
                if (!ScanIndex(*index, record, line)) {
                    mismatch = true;
                    m_outcome.indexNote = "the index did not match the catalogue from record " +
                                          std::to_string(record + 1) + " on; the lines were read instead";
                    if (m_postingsUnreadable) m_outcome.usedIndex = false;
                }
            }
            if (!m_done) ScanLines(record, line);
            // A damaged index is built anew for the next query; one that
            // served (even one this query has just built, whose note says
            // so) is not.
            if (index && mismatch && m_options.index == IndexUse::Build) {
                index.reset();
                try {
                    BuildFinderIndex(m_dir, m_options.buildProgress);
                    m_outcome.indexNote += "; the index was built anew";
                } catch (const Failure& e) {
                    m_outcome.indexNote += std::string("; it could not be built anew: ") + e.what();
                }
            }
        }
        Flush();
        return m_outcome;
    }

private:
    std::unique_ptr<FinderIndex> OpenIndex() {
        if (m_options.index == IndexUse::None || m_matcher.Query().inPath || m_memoField < 0) return nullptr;
        IndexState state = IndexState::Missing;
        std::string why;
        auto index = FinderIndex::Open(m_dir, *m_table, state, why);
        if (index || m_options.index != IndexUse::Build) {
            if (!index) m_outcome.indexNote = why;
            return index;
        }
        try {
            BuildFinderIndex(m_dir, m_options.buildProgress);
        } catch (const Failure& e) {
            m_outcome.indexNote = why + "; it could not be built: " + e.what();
            return nullptr;
        }
        index = FinderIndex::Open(m_dir, *m_table, state, why);
        m_outcome.indexNote = index ? "the index was built" : why;
        return index;
    }

    // Record r, read with its neighbours when first asked for: a walk asks
    // in order, and a query that finds a few lines reads only their records.
    const dbase::DbfRecord& RecordAt(uint32_t r) {
        if (r < m_windowFirst || r - m_windowFirst >= m_window.size()) {
            m_windowFirst = r / kRecordWindow * kRecordWindow;
            m_table->ReadRange(m_windowFirst, std::min<uint32_t>(kRecordWindow, m_count - m_windowFirst), m_window);
        }
        return m_window[r - m_windowFirst];
    }

    bool Stopped() {
        if (m_options.stop && m_options.stop->load(std::memory_order_relaxed)) {
            m_outcome.stopped = true;
            m_outcome.countComplete = false;
            m_done = true;
        }
        return m_done;
    }

    void Flush() {
        if (m_rows.empty()) return;
        if (m_onRows) m_onRows(m_rows);
        m_rows.clear();
    }

    // One line found: counted, and handed out while under the limit.
    void Found(uint32_t record, uint32_t line, const LineFields& fields) {
        ++m_outcome.found;
        if (m_outcome.shown >= m_options.limit) return;
        ++m_outcome.shown;
        const dbase::DbfRecord& r = RecordAt(record);
        FoundFile row;
        if (m_numberField >= 0) row.number = r.GetText(m_numberField);
        if (m_nameField >= 0) row.discName = r.GetText(m_nameField);
        row.path = fields.path;
        row.size = fields.size;
        row.date = fields.date;
        row.record = record;
        row.line = line;
        m_rows.push_back(std::move(row));
        if (m_rows.size() >= m_options.batchRows) Flush();
    }

    // Past the limit without counting: the walk is over.
    bool LimitEnds() {
        if (m_outcome.shown < m_options.limit || m_options.countAll) return false;
        m_outcome.countComplete = false;
        m_done = true;
        return true;
    }

    // Every line of the records from record on, the first skipLines lines
    // of that record already done.
    void ScanLines(uint32_t record, uint32_t skipLines) {
        std::string memo, scratch;
        for (uint32_t r = record; r < m_count && !m_done; ++r) {
            if (Stopped()) return;
            const dbase::DbfRecord& rec = RecordAt(r);
            if (rec.IsDeleted()) continue;
            if (rec.GetMemoBlock(m_memoField) == 0) continue;
            m_table->ReadMemo(rec, m_memoField, memo);
            uint32_t line = 0;
            const uint32_t skip = r == record ? skipLines : 0;
            ForEachMemoLine(memo, [&](const MemoLine& memoLine) {
                const uint32_t at = line++;
                if (at < skip) return true;
                LineFields fields;
                if (!ReadLineFields(memoLine.text, fields, scratch) || !m_matcher.Matches(fields)) return true;
                Found(r, at, fields);
                return !LimitEnds();
            });
        }
    }

    // The line of the index read from main.dbt; false when it is not
    // where the index says.
    // chunkLines holds the offsets of the lines from chunkFirst on.
    bool ReadIndexedLine(const FinderIndex& index, uint32_t record, uint32_t line, uint32_t chunkFirst,
                         const std::vector<uint32_t>& chunkLines, std::string& text) {
        const FinderIndex::Record rec = index.RecordAt(record);
        const uint32_t next = record + 1 < index.RecordCount() ? index.RecordAt(record + 1).firstLine : index.LineCount();
        const auto offset = [&](uint32_t l) {
            return l - chunkFirst < chunkLines.size() ? chunkLines[l - chunkFirst] : index.LineOffset(l);
        };
        const uint32_t start = offset(line);
        const uint32_t end = line + 1 < next ? offset(line + 1) : rec.memoLength;
        if (start > end || end > rec.memoLength) return false;
        if (rec.flags & 1) {
            if (m_memoFd < 0) m_memoFd = ::open(m_table->MemoPath().c_str(), O_RDONLY | O_CLOEXEC);
            if (m_memoFd < 0) return false;
            // The first line found in a record is read alone; from the second
            // on, the record's whole text is read once (a common text finds
            // hundreds of lines per disc).
            if (m_textRecord != record && m_lastHitRecord == record) {
                m_text.resize(rec.memoLength);
                if (::pread(m_memoFd, m_text.data(), m_text.size(), off_t(rec.textOffset)) != ssize_t(m_text.size()))
                    return false;
                m_textRecord = record;
            }
            m_lastHitRecord = record;
            if (m_textRecord == record) {
                text.assign(m_text, start, end - start);
            } else {
                text.resize(end - start);
                if (::pread(m_memoFd, text.data(), text.size(), off_t(rec.textOffset + start)) != ssize_t(text.size()))
                    return false;
            }
        } else {
            if (m_memoRecord != record) {
                m_table->ReadMemo(RecordAt(record), m_memoField, m_memo);
                m_memoRecord = record;
            }
            if (m_memo.size() != rec.memoLength) return false;
            text.assign(m_memo, start, end - start);
        }
        // A line before its memo's last ends with its line break.
        if (end < rec.memoLength && (text.empty() || (text.back() != '\n' && text.back() != '\r'))) return false;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return text.find_first_of("\r\n") == std::string::npos;
    }

    // The lines the index finds. On a chunk or record that does not match
    // the catalogue, returns false with where the lines must be read
    // instead; otherwise record is where the index's records end.
    bool ScanIndex(const FinderIndex& index, uint32_t& resumeRecord, uint32_t& resumeLine) {
        const uint32_t records = std::min<uint32_t>(index.RecordCount(), m_count);
        const std::string& required = m_matcher.RequiredFolded();
        const bool decided = m_matcher.NameDecidedByFolded();
        const bool countByName = decided && !m_matcher.HasSizeOrDateBound();
        // A plain text in the name, found in the folded name: the count of a
        // chunk without deleted records is the count of names that hold it.
        const FindQuery& query = m_matcher.Query();
        const bool countByChunk = countByName && query.mode == MatchMode::Text && !query.whole &&
                                  query.extensions.empty() && !required.empty() &&
                                  required.find('\n') == std::string::npos;
        uint32_t record = 0;
        uint32_t checkedRecord = UINT32_MAX;
        std::string text, scratch;
        const std::vector<uint32_t> postingRows = FinderPostingRowsOf(required);
        const auto fail = [&](uint32_t line) {
            resumeRecord = index.RecordCount() == 0 ? 0 : index.RecordOfLine(line);
            resumeLine = index.RecordCount() == 0 ? 0 : line - index.RecordAt(resumeRecord).firstLine;
            return false;
        };
        const uint32_t chunkCount = index.ChunkCount();
        std::vector<uint64_t> candidates;
        if (!index.CandidateChunks(postingRows, candidates)) {
            m_postingsUnreadable = true;  // nothing was taken from the index
            return fail(0);
        }
        const auto mayHold = [&](uint32_t c) { return (candidates[c / 64] >> (c % 64) & 1) != 0; };
        for (uint32_t runFirst = 0; runFirst < chunkCount;) {
            if (Stopped()) return true;
            if (!mayHold(runFirst)) {
                ++runFirst;
                continue;
            }
            // Chunks that may hold the text are read at once with those
            // between them, when no more than kGap chunks lie between (a
            // read costs more than copying a few chunks); only they are
            // checked and walked.
            constexpr uint32_t kGap = 3;
            uint32_t runEnd = runFirst + 1;
            uint64_t runBytes = index.ChunkAt(runFirst).namesLength;
            while (runEnd < chunkCount && runBytes < kRunBytes) {
                uint32_t next = runEnd;
                while (next < chunkCount && next - runEnd < kGap && !mayHold(next)) ++next;
                if (next >= chunkCount || !mayHold(next)) break;
                for (; runEnd <= next; ++runEnd) runBytes += index.ChunkAt(runEnd).namesLength;
            }
            const FinderIndex::Chunk firstOfRun = index.ChunkAt(runFirst);
            if (!index.ChunkRunNames(runFirst, runEnd - runFirst, m_names, &candidates))
                return fail(firstOfRun.firstLine);
            const uint32_t c0 = runFirst;
            runFirst = runEnd;
            for (uint32_t c = c0; c < runEnd; ++c) {
                if (Stopped()) return true;
                if (!mayHold(c)) continue;
                const FinderIndex::Chunk chunk = index.ChunkAt(c);
                const uint32_t chunkEnd = c + 1 < chunkCount ? index.ChunkAt(c + 1).firstLine : index.LineCount();
                const std::string_view names =
                    std::string_view(m_names).substr(size_t(chunk.namesOffset - firstOfRun.namesOffset), chunk.namesLength);
                if (countByChunk && m_outcome.shown >= m_options.limit && m_options.countAll && chunkEnd > chunk.firstLine) {
                    const uint32_t firstRecord = index.RecordOfLine(chunk.firstLine);
                    const uint32_t lastRecord = index.RecordOfLine(chunkEnd - 1);
                    bool live = lastRecord < records;
                    for (uint32_t r = firstRecord; live && r <= lastRecord; ++r) live = !RecordAt(r).IsDeleted();
                    if (live) {
                        m_outcome.found += CountNamesHolding(names, required);
                        continue;
                    }
                }
                bool linesRead = false;
                uint32_t line = chunk.firstLine;
                size_t cursor = 0;  // the start of name `line`
                while (cursor < names.size()) {
                    size_t at = cursor;
                    if (!required.empty()) {
                        at = FindFrom(names, required, cursor);
                        if (at == std::string_view::npos) break;
                        line += uint32_t(CountNewlines(names.data() + cursor, at - cursor));
                        // The start of the name that holds the hit.
                        const size_t back = names.rfind('\n', at);
                        at = back == std::string_view::npos ? 0 : back + 1;
                        if (at < cursor) at = cursor;
                    }
                    const size_t nl = names.find('\n', at);
                    if (nl == std::string_view::npos || line >= chunkEnd) return fail(chunk.firstLine);
                    const std::string_view folded = names.substr(at, nl - at);
                    const uint32_t thisLine = line;
                    cursor = nl + 1;
                    ++line;

                    while (record + 1 < index.RecordCount() && index.RecordAt(record + 1).firstLine <= thisLine) ++record;
                    if (record >= records) {
                        resumeRecord = records;
                        resumeLine = 0;
                        return true;
                    }
                    if (RecordAt(record).IsDeleted()) continue;
                    if (decided && (!m_matcher.MatchesFolded(folded) || !m_matcher.ExtensionMatchesFolded(folded))) continue;
                    if (LimitEnds()) return true;
                    if (m_outcome.shown >= m_options.limit && countByName) {
                        ++m_outcome.found;
                        continue;
                    }
                    if (checkedRecord != record) {
                        if (RecordAt(record).GetMemoBlock(m_memoField) != index.RecordAt(record).memoBlock)
                            return fail(index.RecordAt(record).firstLine);
                        checkedRecord = record;
                    }
                    if (!linesRead) {
                        if (!index.ChunkLines(c, m_chunkLines)) return fail(chunk.firstLine);
                        linesRead = true;
                    }
                    if (!ReadIndexedLine(index, record, thisLine, chunk.firstLine, m_chunkLines, text)) return fail(thisLine);
                    LineFields fields;
                    if (!ReadLineFields(text, fields, scratch) || !m_matcher.Matches(fields)) continue;
                    Found(record, thisLine - index.RecordAt(record).firstLine, fields);
                    if (LimitEnds()) return true;
                }
            }
        }
        resumeRecord = records;
        resumeLine = 0;
        return true;
    }

    std::filesystem::path m_dir;
    FileMatcher m_matcher;
    const FindOptions& m_options;
    const RowSink& m_onRows;
    std::unique_ptr<dbase::DbfTable> m_table;
    int m_memoField = -1, m_numberField = -1, m_nameField = -1;
    uint32_t m_count = 0;  // records in main.dbf
    static constexpr uint32_t kRecordWindow = 128;
    std::vector<dbase::DbfRecord> m_window;  // records m_windowFirst, ...
    uint32_t m_windowFirst = 0;
    std::vector<FoundFile> m_rows;
    FindOutcome m_outcome;
    bool m_done = false;
    bool m_postingsUnreadable = false;  // a posting row of the text was damaged
    int m_memoFd = -1;
    uint32_t m_memoRecord = UINT32_MAX;
    std::string m_memo;
    uint32_t m_textRecord = UINT32_MAX;     // whose text m_text holds, read from main.dbt
    uint32_t m_lastHitRecord = UINT32_MAX;  // the record of the line read before
    std::string m_text;
    std::string m_names;                 // the names of the chunk walked
    std::vector<uint32_t> m_chunkLines;  // its lines' offsets, read when a line is read

public:
    ~FindRun() {
        if (m_memoFd >= 0) ::close(m_memoFd);
    }
};

}  // namespace

FindOutcome FindFiles(const std::filesystem::path& dir, const FindQuery& query, const FindOptions& options,
                      const RowSink& onRows) {
    FindRun run(dir, query, options, onRows);
    return run.Run();
}

}  // namespace mavora::finder
