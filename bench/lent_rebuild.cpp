// Rebuilding the lent-media list, which runs at every start and after every
// lending, against reading main.dbf once in the same run.
//
//   bench_lent_rebuild [DISCS LINES]   (default 100000 discs x 20 lines)
//
// The page cache is warmed by one plain read first; then the plain read of
// main.dbf (1 MiB read() steps) and the rebuild alternate five times and the
// best of each is compared (goal: rebuild at most 2x the read). Each rebuild
// runs on a freshly opened result set, so every record comes from the file;
// the open itself ("select * from main.dbf") is reported on its own. The
// bytes the process read during a rebuild (rchar of /proc/self/io) show that
// no memo was read: about the size of main.dbf, nothing of main.dbt.
//
// A second reference is the engine's own reading of main.dbf once: every
// record through DbfTable::ReadRange in blocks of 256, as the result set's
// record cache reads them. The rebuild against it shows what the result set
// and the list add on top of the engine.
#include <fcntl.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "lent_catalogue.h"
#include "lending/LentList.h"
#include "catalogue/QuietProgress.h"
#include "bench_timing.h"

using namespace mavora;
using namespace mavora::bench;

namespace {

// CPU time of the process: on a machine shared with other work the wall
// clock mostly measures the waiting; this is what the code itself costs.
double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int discs = argc > 2 ? std::atoi(argv[1]) : 100000;
        const int lines = argc > 2 ? std::atoi(argv[2]) : 20;
        auto start = Clock::now();
        const std::filesystem::path dbf = bench::LendingCatalogue(discs, lines);
        const std::filesystem::path dir = dbf.parent_path();
        std::printf("catalogue %s: %d discs, main.dbf %.1f MB, main.dbt %.1f MB (%.1f s to make or find)\n",
                    dir.c_str(), discs, double(std::filesystem::file_size(dbf)) / 1e6,
                    double(std::filesystem::file_size(dir / "main.dbt")) / 1e6, Seconds(start));

        ReadWholeFile(dbf);
        double bestRead = 1e9, bestRebuild = 1e9, bestOpen = 1e9, bestEngine = 1e9;
        double cpuRead = 1e9, cpuRebuild = 1e9, cpuEngine = 1e9;
        uint64_t rebuildChars = 0;
        size_t lent = 0;
        for (int run = 1; run <= 5; ++run) {
            start = Clock::now();
            double cpu = CpuSeconds();
            const uint64_t bytes = ReadWholeFile(dbf);
            const double read = Seconds(start);
            cpuRead = std::min(cpuRead, CpuSeconds() - cpu);

            ResultSet query;
            query.SetDatabaseDir(dir);
            query.SetSql(kCatalogueSql);
            start = Clock::now();
            query.Open();
            const double open = Seconds(start);
            const SchemaFlags flags = DetectSchemaLevel(query);
            QuietProgress progress;
            LentList list;
            const uint64_t charsBefore = ReadChars();
            start = Clock::now();
            cpu = CpuSeconds();
            RebuildLentList(query, flags, progress, list);
            const double rebuild = Seconds(start);
            cpuRebuild = std::min(cpuRebuild, CpuSeconds() - cpu);
            rebuildChars = ReadChars() - charsBefore;
            lent = list.size();
            std::printf("run %d: read main.dbf %.1f ms (%.0f MB/s), open %.1f ms, rebuild %.1f ms, "
                        "rebuild/read %.2f\n",
                        run, read * 1e3, double(bytes) / read / 1e6, open * 1e3, rebuild * 1e3, rebuild / read);
            {
                auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Shared);
                start = Clock::now();
                cpu = CpuSeconds();
                const uint32_t count = table->RecordCount();
                std::vector<dbase::DbfRecord> records;
                for (uint32_t first = 0; first < count; first += 256)
                    table->ReadRange(first, std::min<uint32_t>(256, count - first), records);
                bestEngine = std::min(bestEngine, Seconds(start));
                cpuEngine = std::min(cpuEngine, CpuSeconds() - cpu);
            }
            bestRead = std::min(bestRead, read);
            bestRebuild = std::min(bestRebuild, rebuild);
            bestOpen = std::min(bestOpen, open);
        }
        std::printf("%zu lent discs found; the rebuild read %.1f MB (main.dbf is %.1f MB)\n", lent,
                    double(rebuildChars) / 1e6, double(std::filesystem::file_size(dbf)) / 1e6);
        std::printf("best rebuild / best read of main.dbf = %.2f (goal: at most 2); open / read = %.2f\n",
                    bestRebuild / bestRead, bestOpen / bestRead);
        std::printf("engine reading every record once / read = %.2f; best rebuild / engine reading = %.2f\n",
                    bestEngine / bestRead, bestRebuild / bestEngine);
        std::printf("in CPU time: rebuild / read = %.2f, engine reading / read = %.2f\n", cpuRebuild / cpuRead,
                    cpuEngine / cpuRead);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
