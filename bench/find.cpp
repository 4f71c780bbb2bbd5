// The file finder (`mavora-cli find`) as a user runs it, against references
// run in the same way in the same run: `mavora-cli search DIR --file TEXT`
// for building the index, and `rg -F -i -c` (or `rg -i -c` with the same
// expression) over every file-list line dumped to one file for the queries.
// Wall time, best of several alternating runs, warm page cache; peak RSS of
// each process.
//
//   bench_find [DISCS LINES]   (default 5000 discs x 2000 lines)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CatalogueGenerator.h"
#include "bench_timing.h"
#include "catalogue/Catalogue.h"
#include "dbase/DbfTable.h"

extern char** environ;

using namespace mavora;
using namespace mavora::bench;

namespace {

struct Run {
    double seconds = 0;
    double cpu = 0;  // user and system time of the process
    long peakKb = 0;
    std::string out;  // the first bytes of stdout
    std::string err;
    size_t outBytes = 0;
    size_t outLines = 0;  // line breaks in all of stdout
    int code = 0;
};

// Runs argv with stdout and stderr read by this process (the rows count as
// output a user waits for), returns wall time and peak RSS.
Run Spawn(const std::vector<std::string>& args) {
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error(std::string("cannot run ") + argv[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    Run run;
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(outPipe[0], buffer, sizeof buffer)) > 0;) {
        run.outBytes += size_t(n);
        run.outLines += size_t(std::count(buffer, buffer + n, '\n'));
        if (run.out.size() < 4096) run.out.append(buffer, size_t(n));
    }
    for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;) run.err.append(buffer, size_t(n));
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = Seconds(start);
    run.peakKb = usage.ru_maxrss;
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The fastest of runs of each command, alternating between them.
std::vector<Run> Best(const std::vector<std::vector<std::string>>& commands, int runs) {
    std::vector<Run> best(commands.size());
    for (int i = 0; i < runs; ++i)
        for (size_t c = 0; c < commands.size(); ++c) {
            Run r = Spawn(commands[c]);
            const double cpu = i == 0 ? r.cpu : std::min(best[c].cpu, r.cpu);
            if (i == 0 || r.seconds < best[c].seconds) {
                const long peak = std::max(best[c].peakKb, r.peakKb);
                best[c] = r;
                best[c].peakKb = peak;
            }
            best[c].cpu = cpu;
        }
    return best;
}

std::string Cli() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) throw std::runtime_error("/proc/self/exe");
    self[n] = '\0';
    return (std::filesystem::path(self).parent_path() / "mavora-cli").string();
}

// A copy of the generated catalogue of this bench's own: the index is
// written beside it, never beside the shared cache.
std::filesystem::path OwnCopy(CatalogueSize size) { return OwnCatalogueCopy(size, "mavora-bench-find-"); }

// Every file-list line of the live records, one per line, as stored.
std::filesystem::path DumpedLines(const std::filesystem::path& dir) {
    const auto path = dir / "lines.txt";
    if (std::filesystem::exists(path)) return path;
    auto table = dbase::DbfTable::Open(dir / kCatalogueTable, dbase::OpenMode::ReadOnly);
    const int memo = table->FieldIndex(kSUBORY);
    std::ofstream out(path.string() + ".part", std::ios::binary | std::ios::trunc);
    std::string text;
    const uint32_t count = table->RecordCount();
    for (uint32_t first = 0; first < count; first += 1024)
        for (const dbase::DbfRecord& r : table->ReadRange(first, std::min<uint32_t>(1024, count - first))) {
            if (r.IsDeleted()) continue;
            table->ReadMemo(r.GetMemoBlock(memo), text);
            out << text;
        }
    out.close();
    std::filesystem::rename(path.string() + ".part", path);
    return path;
}

std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

long Count(const Run& r) {
    try {
        return std::stol(r.out.empty() ? r.err : r.out);
    } catch (...) {
        return -1;
    }
}

