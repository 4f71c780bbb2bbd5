// Importing a CdCat catalogue against reading the same file with the XML
// tools: `zcat FILE | xmllint --stream --noout -`, measured in the same run.
//
//   bench_import [VOLUMES ENTRIES]   (default 1000 volumes x 100 entries)
//
// Each volume holds 10 folders of 9 files (and more files when ENTRIES asks
// for it). mavora-cli runs as a user runs it: once with --dry-run (read,
// check, prepare every disc, compare with the catalogue) and once storing
// every volume into a fresh catalogue (in batches: each record whole or
// absent at any instant, the batch durable when it returns). Goal: the
// import takes at most 2 times the reference. Each round prints its wall and
// processor times (the processor time of the pipe is both its sides); the
// summary is the best of five.
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_timing.h"

using namespace mavora::bench;

namespace {

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void WriteCatalogue(const std::filesystem::path& file, int volumes, int entries) {
    gzFile out = gzopen(file.c_str(), "wb6");
    if (!out) throw std::runtime_error("cannot write " + file.string());
    gzputs(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE HyperCDCatalogFile>\n"
                "<catalog name=\"bench\" owner=\"me\" time=\"2020-01-01 10:00:00\" sortedBy=\"0\">\n"
                "<datafile version=\"2.1\"/>\n");
    char line[256];
    const int filesPerFolder = entries / 10 - 1;
    for (int v = 0; v < volumes; ++v) {
        std::snprintf(line, sizeof line,
                      "  <media name=\"Disk %d\" number=\"%d\" owner=\"me\" type=\"CD\" time=\"2010-01-02 03:04:05\">\n"
                      "   <comment>bench</comment>\n",
                      v, v + 1);
        gzputs(out, line);
        for (int d = 0; d < 10; ++d) {
            std::snprintf(line, sizeof line, "   <directory name=\"folder %d\" time=\"2010-01-02 03:04:05\">\n", d);
            gzputs(out, line);
            for (int f = 0; f < filesPerFolder; ++f) {
                std::snprintf(line, sizeof line,
                              "    <file name=\"file %d-%d.dat\" size=\"%d.%02d Kb\" time=\"2010-01-02 03:04:05\"/>\n",
                              d, f, f * 13 + 1, f % 100);
                gzputs(out, line);
            }
            gzputs(out, "   </directory>\n");
        }
        gzputs(out, "  </media>\n");
    }
    gzputs(out, "</catalog>\n");
    if (gzclose(out) != Z_OK) throw std::runtime_error("cannot write " + file.string());
}

// The processor seconds of the children waited for so far (the shell and
// everything it ran: both sides of the reference's pipe).
double ChildCpu() {
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Times {
    double wall = 0;
    double cpu = 0;
};

Times Run(const std::string& command) {
    const double cpu = ChildCpu();
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    return {Seconds(start), ChildCpu() - cpu};
}

}  // namespace

int main(int argc, char** argv) try {
    const int volumes = argc > 2 ? std::atoi(argv[1]) : 1000;
    const int entries = argc > 2 ? std::atoi(argv[2]) : 100;
    const std::filesystem::path cli = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "mavora-cli";
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "mavora_bench_import";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::filesystem::path file = work / "catalogue.hcf";
    WriteCatalogue(file, volumes, entries);

    const std::string reference = "zcat " + Quote(file.string()) + " | xmllint --stream --noout -";
    std::printf("%d volumes x %d entries, %s\n", volumes, (entries / 10) * 10, file.c_str());
    std::printf("round  reference wall/cpu   dry run wall/cpu (ratios)      stored wall/cpu (ratios)\n");
    // Best of the rounds for each, and each round's own ratios: on a shared
    // machine a round's neighbours are the same for the reference and the
    // import measured right after it.
    Times best[3] = {{1e9, 1e9}, {1e9, 1e9}, {1e9, 1e9}};
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        const Times ref = Run(reference);
        const std::filesystem::path dir = work / ("catalogue" + std::to_string(round));
        std::filesystem::create_directories(dir);
        Run(Quote(cli.string()) + " create " + Quote(dir.string()) + " > /dev/null");
        const Times dry = Run(Quote(cli.string()) + " import " + Quote(dir.string()) + " " + Quote(file.string()) +
                              " --dry-run > /dev/null");
        const Times stored =
            Run(Quote(cli.string()) + " import " + Quote(dir.string()) + " " + Quote(file.string()) + " > /dev/null");
        std::printf("%5d  %6.3f / %6.3f s    %6.3f / %6.3f s (%.2f, %.2f)   %6.3f / %6.3f s (%.2f, %.2f)\n", round + 1,
                    ref.wall, ref.cpu, dry.wall, dry.cpu, dry.wall / ref.wall, dry.cpu / ref.cpu, stored.wall,
                    stored.cpu, stored.wall / ref.wall, stored.cpu / ref.cpu);
        for (int k = 0; k < 3; ++k) {
            const Times& t = k == 0 ? ref : k == 1 ? dry : stored;
            best[k].wall = std::min(best[k].wall, t.wall);
            best[k].cpu = std::min(best[k].cpu, t.cpu);
        }
    }
    std::printf("best of %d, wall / processor seconds:\n", kRounds);
    std::printf("reference (zcat | xmllint --stream): %.3f / %.3f s\n", best[0].wall, best[0].cpu);
    std::printf("import --dry-run:                    %.3f / %.3f s  ratios %.2f / %.2f\n", best[1].wall, best[1].cpu,
                best[1].wall / best[0].wall, best[1].cpu / best[0].cpu);
    std::printf("import (stored, durable):            %.3f / %.3f s  ratios %.2f / %.2f  (goal: at most 2)\n",
                best[2].wall, best[2].cpu, best[2].wall / best[0].wall, best[2].cpu / best[0].cpu);
    std::filesystem::remove_all(work);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench_import: %s\n", e.what());
    return 1;
}
