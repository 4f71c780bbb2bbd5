// The text export of a large catalogue against what its bytes cost at least:
// reading the memo file once (`cat main.dbt > /dev/null`) and writing a file
// of the export's size with one buffered write, measured in the same run.
//
//   bench_export [DISCS LINES]   (default 5000 discs x 2000 lines)
//
// The page cache is warmed by one export first; then reference and export
// alternate three times, each after a sync so that neither pays for writing
// back the other's file, and the best of each is compared. Goal: the export
// takes at most 3 times the reference. Processor times (user and system,
// cat included) are given too: they vary less on a shared machine.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CatalogueGenerator.h"
#include "export_stats_timing.h"
#include "catalogue/Catalogue.h"
#include "catalogue/QuietProgress.h"
#include "maintenance/TextExport.h"

using namespace mavora;
using bench::Best;
using bench::ShellQuote;
using bench::Times;
using bench::Timer;

namespace {

Times Export(const std::filesystem::path& dir, const std::filesystem::path& file) {
    const Timer timer;
    ResultSet query;
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    QuietProgress progress(query);
    const WalkResult result = ExportCatalogueToText(query, file, progress, LocalReportStamp);
    if (result.outcome != WalkOutcome::Done) throw std::runtime_error("the export failed: " + result.failure);
    return timer.Elapsed();
}

Times Reference(const std::filesystem::path& memo, const std::filesystem::path& file, const std::string& bytes) {
    const Timer timer;
    if (std::system(("cat " + ShellQuote(memo.string()) + " > /dev/null").c_str()) != 0)
        throw std::runtime_error("cat failed");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return timer.Elapsed();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const bench::CatalogueSize size{argc > 2 ? std::atoi(argv[1]) : 5000, argc > 2 ? std::atoi(argv[2]) : 2000};
        std::printf("generating (or reusing) %d discs x %d lines ...\n", size.discs, size.linesPerDisc);
        std::fflush(stdout);
        const std::filesystem::path dbf = bench::CachedCatalogue(size);
        const std::filesystem::path dir = dbf.parent_path();
        const std::filesystem::path memo = dir / "main.dbt";
        const std::filesystem::path work = std::filesystem::temp_directory_path() / ("mavora-bench-export-" +
                                                                                     std::to_string(::getpid()));
        std::filesystem::create_directories(work);
        const std::filesystem::path exported = work / "export.txt";
        const std::filesystem::path written = work / "reference.txt";

        Export(dir, exported);  // warms the page cache
        const uintmax_t exportSize = std::filesystem::file_size(exported);
        const std::string bytes(exportSize, 'x');
        std::printf("memo %.1f MB, export %.1f MB\n", double(std::filesystem::file_size(memo)) / 1e6,
                    double(exportSize) / 1e6);
        Times bestReference{1e9, 1e9}, bestExport{1e9, 1e9};
        for (int run = 1; run <= 3; ++run) {
            // Each side starts with no dirty pages of the other to write back.
            std::filesystem::remove(written);
            std::filesystem::remove(exported);
            ::sync();
            const Times r = Reference(memo, written, bytes);
            std::filesystem::remove(written);
            ::sync();
            const Times e = Export(dir, exported);
            std::printf("run %d: cat + one write %.3f s (processor %.3f s), export %.3f s (processor %.3f s), "
                        "ratio %.2f (processor %.2f)\n",
                        run, r.wall, r.processor, e.wall, e.processor, e.wall / r.wall, e.processor / r.processor);
            std::fflush(stdout);
            bestReference = Best(bestReference, r);
            bestExport = Best(bestExport, e);
        }
        std::printf("best export / best (cat main.dbt + one write of %.1f MB) = %.2f, processor time %.2f "
                    "(goal: at most 3)\n",
                    double(exportSize) / 1e6, bestExport.wall / bestReference.wall,
                    bestExport.processor / bestReference.processor);
        std::filesystem::remove_all(work);        std::filesystem::remove_all(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
