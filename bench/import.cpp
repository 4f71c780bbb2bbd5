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
// import takes at most 2 times the reference. Best of three.
#include <zlib.h>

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

double Run(const std::string& command) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    return Seconds(start);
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
    double best[3] = {1e9, 1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        best[0] = std::min(best[0], Run(reference));
        const std::filesystem::path dir = work / ("catalogue" + std::to_string(round));
        std::filesystem::create_directories(dir);
        Run(Quote(cli.string()) + " create " + Quote(dir.string()) + " > /dev/null");
        best[1] = std::min(best[1], Run(Quote(cli.string()) + " import " + Quote(dir.string()) + " " +
                                        Quote(file.string()) + " --dry-run > /dev/null"));
        best[2] = std::min(best[2], Run(Quote(cli.string()) + " import " + Quote(dir.string()) + " " +
                                        Quote(file.string()) + " > /dev/null"));
    }
    std::printf("%d volumes x %d entries, %s\n", volumes, (entries / 10) * 10, file.c_str());
    std::printf("reference (zcat | xmllint --stream): %.3f s\n", best[0]);
    std::printf("import --dry-run:                    %.3f s  ratio %.2f\n", best[1], best[1] / best[0]);
    std::printf("import (stored, durable):            %.3f s  ratio %.2f  (goal: at most 2)\n", best[2],
                best[2] / best[0]);
    std::filesystem::remove_all(work);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench_import: %s\n", e.what());
    return 1;
}
