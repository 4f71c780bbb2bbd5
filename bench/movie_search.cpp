// The movie search over a large catalogue against reading main.dbf once in
// the same run.
//
//   bench_movie_search [DISCS LINES]   (default 100000 discs x 20 lines)
//
// As bench_lent_rebuild: warm cache, five alternating runs of the plain read
// and the walk (Horor + Sci-Fi, every row of a freshly opened result set),
// best against best, and the bytes read during the walk to show that no
// memo was read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "lent_catalogue.h"
#include "catalogue/QuietProgress.h"
#include "search/MovieSearch.h"
#include "bench_timing.h"

using namespace mavora;
using namespace mavora::bench;

namespace {

}  // namespace

int main(int argc, char** argv) {
    try {
        const int discs = argc > 2 ? std::atoi(argv[1]) : 100000;
        const int lines = argc > 2 ? std::atoi(argv[2]) : 20;
        const std::filesystem::path dbf = bench::LendingCatalogue(discs, lines);
        const std::filesystem::path dir = dbf.parent_path();
        MovieGenres wanted;
        wanted[Genre::Horror] = true;
        wanted[Genre::SciFi] = true;

        ReadWholeFile(dbf);
        double bestRead = 1e9, bestWalk = 1e9;
        uint64_t walkChars = 0;
        size_t rows = 0;
        for (int run = 1; run <= 5; ++run) {
            auto start = Clock::now();
            ReadWholeFile(dbf);
            const double read = Seconds(start);

            ResultSet query;
            query.SetDatabaseDir(dir);
            query.SetSql(kCatalogueSql);
            query.Open();
            const SchemaFlags flags = DetectSchemaLevel(query);
            QuietProgress progress;
            std::vector<std::string> found{MovieCsvBanner({2026, 12, 15}), MovieCsvHeader()};
            const uint64_t charsBefore = ReadChars();
            start = Clock::now();
            CollectMovieRows(query, flags, wanted, progress, found);
            const double walk = Seconds(start);
            walkChars = ReadChars() - charsBefore;
            rows = found.size() - 2;
            std::printf("run %d: read main.dbf %.1f ms, movie search %.1f ms, search/read %.2f\n", run, read * 1e3,
                        walk * 1e3, walk / read);
            bestRead = std::min(bestRead, read);
            bestWalk = std::min(bestWalk, walk);
        }
        std::printf("%zu rows; the search read %.1f MB (main.dbf is %.1f MB, main.dbt %.1f MB)\n", rows,
                    double(walkChars) / 1e6, double(std::filesystem::file_size(dbf)) / 1e6,
                    double(std::filesystem::file_size(dir / "main.dbt")) / 1e6);
        std::printf("best movie search / best read of main.dbf = %.2f\n", bestWalk / bestRead);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
