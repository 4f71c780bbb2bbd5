// Search speed on a generated catalogue, as ratios to references measured in
// the same run (warm page cache, best of several alternating runs).
//
//   bench_search [DISCS LINES]   (default 5000 discs x 2000 lines, ~0.5 GB memo)
//
// 1. A file-name search (page "Špeciálne", "Podľa názvu súboru:") of a text
//    with a few hundred hits, against `rg -F -c` of the same text over a file
//    that holds every file-list line of the catalogue already upper-cased.
// 2. ZELEZNICA with "Variácie diakritiky" (150,056 entries) against the same
//    word without them; and KOSICE_2050, whose hits are only found through
//    the variations (the catalogue stores Košice).
// 3. A name search (page "Štandardne") over 100,000 discs: the bytes the
//    process read during the search (rchar of /proc/self/io) against the
//    sizes of main.dbf and main.dbt, and the time against a plain read of
//    main.dbf.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CatalogueGenerator.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "dbase/DbfTable.h"
#include "search/SearchRequest.h"
#include "shared/Cp1250.h"
#include "shared/Progress.h"
#include "bench_timing.h"

// The process environment, handed to posix_spawnp so rg runs with the same variables as the bench.
extern char** environ;

using namespace mavora;
using namespace mavora::bench;

namespace {

// Adds user and system time across both fields, e.g. 1 s 600000 µs user and 0 s 500000 µs system
// give 1 + 1.1 = 2.1 s.
double CpuSeconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double OwnCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return CpuSeconds(u);
}

// A Progress that accepts every call, shows nothing and never asks to stop, so a timed search
// always runs to its end.
class SilentProgress : public Progress {
public:
    bool BeginProgress(int, bool, bool) override { return true; }
    bool ShowVariationProgress(int, int, int, bool) override { return true; }
    void StepProgress(int, int) override {}
    bool StopRequested() const override { return false; }
    bool EndProgress() override { return true; }
};

// Every file-list line of the catalogue, upper-cased, one per line.
std::filesystem::path UpperCasedLines(const std::filesystem::path& dbf, bench::CatalogueSize size) {
    // The file name carries the catalogue size, e.g. 5000 x 2000 gives
    // mavora-bench-search-5000x2000-lines.txt, so each size has its own cached file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("mavora-bench-search-" + std::to_string(size.discs) + "x" +
                       std::to_string(size.linesPerDisc) + "-lines.txt");
    if (std::filesystem::exists(path)) return path;
    auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Shared);
    const int memo = table->FieldIndex(kSUBORY);
    // Written under a .part name and renamed at the end, so an interrupted run never leaves a half
    // file that the exists check above would reuse.
    const auto partial = path.string() + ".part";
    {
        // The stream lives in its own block so it is flushed and closed before the rename.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        std::string text;
        const uint32_t count = table->RecordCount();
        // Reads records in chunks of 1024; the min keeps the last chunk inside the table, e.g.
        // 5000 records end with a chunk of 904 from record 4096.
        for (uint32_t first = 0; first < count; first += 1024)
            for (const dbase::DbfRecord& r : table->ReadRange(first, std::min<uint32_t>(1024, count - first))) {
                // Deleted records are left out, so the reference file holds only live data.
                if (r.IsDeleted()) continue;
                table->ReadMemo(r.GetMemoBlock(memo), text);
                out << Cp1250UpperText(text);
            }
    }
    std::filesystem::rename(partial, path);
    return path;
}

// A catalogue of this bench's own, so that no other run's cache is touched.
std::filesystem::path OwnCatalogue(bench::CatalogueSize size) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("mavora-bench-search-" + std::to_string(size.discs) + "x" + std::to_string(size.linesPerDisc));
    // The marker file is written only after generation finishes; a directory without it is taken
    // as incomplete, wiped and generated again.
    if (!std::filesystem::exists(dir / "complete")) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        bench::GenerateCatalogue(dir, size);
        std::ofstream(dir / "complete") << "generated\n";
    }
    return dir / "main.dbf";
}

struct RgFigures {
    long count = 0;
    double seconds = 0;
    double cpu = 0;  // user + system
};

