// Walking a large catalogue through the engine, against a plain sequential
// read of the same two files in the same run.
//
//   bench_engine_walk [DISCS LINES]   (default 5000 discs x 2000 lines)
//
// 1. A walk: open, read every record, read every memo. Reference: read()
//    of main.dbf and main.dbt from start to end in 1 MiB steps. The page
//    cache is warmed by one reference read first; then reference and walk
//    alternate three times and the best of each is compared.
// 2. The open alone and "select * from main" through the program's SQL
//    (open plus the list of live rows), for three catalogue sizes: time and
//    peak memory growth (VmHWM after minus VmRSS before, measured in a forked
//    child whose peak was reset), to show that opening reads no memo and that memory follows the
//    records, not the file-list lines.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "CatalogueGenerator.h"
#include "dbase/DbfTable.h"
#include "dbase/SqlQuery.h"
#include "bench_timing.h"

using namespace mavora;
using namespace mavora::bench;

namespace {

// Reference: the two files as plain bytes.
uint64_t PlainRead(const std::filesystem::path& dbf) {
    auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Shared);
    const auto memo = table->MemoPath();
    table.reset();
    return ReadWholeFile(dbf) + ReadWholeFile(memo);
}

// The walk every search does: each record, each memo.
uint64_t EngineWalk(const std::filesystem::path& dbf) {
    auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Shared);
    const int memoField = table->FieldIndex("SUBORY");
    const uint32_t count = table->RecordCount();
    uint64_t bytes = 0;
    std::string memo;
    std::vector<dbase::DbfRecord> records;
    for (uint32_t first = 0; first < count; first += 1024) {
        table->ReadRange(first, std::min<uint32_t>(1024, count - first), records);
        for (const dbase::DbfRecord& r : records) {
            bytes += r.Bytes().size();
            table->ReadMemo(r.GetMemoBlock(memoField), memo);
            bytes += memo.size();
        }
    }
    return bytes;
}

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

struct OpenFigures {
    double seconds = 0;
    long growthKb = 0;
};

// In a child process, so that earlier allocations do not hide the peak.
// With select, the measured step is "select * from main" (open plus the
// list of live rows) instead of the bare open.
OpenFigures MeasureOpen(const std::filesystem::path& dbf, bool select) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current RSS
        const long before = StatusKb("VmRSS:");
        const auto start = Clock::now();
        uint32_t count = 0;
        dbase::SqlResult result;
        std::unique_ptr<dbase::DbfTable> table;
        if (select) {
            result = dbase::RunSqlCommand(dbf.parent_path(), "select * from main");
            count = uint32_t(result.rows.size());
        } else {
            table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Shared);
            count = table->RecordCount();
        }
        OpenFigures f;
        f.seconds = Seconds(start);
        f.growthKb = StatusKb("VmHWM:") - before;
        if (count == 0 || ::write(fds[1], &f, sizeof f) != sizeof f) ::_exit(1);
        ::_exit(0);
    }
    ::close(fds[1]);
    OpenFigures f;
    const bool got = ::read(fds[0], &f, sizeof f) == sizeof f;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got) throw std::runtime_error("the measuring child failed");
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const bench::CatalogueSize big{argc > 2 ? std::atoi(argv[1]) : 5000, argc > 2 ? std::atoi(argv[2]) : 2000};
        std::printf("generating (or reusing) %d discs x %d lines ...\n", big.discs, big.linesPerDisc);
        std::fflush(stdout);
        const auto genStart = Clock::now();
        const std::filesystem::path dbf = bench::CachedCatalogue(big);
        auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Shared);
        const auto memoPath = table->MemoPath();
        table.reset();
        std::printf("catalogue %s: %.1f MB table, %.1f MB memo (%.0f s to make or find)\n", dbf.c_str(),
                    double(std::filesystem::file_size(dbf)) / 1e6, double(std::filesystem::file_size(memoPath)) / 1e6,
                    Seconds(genStart));

        PlainRead(dbf);  // warms the page cache
        double bestRead = 1e9, bestWalk = 1e9;
        uint64_t readBytes = 0, walkBytes = 0;
        for (int run = 1; run <= 3; ++run) {
            auto start = Clock::now();
            readBytes = PlainRead(dbf);
            const double r = Seconds(start);
            start = Clock::now();
            walkBytes = EngineWalk(dbf);
            const double w = Seconds(start);
            std::printf("warm run %d: plain read %.3f s (%.0f MB/s), engine walk %.3f s, ratio %.2f\n", run, r,
                        double(readBytes) / r / 1e6, w, w / r);
            bestRead = std::min(bestRead, r);
            bestWalk = std::min(bestWalk, w);
        }
        std::printf("walk: %llu bytes of records and memo text; plain read: %llu bytes\n",
                    static_cast<unsigned long long>(walkBytes), static_cast<unsigned long long>(readBytes));
        std::printf("best walk / best plain read = %.2f (goal: at most 1.5)\n", bestWalk / bestRead);

        for (const bench::CatalogueSize size : {big, bench::CatalogueSize{big.discs, big.linesPerDisc / 10},
                                                bench::CatalogueSize{big.discs / 10, big.linesPerDisc}}) {
            const std::filesystem::path path = bench::CachedCatalogue(size);
            for (const bool select : {false, true}) {
                OpenFigures best{1e9, 0};
                for (int run = 0; run < 3; ++run) {
                    const OpenFigures f = MeasureOpen(path, select);
                    if (f.seconds < best.seconds) best = f;
                }
                std::printf("%s of %5d discs x %4d lines (memo %7.1f MB): %.3f ms, peak memory growth %ld kB\n",
                            select ? "select" : "open  ", size.discs, size.linesPerDisc,
                            double(std::filesystem::file_size(path.parent_path() / "main.dbt")) / 1e6,
                            best.seconds * 1e3, best.growthKb);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
