#include "maintenance/FileTypeStatistics.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>

#include "catalogue/Catalogue.h"
#include "lending/ReplaceFile.h"
#include "maintenance/FileListCounter.h"
#include "maintenance/SizeToken.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"
#include "shared/OrderedWork.h"

namespace mavora {
namespace {

constexpr const char* kSection = "Statistics";
constexpr int64_t kMegabyte = 1048576;

[[noreturn]] void FailLine(std::string_view disc, std::string_view line) {
    throw Failure("SUBORY of disc " + std::string(disc) + ": the file-list line \"" + Cp1250ToUtf8(line) +
                  "\" has fewer than four fields");
}

}  // namespace

std::string PadRight(std::string_view text, size_t n) {
    std::string out(text);
    if (out.size() < n) out.resize(n, ' ');
    return out;
}

FileTypeList::FileTypeList() : m_rows(1) {}

std::vector<std::string> FileTypeList::Types() const {
    std::vector<std::string> types;
    types.reserve(m_rows.size());
    for (const FileTypeRow& row : m_rows) types.push_back(row.type);
    return types;
}

void FileTypeList::Put(std::string type) {
    if (m_rows.size() == 1 && m_rows[0].type.empty())
        m_rows[0].type = std::move(type);
    else
        m_rows.push_back({std::move(type), {}});
}

void FileTypeList::Add(std::string type) {
    if (!type.empty()) Put(std::move(type));
}

bool FileTypeList::Edit(size_t row, std::string type) {
    if (row >= m_rows.size() || m_rows[row].type.empty() || type.empty()) return false;
    m_rows[row].type = std::move(type);
    return true;
}

void FileTypeList::RemoveLast() {
    if (m_rows.size() >= 2)
        m_rows.pop_back();
    else
        m_rows[0].type.clear();
}

void FileTypeList::ClearCounts() {
    for (FileTypeRow& row : m_rows) row.count.clear();
}

void FileTypeList::SetCounts(const std::vector<int64_t>& counts) {
    for (size_t i = 0; i < m_rows.size() && i < counts.size(); ++i)
        m_rows[i].count = counts[i] > 0 ? std::to_string(counts[i]) : std::string();
}

namespace {

// Records read for the counting threads, about a megabyte of file lists at a
// time (a hand-over per record would cost more than small memos take to
// count). Only plain bytes cross threads: the result set is not thread-safe.
struct CountJob {
    struct Record {
        std::string memo;
        std::string disc;  // PORADIE, for the message of a failed line (kept when other threads count)
        RecordTally tally;
    };
    std::vector<Record> records;  // the first used are this job's; the rest are kept for their buffers
    size_t used = 0;
    std::exception_ptr read;      // reading the record after them failed: raised in its turn
    size_t counted = 0;           // records counted (all of them unless counting failed)
    std::exception_ptr counting;  // counting record `counted` failed
    size_t ticket = 0;
};

constexpr size_t kJobBytes = 1 << 20;
constexpr size_t kJobRecords = 16;

}  // namespace

FileTypeCountResult CountFileTypes(ResultSet& query, const std::vector<std::string>& types, Progress& progress,
                                   const std::function<void(const FileTypeCounts&)>& afterRecord, int threads) {
    FileTypeCountResult result;
    FileTypeCounts& figures = result.figures;
    figures.counts.assign(types.size(), 0);

    query.DisableControls();
    try {
        if (query.IsOpen()) query.First();
    } catch (const std::exception&) {
        // A failed move leaves the walk to fail below, with the closing part.
    }
    const bool progressOpen = progress.BeginProgress(query.RecordCount(), true, false);
    // One record's tally into the figures, in record order; false when the
    // user asked to stop after it.
    const auto add = [&](const RecordTally& tally, const std::function<std::string()>& disc) {
        figures.files += tally.files;
        for (size_t i = 0; i < figures.counts.size(); ++i) figures.counts[i] += tally.counts[i];
        if (tally.failed) FailLine(disc(), tally.failedLine);
        figures.totalMB += tally.bytes / kMegabyte;
        figures.filesOfRecords = figures.files;
        ++result.walk.records;
        if (afterRecord) afterRecord(figures);
        progress.StepProgress(1, 0);
        return !progress.StopRequested();
    };
    if (!progressOpen) {
        result.walk.outcome = WalkOutcome::NoProgress;
    } else {
        try {
            // This thread reads the records while the others count them; the
            // tallies are added here, in record order. A failure to read a
            // record counts as its own, in its turn. The jobs outlive the
            // work, whose end waits for the tasks still running.
            const int counting = query.RecordCount() < 2 ? 0 : WorkerThreads(threads, 4);
            std::vector<CountJob> jobs;
            std::vector<std::unique_ptr<FileListCounter>> counters(size_t(counting) + 1);
            OrderedWork work(counting);
            // Alone (no counting thread, or none to be had) a record is
            // counted as soon as it is read, while its memo is still in the
            // processor's cache: one job of one record, so one memo buffer,
            // and the result set still stands on the record when its tally
            // is added.
            const bool alone = work.Threads() == 0;
            jobs.resize(alone ? 1 : work.Threads() * 2);
            const size_t jobRecords = alone ? 1 : kJobRecords;
            // The calling thread's counter is made before the first memo is
            // read: the memo buffer, which grows with the memos, then comes
            // after the counter's buffers on the heap and is copied less
            // often as it grows (measured).
            if (alone) counters[0] = std::make_unique<FileListCounter>(types);
            const auto countJob = [&](CountJob& job, size_t worker) {
                job.counting = nullptr;
                job.counted = 0;
                try {
                    if (!counters[worker]) counters[worker] = std::make_unique<FileListCounter>(types);
                    for (; job.counted < job.used; ++job.counted)
                        counters[worker]->Count(job.records[job.counted].memo, job.records[job.counted].tally);
                } catch (...) {
                    job.counting = std::current_exception();
                }
            };
            size_t read = 0;
            size_t added = 0;
            bool first = true;
            bool readAll = false;
            bool stopped = false;
            while (!stopped) {
                while (!readAll && read - added < jobs.size()) {
                    CountJob& job = jobs[read % jobs.size()];
                    job.used = 0;
                    job.read = nullptr;
                    for (size_t bytes = 0; job.used < jobRecords && bytes < kJobBytes;) {
                        try {
                            if (first)
                                query.First();
                            else
                                query.Next();
                            first = false;
                            if (query.Eof()) {
                                readAll = true;
                                break;
                            }
                            if (job.records.size() == job.used) job.records.emplace_back();
                            CountJob::Record& record = job.records[job.used];
                            query.GetMemoText(kSUBORY, record.memo);
                            if (!alone) record.disc = query.GetText(kPORADIE);
                            bytes += record.memo.size();
                        } catch (...) {
                            job.read = std::current_exception();
                            readAll = true;
                            break;
                        }
                        ++job.used;
                    }
                    if (job.used == 0 && !job.read) break;
                    ++read;
                    job.ticket = work.Add([&job, &countJob](size_t worker) { countJob(job, worker); });
                }
                if (added == read) break;
                CountJob& job = jobs[added % jobs.size()];
                ++added;
                work.Await(job.ticket);
                for (size_t i = 0; i < job.counted && !stopped; ++i) {
                    const CountJob::Record& record = job.records[i];
                    stopped = !add(record.tally, [&] { return alone ? query.GetText(kPORADIE) : record.disc; });
                }
                if (stopped) {
                    result.walk.outcome = WalkOutcome::Stopped;
                    break;
                }
                if (job.counting) std::rethrow_exception(job.counting);
                if (job.read) std::rethrow_exception(job.read);
            }
        } catch (const std::exception& failure) {
            result.walk.outcome = WalkOutcome::Failed;
            result.walk.failure = failure.what();
        }
    }

    query.EnableControls();
    try {
        if (query.IsOpen()) query.First();
    } catch (const std::exception& failure) {
        if (result.walk.outcome == WalkOutcome::Done || result.walk.outcome == WalkOutcome::Stopped) {
            result.walk.outcome = WalkOutcome::Failed;
            result.walk.failure = failure.what();
        }
    }
    if (progressOpen) progress.EndProgress();
    return result;
}

std::vector<std::string> StatisticsFileLines(int64_t totalMB, const std::vector<FileTypeRow>& rows,
                                             std::string_view filesText) {
    std::vector<std::string> lines;
    lines.push_back(Utf8ToCp1250("Štatistika, Mavora"));
    lines.push_back(Utf8ToCp1250("Celkovo počet MB zaznamenaných v databáze: ") + std::to_string(totalMB));
    lines.push_back(std::string(36, '-'));
    lines.emplace_back();
    lines.push_back(Utf8ToCp1250("Typ:                   Súborov:"));
    lines.push_back(std::string(31, '-'));
    for (const FileTypeRow& row : rows) lines.push_back(PadRight(row.type, 22) + " " + PadRight(row.count, 15));
    lines.emplace_back();
    lines.push_back(Utf8ToCp1250("Súborov celkom: ") + std::string(filesText));
    return lines;
}

void WriteStatisticsFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    ReplaceFileContents(path, text);
}

StatisticsSettings LoadStatisticsSettings(const IniFile& settings, std::string_view today) {
    StatisticsSettings loaded;
    loaded.lastDate = settings.ReadString(kSection, "LastDate", today);
    loaded.lastMB = settings.ReadInteger(kSection, "LastMB", 0);
    loaded.files = settings.ReadInteger(kSection, "Files", 0);
    loaded.types = settings.ReadCountedList(kSection, 1, ".exe");
    return loaded;
}

void SaveStatisticsSettings(IniFile& settings, std::string_view today, const std::vector<std::string>& types,
                            int64_t files, std::string_view mbText) {
    settings.WriteString(kSection, "LastDate", today);
    settings.WriteInteger(kSection, "Items", int(types.size()));
    settings.WriteInteger(kSection, "Files", int(std::min<int64_t>(files, INT_MAX)));
    settings.WriteInteger(kSection, "LastMB", NumberOrZero(mbText));
    // The types in one write of the whole list (Items keeps its place and
    // value): one write per entry would read and replace the file each time.
    settings.WriteCountedList(kSection, 1, types);
}

}  // namespace mavora
