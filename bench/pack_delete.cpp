// Deleting one disc of a large catalogue, pack included, against copying the
// pair of files and syncing, in the same run.
//
//   bench_pack_delete [DISCS LINES]   (default 5000 discs x 2000 lines, a
//                                      memo of about 0.5 GB)
//
// Each run starts from a fresh copy of the catalogue in a scratch folder
// beside the cached one (the copy is not timed). Measured:
//   reference  cp main.dbf main.dbt to a new pair, then sync
//   delete     open the catalogue, select the middle disc, delete it with
//              the table held exclusively, pack, reopen the result set
// Reference and delete alternate three times; the best of each is compared.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CatalogueGenerator.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "maintenance/CataloguePack.h"
#include "bench_timing.h"

using namespace mavora;
using namespace mavora::bench;

namespace {

void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

void FreshCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    Shell("cp " + Quote(from / "main.dbf") + " " + Quote(from / "main.dbt") + " " + Quote(to) + " && sync");
}

double Reference(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    const auto start = Clock::now();
    Shell("cp " + Quote(from / "main.dbf") + " " + Quote(to / "main.dbf") + " && cp " + Quote(from / "main.dbt") + " " +
          Quote(to / "main.dbt") + " && sync");
    return Seconds(start);
}

double DeleteWithPack(const std::filesystem::path& dir, int* remaining) {
    const auto start = Clock::now();
    ResultSet query;
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    query.MoveTo(query.RecordCount() / 2);
    TableComponent table1;
    DeleteCurrentRecord(table1, query);
    PackCatalogue(table1, query);
    *remaining = query.RecordCount();
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const bench::CatalogueSize size{argc > 2 ? std::atoi(argv[1]) : 5000, argc > 2 ? std::atoi(argv[2]) : 2000};
        std::printf("generating (or reusing) %d discs x %d lines ...\n", size.discs, size.linesPerDisc);
        std::fflush(stdout);
        const std::filesystem::path cached = bench::CachedCatalogue(size).parent_path();
        const std::filesystem::path scratch = cached.string() + "-scratch";
        const std::filesystem::path copy = cached.string() + "-copy";
        std::printf("catalogue: %.1f MB table, %.1f MB memo\n", double(std::filesystem::file_size(cached / "main.dbf")) / 1e6,
                    double(std::filesystem::file_size(cached / "main.dbt")) / 1e6);
        double bestReference = 1e9, bestDelete = 1e9;
        for (int run = 1; run <= 3; ++run) {
            const double reference = Reference(cached, copy);
            FreshCopy(cached, scratch);
            int remaining = 0;
            const double deleted = DeleteWithPack(scratch, &remaining);
            std::printf("run %d: cp + sync %.3f s, delete with pack %.3f s (%d discs remain), ratio %.2f\n", run,
                        reference, deleted, remaining, deleted / reference);
            std::fflush(stdout);
            bestReference = std::min(bestReference, reference);
            bestDelete = std::min(bestDelete, deleted);
        }
        std::printf("best delete with pack / best cp + sync = %.2f (goal: at most 2)\n", bestDelete / bestReference);
        std::filesystem::remove_all(scratch);
        std::filesystem::remove_all(copy);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
