// The statistics count with ten types over a large catalogue against two
// searches of the same lines, measured in the same run: the program's own
// plain file-name search ("2050.avi", no variations, as the search dialog
// runs it), and ripgrep counting the lines that hold a file-name text with a
// few hundred hits (rg -F -c) in a file of all file-list lines already
// upper-cased.
//
//   bench_stats [DISCS LINES]   (default 5000 discs x 2000 lines)
//   bench_stats --count-only [DISCS LINES]
//   bench_stats --count-threaded [DISCS LINES]
//                               only the count (on one thread, or read on one
//                               and counted on two others), three times (for
//                               perf record)
//
// Both are warmed once; then they alternate three times and the best of
// each is compared. Goal: the count takes at most 2 times the program's own
// plain search. The count runs as the program runs it (reading on one
// thread and counting on others, as many as the machine's load leaves cores
// free) and all on one thread.
// Processor times (user and system, rg included) are given too: they vary
// less on a shared machine; those of the count on several threads add up
// the time of all of them.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CatalogueGenerator.h"
#include "export_stats_timing.h"
#include "catalogue/Catalogue.h"
#include "maintenance/FileTypeStatistics.h"
#include "catalogue/QuietProgress.h"
#include "search/SearchRequest.h"
#include "shared/Cp1250.h"

using namespace mavora;
using bench::Best;
using bench::ShellQuote;
using bench::Times;
using bench::Timer;