// Runs rg -F -c text file: its count (matching lines), wall and CPU time.
RgFigures Ripgrep(const std::string& text, const std::filesystem::path& file) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // --no-config keeps any user rg settings out of the measure, and -- makes a text starting with
    // a dash a pattern rather than an option.
    std::vector<std::string> args = {"rg", "-F", "-c", "--no-config", "--", text, file.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The clock starts before the spawn, so rg's wall time includes its process start-up.
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "rg", &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("rg (Debian package ripgrep) is needed for the reference");
    ::close(pipeFds[1]);
    std::string out;
    char buffer[256];
    // Reads until end of file, which comes only because the parent closed its own write end of the
    // pipe after the spawn; with it open the loop would block.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    // wait4 fills usage with the child's own CPU time, which is separate from this process's time.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds = Seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    // rg -c prints a single count such as "312\n", which stol reads as 312; empty output gives 0.
    return {out.empty() ? 0 : std::stol(out), seconds, CpuSeconds(usage)};
}

struct SearchFigures {
    double seconds = 0;
    double cpu = 0;
    int found = 0;
    int entries = 1;
    size_t reportBytes = 0;
};

// Times one search both by wall clock and by this process's CPU. The report clock is fixed, so the
// report text does not depend on the moment of the run. A nonzero error number throws instead of
// returning figures.
SearchFigures TimeSearch(ResultSet& query, const SearchRequest& request) {
    SilentProgress progress;
    SearchReport report;
    const auto clock = [] { return ReportTime{"1.1.2026", "0:00:00"}; };
    const auto start = Clock::now();
    const double cpuStart = OwnCpuSeconds();
    const SearchOutcome outcome = RunSearch(query, request, progress, clock, report);
    SearchFigures f;
    f.seconds = Seconds(start);
    f.cpu = OwnCpuSeconds() - cpuStart;
    if (outcome.errorNumber != 0) throw std::runtime_error("search failed: " + outcome.failure);
    f.found = outcome.found;
    f.reportBytes = report.Text().size();
    return f;
}

// Builds the request for parts 1 and 2: page 2 of TabbedNotebook1, RadioButton5 set, the text in
// Edit4, and CheckBox6 set from the variations flag.
SearchRequest FileSearch(const std::string& text, bool variations) {
    SearchRequest r;
    r.TabbedNotebook1 = 2;
    r.RadioButton5 = true;
    r.Edit4 = text;
    r.CheckBox6 = variations;
    return r;
}

