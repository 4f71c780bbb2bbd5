// Scanning speed of the new-disc walk against find(1) on the same tree.
//
//   scan_tree [ENTRIES] [FOLDER] [--slovak] [--runs N]
//
// Makes a tree of about ENTRIES entries (200000) in FOLDER (a new folder
// under /tmp), warms the cache with one pass of each, then times several
// runs of
//   - the scanner with a new collector building the file-list lines (what
//     mavora-cli scan does), and with one collector kept from scan to scan
//     (the new-disc dialog keeps its own for the program's life),
//   - the scanner with events that do nothing,
//   - find DIR -printf '%p,%s,%T@\n' > /dev/null,
//   - the whole `mavora-cli scan` process (the mavora-cli beside this
//     program) storing the disc into a new catalogue, the catalogue's
//     creation not timed,
// and prints, for wall time and for CPU time (user + system, of this process
// for the runs inside it, of the children for find and mavora-cli), the
// medians and the ratios to the find run of the same round, best and median.
// A ratio below 1 is faster than find. A tree made here is removed afterwards; a FOLDER that already holds
// entries is scanned as it is and kept.
//
// --slovak makes the shape of a music disc with Slovak names instead: 20
// folders "sub N", each with 10 folders "Zložka_N" of 990 files
// "súbor_NNN.mp3" (198,220 entries; ENTRIES scales the file count).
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

#include "intake/DiscIntake.h"
#include "intake/Scanner.h"

namespace {

using Clock = std::chrono::steady_clock;
int g_runs = 7;

class NullEvents : public mavora::ScanEvents {
public:
    int64_t entries = 0;
    void OnFileFound(const mavora::TFileInformations&) override { ++entries; }
    void OnStatistics(const mavora::TStatistics&) override {}
};

// Folders of 99 files each (names with blanks and dots like real discs), two
// levels deep, until about `entries` entries exist. Every fifth name carries
// Slovak letters, precomposed or decomposed (as macOS writes them), and one
// in a hundred a TAB, so the conversion of names to Windows-1250 is measured
// on every path it can take.
const char* NameStem(int f) {
    if (f % 100 == 7) return "Track\t";
    switch (f % 10) {
    case 1: return "Pie\xC5\xA1" "e\xC5\x88 \xC4\x8D\xC3\xADslo ";           // "Pieseň číslo ", composed
    case 6: return "Pies\xCC\x8C" "en\xCC\x8C c\xCC\x8Ci\xCC\x81slo ";  // the same letters decomposed
    default: return "Track ";
    }
}

int64_t MakeTree(const std::filesystem::path& root, int64_t entries) {
    const int filesPerFolder = 99;
    const int64_t leaves = std::max<int64_t>(1, entries / (filesPerFolder + 1));
    const int64_t tops = std::max<int64_t>(1, leaves / 50);
    int64_t made = 0;
    for (int64_t t = 0; t < tops; ++t) {
        const auto top = root / ("Disk " + std::to_string(t));
        std::filesystem::create_directory(top);
        ++made;
        for (int64_t l = 0; l < leaves / tops; ++l) {
            const auto leaf = top / ("Album_" + std::to_string(l));
            std::filesystem::create_directory(leaf);
            ++made;
            for (int f = 0; f < filesPerFolder; ++f) {
                const auto file = leaf / (NameStem(f) + std::to_string(f) + (f % 3 ? ".mp3" : ".txt"));
                const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    if (f % 10 == 0 && write(fd, "abcdefgh", 8) < 0) std::perror("write");
                    close(fd);
                }
                ++made;
            }
        }
    }
    return made;
}