namespace {

const std::vector<std::string> kTypes = {".mp3",      ".jpg", ".avi", ".doc", ".txt", ".exe", "setup",
                                         "dovolenka", "\x9Eilina" /* žilina */, "_2000"};
constexpr const char* kSearched = "DOVOLENKA_2000";

FileTypeCountResult Count(const std::filesystem::path& dir, Times& times, int threads = -1) {
    const Timer timer;
    ResultSet query;
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    QuietProgress progress(query);
    FileTypeCountResult result = CountFileTypes(query, kTypes, progress, {}, threads);
    times = timer.Elapsed();
    if (result.walk.outcome != WalkOutcome::Done) throw std::runtime_error("the count failed: " + result.walk.failure);
    return result;
}

// Every file-list line of the catalogue, upper-cased, one file.
void WriteUpperLines(const std::filesystem::path& dir, const std::filesystem::path& file) {
    ResultSet query;
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (query.First(); !query.Eof(); query.Next()) out << Cp1250UpperText(query.GetMemoText(kSUBORY));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

Times Search(const std::filesystem::path& file, std::string& hits) {
    const Timer timer;
    FILE* pipe = ::popen(("rg -F -c " + std::string(kSearched) + " " + ShellQuote(file.string())).c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run rg");
    char line[64] = {};
    hits = std::fgets(line, sizeof line, pipe) ? line : "";
    if (::pclose(pipe) != 0) throw std::runtime_error("rg failed (scripts/setup.sh installs ripgrep)");
    return timer.Elapsed();
}

// The file-name search of the search dialog, plain (no variations, no
// Fulltext), over the whole catalogue.
Times PlainSearch(const std::filesystem::path& dir, int& found) {
    const Timer timer;
    ResultSet query;
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    SearchRequest request;
    request.TabbedNotebook1 = 2;
    request.RadioButton5 = true;
    request.Edit4 = "2050.avi";
    QuietProgress progress(query);
    SearchReport report;
    const SearchOutcome outcome =
        RunSearch(query, request, progress, [] { return ReportTime{"1.1.2026", "0:00:00"}; }, report);
    const Times times = timer.Elapsed();
    if (outcome.errorNumber != 0) throw std::runtime_error("the search failed: " + outcome.failure);
    found = outcome.found;
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const bool countOnly = argc > 1 && std::string(argv[1]) == "--count-only";
        const bool countThreaded = argc > 1 && std::string(argv[1]) == "--count-threaded";
        if (countOnly || countThreaded) {
            --argc;
            ++argv;
        }
        const bench::CatalogueSize size{argc > 2 ? std::atoi(argv[1]) : 5000, argc > 2 ? std::atoi(argv[2]) : 2000};
        std::printf("generating (or reusing) %d discs x %d lines ...\n", size.discs, size.linesPerDisc);
        std::fflush(stdout);
        const std::filesystem::path dbf = bench::CachedCatalogue(size);
        const std::filesystem::path dir = dbf.parent_path();
        if (countOnly || countThreaded) {
            for (int run = 1; run <= 3; ++run) {
                Times times;
                Count(dir, times, countOnly ? 0 : 2);
                std::printf("run %d: count %s %.3f s (processor %.3f s)\n", run,
                            countOnly ? "on one thread" : "on two counting threads", times.wall, times.processor);
            }
            return 0;
        }
        const std::filesystem::path work = std::filesystem::temp_directory_path() / ("mavora-bench-stats-" +
                                                                                     std::to_string(::getpid()));
        std::filesystem::create_directories(work);
        const std::filesystem::path upper = work / "lines.txt";
        WriteUpperLines(dir, upper);

        std::string hits;
        Times times;
        Search(upper, hits);
        const FileTypeCountResult result = Count(dir, times);
        std::printf("memo %.1f MB; %lld files, %lld MB; rg: %s holds %s",
                    double(std::filesystem::file_size(dir / "main.dbt")) / 1e6,
                    static_cast<long long>(result.figures.files), static_cast<long long>(result.figures.totalMB),
                    kSearched, hits.c_str());
        for (size_t i = 0; i < kTypes.size(); ++i)
            std::printf("  %-12s %lld\n", Cp1250ToUtf8(kTypes[i]).c_str(),
                        static_cast<long long>(result.figures.counts[i]));

        int found = 0;
        PlainSearch(dir, found);
        std::printf("plain search for 2050.avi: %d found\n", found);
        Times bestSearch{1e9, 1e9}, bestCount{1e9, 1e9}, bestPlain{1e9, 1e9}, bestSingle{1e9, 1e9};
        for (int run = 1; run <= 3; ++run) {
            const Times s = Search(upper, hits);
            const Times plain = PlainSearch(dir, found);
            Count(dir, times);
            std::printf("run %d: plain search %.3f s (processor %.3f s), count / plain search %.2f (processor %.2f)\n",
                        run, plain.wall, plain.processor, times.wall / plain.wall, times.processor / plain.processor);
            bestPlain = Best(bestPlain, plain);
            Times single;
            Count(dir, single, 0);
            std::printf("run %d: count on one thread %.3f s (processor %.3f s), / plain search %.2f (processor %.2f)\n",
                        run, single.wall, single.processor, single.wall / plain.wall,
                        single.processor / plain.processor);
            bestSingle = Best(bestSingle, single);
            std::printf("run %d: rg -F -c %.3f s (processor %.3f s), count with %zu types %.3f s (processor %.3f s), "
                        "ratio %.2f (processor %.2f)\n",
                        run, s.wall, s.processor, kTypes.size(), times.wall, times.processor, times.wall / s.wall,
                        times.processor / s.processor);
            std::fflush(stdout);
            bestSearch = Best(bestSearch, s);
            bestCount = Best(bestCount, times);
        }
        std::printf("best count / best rg -F -c = %.2f, processor time %.2f\n", bestCount.wall / bestSearch.wall,
                    bestCount.processor / bestSearch.processor);
        std::printf("best count / best plain search = %.2f, processor time %.2f (goal: at most 2)\n",
                    bestCount.wall / bestPlain.wall, bestCount.processor / bestPlain.processor);
        std::printf("best count on one thread / best plain search = %.2f, processor time %.2f\n",
                    bestSingle.wall / bestPlain.wall, bestSingle.processor / bestPlain.processor);
        std::filesystem::remove_all(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