// The fastest of runs (wall and CPU each at their best).
SearchFigures Best(ResultSet& query, const SearchRequest& request, int runs) {
    SearchFigures best = TimeSearch(query, request);
    for (int i = 1; i < runs; ++i) {
        const SearchFigures f = TimeSearch(query, request);
        best.seconds = std::min(best.seconds, f.seconds);
        best.cpu = std::min(best.cpu, f.cpu);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Line buffering makes each result line appear as soon as it is printed, even when output
        // goes to a pipe or file.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        // Both numbers must be given; with only one argument, the defaults 5000 and 2000 are used.
        const bench::CatalogueSize size{argc > 2 ? std::atoi(argv[1]) : 5000, argc > 2 ? std::atoi(argv[2]) : 2000};
        std::printf("catalogue of %d discs x %d lines (generated on first use) ...\n", size.discs, size.linesPerDisc);
        std::fflush(stdout);
        const std::filesystem::path dbf = bench::CachedCatalogue(size);
        const std::filesystem::path lines = UpperCasedLines(dbf, size);
        const auto dbt = dbf.parent_path() / "main.dbt";
        std::printf("main.dbf %.1f MB, main.dbt %.1f MB, upper-cased lines %.1f MB\n",
                    double(std::filesystem::file_size(dbf)) / 1e6, double(std::filesystem::file_size(dbt)) / 1e6,
                    double(std::filesystem::file_size(lines)) / 1e6);

        ResultSet query;
        query.SetDatabaseDir(dbf.parent_path());
        query.SetSql(kCatalogueSql);
        query.Open();
        // Each file is read once ahead so the timed runs below start from a warm page cache.
        ReadWholeFile(dbf);
        ReadWholeFile(dbt);
        ReadWholeFile(lines);

        // 1. File name with a few hundred hits.
        const std::string text = "2050.avi";
        const SearchRequest plain = FileSearch(text, false);
        // 1e9 is the starting value for the running minima.
        double bestRg = 1e9, bestSearch = 1e9, bestRgCpu = 1e9, bestSearchCpu = 1e9;
        long rgCount = 0;
        int found = 0;
        // rg and the search alternate within each run, so both meet the same cache state; the
        // per-run ratios are printed as well as the best.
        for (int run = 1; run <= 5; ++run) {
            // The text is upper-cased to match the upper-cased lines file, and -F keeps the dot a
            // literal character.
            const RgFigures rg = Ripgrep(Cp1250UpperText(text), lines);
            const SearchFigures f = TimeSearch(query, plain);
            std::printf("run %d: rg -F -c %.3f s (cpu %.3f s), search %.3f s (cpu %.3f s), ratio %.2f (cpu %.2f)\n", run,
                        rg.seconds, rg.cpu, f.seconds, f.cpu, f.seconds / rg.seconds, f.cpu / rg.cpu);
            bestRg = std::min(bestRg, rg.seconds);
            bestSearch = std::min(bestSearch, f.seconds);
            bestRgCpu = std::min(bestRgCpu, rg.cpu);
            bestSearchCpu = std::min(bestSearchCpu, f.cpu);
            // Count and found are taken from the last run; rg counts matching lines, while the
            // search counts files found.
            rgCount = rg.count;
            found = f.found;
        }
        std::printf("file name \"%s\": %d files found, rg counts %ld lines\n", text.c_str(), found, rgCount);
        std::printf("best search / best rg = %.2f wall, %.2f cpu (goal: at most 2)\n", bestSearch / bestRg,
                    bestSearchCpu / bestRgCpu);
        // A second reference: the best of three plain reads of the memo file.
        double bestMemoRead = 1e9;
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            ReadWholeFile(dbt);
            bestMemoRead = std::min(bestMemoRead, Seconds(start));
        }
        std::printf("plain read() of main.dbt %.3f s; best search / plain read = %.2f\n\n", bestMemoRead,
                    bestSearch / bestMemoRead);

        // 2. Variations.
        for (const std::string word : {"ZELEZNICA", "KOSICE_2050"}) {
            // Each word is timed with and without variations, best of 3, so the ratio shows what
            // the variations cost.
            const SearchFigures without = Best(query, FileSearch(word, false), 3);
            const SearchFigures with = Best(query, FileSearch(word, true), 3);
            std::printf("%s: plain %.3f s (%d found), with variations %.3f s (%d found, report %.1f MB), ratio %.2f "
                        "wall, %.2f cpu%s\n",
                        word.c_str(), without.seconds, without.found, with.seconds, with.found,
                        double(with.reportBytes) / 1e6, with.seconds / without.seconds, with.cpu / without.cpu,
                        word == "ZELEZNICA" ? " (goal: at most 3)" : "");
        }
        std::printf("\n");
        // The first catalogue is closed before part 3 opens another one.
        query.Close();

        // 3. Page 0 over 100,000 discs.
        const std::filesystem::path many = OwnCatalogue({100000, 20});
        const auto manyDbt = many.parent_path() / "main.dbt";
        ResultSet big;
        big.SetDatabaseDir(many.parent_path());
        big.SetSql(kCatalogueSql);
        SearchRequest byName;
        byName.TabbedNotebook1 = 0;
        byName.LabeledEdit1 = "disk 99999";
        ReadWholeFile(many);
        ReadWholeFile(manyDbt);
        double bestRead = 1e9, bestName = 1e9;
        uint64_t searchRead = 0;
        int nameFound = 0;
        // Each run first times a plain read of main.dbf as the reference. Open runs before the
        // rchar snapshot and outside TimeSearch, so the open's reads and time are left out. Close
        // ends each run, so every search starts from a fresh open.
        for (int run = 0; run < 3; ++run) {
            auto start = Clock::now();
            ReadWholeFile(many);
            bestRead = std::min(bestRead, Seconds(start));
            big.Open();
            const uint64_t before = ReadChars();
            const SearchFigures f = TimeSearch(big, byName);
            // The rchar difference counts every byte this process read during the search; the
            // value printed is the last run's.
            searchRead = ReadChars() - before;
            big.Close();
            bestName = std::min(bestName, f.seconds);
            nameFound = f.found;
        }
        std::printf("name search over 100000 discs: %.3f s (%d found); plain read of main.dbf %.3f s, ratio %.2f\n",
                    bestName, nameFound, bestRead, bestName / bestRead);
        std::printf("bytes read during the search: %.1f MB; main.dbf %.1f MB, main.dbt %.1f MB (no memo read)\n",
                    double(searchRead) / 1e6, double(std::filesystem::file_size(many)) / 1e6,
                    double(std::filesystem::file_size(manyDbt)) / 1e6);
    } catch (const std::exception& e) {
        // Any failure, such as a missing rg or a failed search, is printed and ends the program
        // with status 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