int64_t MakeSlovakTree(const std::filesystem::path& root, int64_t entries) {
    const int tops = 20, folders = 10;
    const int64_t files = std::max<int64_t>(1, (entries - tops - tops * folders) / (tops * folders));
    int64_t made = 0;
    char name[64];
    for (int t = 0; t < tops; ++t) {
        const auto top = root / ("sub " + std::to_string(t));
        std::filesystem::create_directory(top);
        ++made;
        for (int z = 0; z < folders; ++z) {
            const auto folder = top / ("Zlo\xC5\xBEka_" + std::to_string(z));
            std::filesystem::create_directory(folder);
            ++made;
            for (int64_t f = 0; f < files; ++f) {
                std::snprintf(name, sizeof name, "s\xC3\xBA" "bor_%03lld.mp3", static_cast<long long>(f));
                const int fd = open((folder / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0) close(fd);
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

// CPU time in ms (user + system) of this process and of its waited-for
// children.
double CpuMs(int who) {
    struct rusage usage {};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
};

template <typename F>
Sample Time(F&& f) {
    const double cpuSelf = CpuMs(RUSAGE_SELF), cpuChildren = CpuMs(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    f();
    Sample s;
    s.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    s.cpuMs = CpuMs(RUSAGE_SELF) - cpuSelf + CpuMs(RUSAGE_CHILDREN) - cpuChildren;
    return s;
}

// One measured thing over the rounds, each round with its own find run.
struct Series {
    std::vector<Sample> samples;
    void Print(const char* label, const std::vector<Sample>& find) const {
        std::vector<double> wall, cpu, wallRatio, cpuRatio;
        for (size_t i = 0; i < samples.size(); ++i) {
            wall.push_back(samples[i].wallMs);
            cpu.push_back(samples[i].cpuMs);
            wallRatio.push_back(samples[i].wallMs / find[i].wallMs);
            cpuRatio.push_back(samples[i].cpuMs / find[i].cpuMs);
        }
        std::printf("%-24s wall %7.1f ms  ratio best %.2f median %.2f | cpu %7.1f ms  ratio best %.2f median %.2f\n",
                    label, Median(wall), *std::min_element(wallRatio.begin(), wallRatio.end()), Median(wallRatio),
                    Median(cpu), *std::min_element(cpuRatio.begin(), cpuRatio.end()), Median(cpuRatio));
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool slovak = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--slovak")
            slovak = true;
        else if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            g_runs = std::max(1, std::atoi(argv[++i]));
        else
            args.push_back(argv[i]);
    }
    const int64_t wanted = !args.empty() ? std::atoll(args[0].c_str()) : slovak ? 198220 : 200000;
    std::filesystem::path root;
    bool ownRoot = false;
    if (args.size() > 1) {
        root = args[1];
        std::filesystem::create_directories(root);
    } else {
        std::string pattern = "/tmp/mavora-scan-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        root = pattern;
        ownRoot = true;
    }
    int64_t made = 0;
    if (ownRoot || std::filesystem::is_empty(root)) {
        std::printf("making a tree of about %lld entries in %s ...\n", static_cast<long long>(wanted), root.c_str());
        made = slovak ? MakeSlovakTree(root, wanted) : MakeTree(root, wanted);
    }

    const std::string find = "find '" + root.string() + "' -printf '%p,%s,%T@\\n' > /dev/null";
    auto runFind = [&] {
        if (std::system(find.c_str()) != 0) std::fprintf(stderr, "find failed\n");
    };
    int64_t lines = 0;
    auto runCollector = [&] {
        mavora::Scanner scanner;
        scanner.SetRootPath(root.string());
        mavora::ScanCollector collector;
        collector.BeginScan();
        scanner.Execute(collector);
        lines = collector.LineCount();
    };
    mavora::ScanCollector kept;
    auto runKept = [&] {
        mavora::Scanner scanner;
        scanner.SetRootPath(root.string());
        kept.BeginScan();
        scanner.Execute(kept);
    };
    // The whole command as a user runs it, into a catalogue made anew
    // before each run.
    const std::filesystem::path cli = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "mavora-cli";
    const std::filesystem::path catalogue = root.string() + "-catalogue";
    const std::string scanCommand =
        "'" + cli.string() + "' scan '" + catalogue.string() + "' '" + root.string() + "' --name BENCH > /dev/null";
    const bool haveCli = std::filesystem::exists(cli);
    auto prepareCatalogue = [&] {
        std::filesystem::remove_all(catalogue);
        std::filesystem::create_directories(catalogue);
        const std::string create = "'" + cli.string() + "' create '" + catalogue.string() + "'";
        if (std::system(create.c_str()) != 0) std::fprintf(stderr, "mavora-cli create failed\n");
    };
    auto runProcess = [&] {
        const int status = std::system(scanCommand.c_str());
        if (status != 0) std::fprintf(stderr, "mavora-cli scan exited with %d\n", status);
    };

    int64_t reported = 0;
    auto runNull = [&] {
        mavora::Scanner scanner;
        scanner.SetRootPath(root.string());
        NullEvents events;
        scanner.Execute(events);
        reported = events.entries;
    };

    runFind();  // warm the cache for both
    runCollector();
    runKept();
    std::vector<Sample> findRuns;
    Series collector, keptSeries, none, process;
    for (int i = 0; i < g_runs; ++i) {
        findRuns.push_back(Time(runFind));
        collector.samples.push_back(Time(runCollector));
        keptSeries.samples.push_back(Time(runKept));
        none.samples.push_back(Time(runNull));
        if (haveCli) {
            prepareCatalogue();
            process.samples.push_back(Time(runProcess));
        }
    }
    std::printf("entries made %lld, reported %lld, lines %lld; %d rounds, ratios to find of the same round\n",
                static_cast<long long>(made), static_cast<long long>(reported), static_cast<long long>(lines), g_runs);
    std::vector<double> findWall, findCpu;
    for (const Sample& s : findRuns) {
        findWall.push_back(s.wallMs);
        findCpu.push_back(s.cpuMs);
    }
    std::printf("%-24s wall %7.1f ms                          | cpu %7.1f ms\n", "find -printf", Median(findWall),
                Median(findCpu));
    collector.Print("scanner + file-list", findRuns);
    keptSeries.Print("scanner + kept lines", findRuns);
    none.Print("scanner, no-op events", findRuns);
    if (haveCli) {
        process.Print("mavora-cli scan process", findRuns);
        std::printf("(goal for the process: at most 0.8)\n");
        std::error_code ec;
        std::filesystem::remove_all(catalogue, ec);
    } else {
        std::printf("mavora-cli scan process: %s not found, not measured\n", cli.c_str());
    }

    if (ownRoot) {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    return 0;
}
