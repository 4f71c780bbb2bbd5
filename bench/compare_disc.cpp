// diff and update of one large disc against the scan of the same tree, each
// as the whole mavora-cli process a user runs.
//
//   compare_disc [ENTRIES] [--runs N]
//
// Makes a tree of about ENTRIES entries (200000) under /tmp: folders of 99
// files, two levels deep, every fifth name with Slovak letters. Stores it
// once with `mavora-cli scan`, then per round, all with a warm cache:
//   - 1% of the files changed in size, removed or added (untimed), so that
//     the comparison matches every entry instead of taking the equal-text
//     shortcut,
//   - `mavora-cli scan` of the tree into a new catalogue (its creation not
//     timed): the reference,
//   - `mavora-cli diff` of the stored disc,
//   - `mavora-cli update` of the same, which then stores the new list.
// Prints the medians of wall time and the ratios to the scan of the same
// round (best and median). The tree and catalogues are removed afterwards.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::string Cli() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "mavora-cli").string();
}

// CPU time (user + system) of the waited-for children so far, in ms: less
// moved by other load on the machine than the wall time.
double ChildrenCpuMs() {
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double g_lastCpuMs = 0;

double RunMs(const std::string& command, int expected) {
    const double cpuBefore = ChildrenCpuMs();
    const auto start = Clock::now();
    const int status = std::system((command + " >/dev/null").c_str());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    g_lastCpuMs = ChildrenCpuMs() - cpuBefore;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
        std::fprintf(stderr, "failed (status %d): %s\n", status, command.c_str());
        std::exit(1);
    }
    return ms;
}

void Touch(const fs::path& path, int bytes) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string data(size_t(bytes), 'x');
    if (write(fd, data.data(), data.size()) < 0) std::perror("write");
    close(fd);
}

int64_t MakeTree(const fs::path& root, int64_t entries, std::vector<fs::path>& files) {
    const int perFolder = 99;
    const int64_t leaves = std::max<int64_t>(1, entries / (perFolder + 1));
    const int64_t tops = std::max<int64_t>(1, leaves / 50);
    int64_t made = 0;
    for (int64_t t = 0; t < tops; ++t) {
        const fs::path top = root / ("Disk " + std::to_string(t));
        fs::create_directory(top);
        ++made;
        for (int64_t l = 0; l < leaves / tops; ++l) {
            const fs::path leaf = top / ("Album_" + std::to_string(l));
            fs::create_directory(leaf);
            ++made;
            for (int f = 0; f < perFolder; ++f) {
                const std::string stem = f % 5 == 1 ? "Pieseň číslo " : "Track ";
                files.push_back(leaf / (stem + std::to_string(f) + (f % 3 ? ".mp3" : ".txt")));
                Touch(files.back(), f % 10 == 0 ? 8 : 0);
                ++made;
            }
        }
    }
    return made;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

int main(int argc, char** argv) {
    int64_t entries = 200000;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            entries = std::atoll(argv[i]);
    }
    char pattern[] = "/tmp/mavora-compare-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path work = pattern;
    const fs::path tree = work / "tree";
    fs::create_directory(tree);
    std::vector<fs::path> files;
    const int64_t made = MakeTree(tree, entries, files);
    const std::string cli = Cli();
    const fs::path stored = work / "stored";
    fs::create_directory(stored);
    RunMs(cli + " create " + Quote(stored), 0);
    RunMs(cli + " scan " + Quote(stored) + " " + Quote(tree) + " --name Disk", 0);
    RunMs("find " + Quote(tree), 0);  // warm the cache

    std::vector<double> scan, diff, update, diffRatio, updateRatio, diffCpuRatio, updateCpuRatio;
    size_t turn = 0;
    // 1% of the files: every hundredth grows, every other hundredth goes
    // and comes back under a new name, so each round differs from the last.
    const auto changeTree = [&](int round) {
        for (size_t i = size_t(round) % 100; i < files.size(); i += 100) {
            if ((i / 100) % 2 == 0) {
                Touch(files[i], 20 + round);
            } else {
                fs::remove(files[i]);
                files[i] = files[i].parent_path() / ("new " + std::to_string(round) + " " + files[i].filename().string());
                Touch(files[i], 1);
            }
        }
        ++turn;
    };
    for (int r = 0; r < runs; ++r) {
        changeTree(r);
        RunMs("sync", 0);  // the changes written out before any timed walk
        const fs::path fresh = work / ("scan" + std::to_string(r));
        fs::create_directory(fresh);
        RunMs(cli + " create " + Quote(fresh), 0);
        const double s = RunMs(cli + " scan " + Quote(fresh) + " " + Quote(tree) + " --name Disk", 0);
        const double sCpu = g_lastCpuMs;
        fs::remove_all(fresh);
        const double d = RunMs(cli + " diff " + Quote(stored) + " 1 " + Quote(tree), 4);
        const double dCpu = g_lastCpuMs;
        const double u = RunMs(cli + " update " + Quote(stored) + " 1 " + Quote(tree), 0);
        const double uCpu = g_lastCpuMs;
        diffCpuRatio.push_back(dCpu / sCpu);
        updateCpuRatio.push_back(uCpu / sCpu);
        scan.push_back(s);
        diff.push_back(d);
        update.push_back(u);
        diffRatio.push_back(d / s);
        updateRatio.push_back(u / s);
        std::printf("round %d: scan %.0f ms (CPU %.0f), diff %.0f ms (CPU %.0f), update %.0f ms (CPU %.0f)\n", r + 1,
                    s, sCpu, d, dCpu, u, uCpu);
    }
    std::printf("tree: %lld entries, %d rounds, whole mavora-cli processes, warm cache\n", (long long)made, runs);
    std::printf("scan   median %.0f ms\n", Median(scan));
    std::printf("diff   median %.0f ms  ratio to scan: best %.2f, median %.2f\n", Median(diff),
                *std::min_element(diffRatio.begin(), diffRatio.end()), Median(diffRatio));
    std::printf("update median %.0f ms  ratio to scan: best %.2f, median %.2f\n", Median(update),
                *std::min_element(updateRatio.begin(), updateRatio.end()), Median(updateRatio));
    std::printf("CPU time ratio to scan: diff median %.2f, update median %.2f\n", Median(diffCpuRatio),
                Median(updateCpuRatio));
    fs::remove_all(work);
    return 0;
}