// Wall time decides; processor time (user and system, the least of the
// runs) is shown beside it, as the machine may be shared.
void Report(const char* what, const Run& mine, const Run& reference, const char* goal) {
    std::printf("%-44s %8.3f s vs %8.3f s  ratio %.3f (goal %s)  cpu %.3f s vs %.3f s ratio %.3f  peak RSS %ld MB\n",
                what, mine.seconds, reference.seconds, mine.seconds / reference.seconds, goal, mine.cpu, reference.cpu,
                mine.cpu / reference.cpu, mine.peakKb / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        const CatalogueSize size{argc > 2 ? std::atoi(argv[1]) : 5000, argc > 2 ? std::atoi(argv[2]) : 2000};
        std::printf("CPU: %s\ncatalogue of %d discs x %d lines ...\n", CpuModel().c_str(), size.discs,
                    size.linesPerDisc);
        const std::filesystem::path dir = OwnCopy(size);
        const std::filesystem::path lines = DumpedLines(dir);
        const std::string cli = Cli();
        const std::string d = dir.string();
        const std::string l = lines.string();
        ReadWholeFile(dir / "main.dbt");
        ReadWholeFile(lines);

        // 1. Building the index against the plain file-name search: as a
        // user runs it (every core the build may take), and held to one core
        // (taskset) as on a machine with one core or a process pinned to one.
        std::vector<Run> build(3);
        const auto keep = [&build](size_t k, int round, const Run& run) {
            const double cpu = round == 0 ? run.cpu : std::min(build[k].cpu, run.cpu);
            if (round == 0 || run.seconds < build[k].seconds) build[k] = run;
            build[k].cpu = cpu;
        };
        for (int i = 0; i < 3; ++i) {
            std::filesystem::remove(dir / "main.idx");
            keep(0, i, Spawn({cli, "find", d, "no-such-name-anywhere"}));
            keep(2, i, Spawn({cli, "search", d, "--file", "NO-SUCH-NAME-ANYWHERE"}));
            std::filesystem::remove(dir / "main.idx");
            keep(1, i, Spawn({"taskset", "-c", "0", cli, "find", d, "no-such-name-anywhere"}));
        }
        Report("index build (find, first run)", build[0], build[2], "<= 3");
        Report("index build on one core", build[1], build[2], "<= 3");
        const double idx = double(std::filesystem::file_size(dir / "main.idx"));
        const double dbt = double(std::filesystem::file_size(dir / "main.dbt"));
        std::printf("%-44s %8.1f MB vs %8.1f MB  ratio %.3f (goal <= 1.5)\n", "index size vs main.dbt", idx / 1e6,
                    dbt / 1e6, idx / dbt);
        ReadWholeFile(dir / "main.idx");

        // 2. A rare text: the first candidate with at most 1,000 lines.
        std::string rare;
        for (const std::string candidate : {"ilina_2095.", "lohy_2090.a", "_2093.jpg", "_2095.", "_209"}) {
            const long hits = Count(Spawn({"rg", "--no-config", "-F", "-i", "-c", candidate, l}));
            if (hits > 0 && hits <= 1000) {
                rare = candidate;
                break;
            }
        }
        if (rare.empty()) rare = "ilina_2095.";
        auto r = Best({{cli, "find", d, rare}, {"rg", "--no-config", "-F", "-i", "-c", rare, l}}, 5);
        std::printf("rare text \"%s\": %ld rows, rg counts %ld\n", rare.c_str(),
                    long(std::count(r[0].out.begin(), r[0].out.end(), '\n')) - 1, Count(r[1]));
        Report("rare text, all rows", r[0], r[1], "<= 0.05");
        // A rare text whose trigrams are each common (numbers every disc
        // has): the postings prune little and most names are read.
        std::string nearThousand;
        long nearHits = 0;
        for (const std::string candidate : {"_209.m", "ka_209", "_2095."}) {
            const long hits = Count(Spawn({"rg", "--no-config", "-F", "-i", "-c", candidate, l}));
            if (hits > nearHits && hits <= 1000) {
                nearThousand = candidate;
                nearHits = hits;
            }
        }
        if (!nearThousand.empty()) {
            r = Best({{cli, "find", d, nearThousand}, {"rg", "--no-config", "-F", "-i", "-c", nearThousand, l}}, 5);
            std::printf("rare text \"%s\": %ld rows, rg counts %ld\n", nearThousand.c_str(), long(r[0].outLines) - 1,
                        Count(r[1]));
            Report("rare text of common trigrams, all rows", r[0], r[1], "<= 0.05");
        }

        // 3. A common text: the first 10,000 rows and the count of all.
        r = Best({{cli, "find", d, "mp3", "--limit", "10000", "--count"}, {"rg", "--no-config", "-F", "-i", "-c", "mp3", l}},
                 3);
        std::printf("common text \"mp3\": %s", r[0].err.c_str());
        std::printf("  rg counts %ld\n", Count(r[1]));
        Report("common text, 10,000 rows + count", r[0], r[1], "<= 0.25");

        // 4. A mask and a regular expression against rg with the same pattern.
        r = Best({{cli, "find", d, "*ice_20?5.mp3", "--mask"}, {"rg", "--no-config", "-i", "-c", "ice_20.5\\.mp3", l}},
                 3);
        Report("mask *ice_20?5.mp3", r[0], r[1], "<= 1");
        r = Best({{cli, "find", d, "ko.ice_1[0-9]+\\.(mp3|avi)", "--regex"},
                  {"rg", "--no-config", "-i", "-c", "ko.ice_1[0-9]+\\.(mp3|avi)", l}},
                 3);
        Report("regex ko.ice_1[0-9]+\\.(mp3|avi)", r[0], r[1], "<= 1");
        r = Best({{cli, "find", d, "*", "--mask", "--limit", "10000", "--count"},
                  {"rg", "--no-config", "-c", "", l}},
                 3);
        Report("every line: 10,000 rows + count", r[0], r[1], "(peak memory)");

        // 5. Without the index: the lines read directly.
        r = Best({{cli, "find", d, rare, "--no-index"}, {"rg", "--no-config", "-F", "-i", "-c", rare, l}}, 3);
        Report("rare text without the index", r[0], r[1], "(reference)");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_find: %s\n", e.what());
        return 1;
    }
}
