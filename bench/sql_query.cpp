// SQL commands over large catalogues, against references measured in the
// same run.
//
//   bench_sql_query [DISCS LINES BIG_DISCS BIG_LINES]
//                   (default 100000 discs x 20 lines, 5000 x 2000)
//
// 1. A condition on the name over DISCS discs:
//      mavora-cli sql DIR "select * from main.dbf where NAZOV_CD like '%žilina%'"
//    against mavora-cli list DIR of the same catalogue, both as processes
//    writing to /dev/null; and the command in this process, with the number
//    of memos it read (the goal is none). The whole catalogue sorted by name
//    is timed as well.
// 2. A condition on the file lists over BIG_DISCS x BIG_LINES:
//      select * from main.dbf where SUBORY like '%.ISO%'
//    against the program's plain search for the same text,
//      mavora-cli search DIR --file .ISO
//    and against rg -F -c .ISO over one file holding the same lines, already
//    upper-cased.
// Each figure is the best of three warm runs; the page cache is warmed by
// one run of each first.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CatalogueGenerator.h"
#include "dbase/DbfTable.h"
#include "dbase/SqlQuery.h"
#include "shared/Cp1250.h"
#include "bench_timing.h"

using namespace mavora;
using namespace mavora::bench;

namespace {

// The record numbers of the live records of dbf, in stored order, read by
// the engine alone.
std::vector<uint32_t> LiveRecords(const std::filesystem::path& dbf) {
    const auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Shared);
    const uint32_t count = table->RecordCount();
    constexpr uint32_t kChunk = 512;
    std::vector<dbase::DbfRecord> records;
    std::vector<uint32_t> rows;
    for (uint32_t first = 0; first < count; first += kChunk) {
        const uint32_t n = std::min(kChunk, count - first);
        table->ReadRange(first, n, records);
        for (uint32_t i = 0; i < n; ++i)
            if (!records[i].IsDeleted()) rows.push_back(first + i);
    }
    return rows;
}

std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The best of three timed runs after one untimed one.
double Best(const std::function<void()>& run) {
    run();
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, Seconds(start));
    }
    return best;
}

void Shell(const std::string& command) {
    if (std::system((command + " >/dev/null").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string Cli() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw std::runtime_error("cannot read /proc/self/exe");
    return (std::filesystem::path(std::string(path, size_t(n))).parent_path() / "mavora-cli").string();
}

// Every memo of the catalogue, upper-cased as the plain search compares, in
// one file beside it.
std::filesystem::path UpperCasedLines(const std::filesystem::path& dbf) {
    const std::filesystem::path file = dbf.parent_path() / "subory-upper.txt";
    if (std::filesystem::exists(file)) return file;
    auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Shared);
    const int memo = table->FieldIndex("SUBORY");
    std::ofstream out(file.string() + ".part", std::ios::binary);
    std::string text;
    const uint32_t count = table->RecordCount();
    for (uint32_t first = 0; first < count; first += 1024)
        for (const dbase::DbfRecord& r : table->ReadRange(first, std::min<uint32_t>(1024, count - first))) {
            table->ReadMemo(r.GetMemoBlock(memo), text);
            out << Cp1250UpperText(text);
        }
    out.close();
    std::filesystem::rename(file.string() + ".part", file);
    return file;
}

void Report(const char* what, double seconds, double reference, const char* referenceName, double goal) {
    std::printf("  %-52s %8.3f s   %-22s %8.3f s   ratio %5.2f (goal at most %.0f)\n", what, seconds, referenceName,
                reference, seconds / reference, goal);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const bench::CatalogueSize many{argc > 2 ? std::atoi(argv[1]) : 100000, argc > 2 ? std::atoi(argv[2]) : 20};
        const bench::CatalogueSize big{argc > 4 ? std::atoi(argv[3]) : 5000, argc > 4 ? std::atoi(argv[4]) : 2000};
        const std::string cli = Cli();

        std::printf("generating (or reusing) %d discs x %d lines ...\n", many.discs, many.linesPerDisc);
        std::fflush(stdout);
        const std::filesystem::path manyDbf = bench::CachedCatalogue(many);
        const std::string manyDir = manyDbf.parent_path().string();
        std::printf("catalogue %s: %.1f MB table, %.1f MB memo\n", manyDir.c_str(),
                    double(std::filesystem::file_size(manyDbf)) / 1e6,
                    double(std::filesystem::file_size(manyDbf.parent_path() / "main.dbt")) / 1e6);

        const std::string nameSql = "select * from main.dbf where NAZOV_CD like '%žilina%'";
        const dbase::SqlResult nameResult = dbase::RunSqlCommand(manyDir, nameSql);
        std::printf("  %s: %zu rows, %llu records read, %llu memos read\n", nameSql.c_str(), nameResult.rows.size(),
                    static_cast<unsigned long long>(nameResult.stats.recordsRead),
                    static_cast<unsigned long long>(nameResult.stats.memosRead));
        const double list = Best([&] { Shell(Quote(cli) + " list " + Quote(manyDir)); });
        const double sqlName = Best([&] { Shell(Quote(cli) + " sql " + Quote(manyDir) + " " + Quote(nameSql)); });
        Report("mavora-cli sql ... NAZOV_CD like '%žilina%'", sqlName, list, "mavora-cli list", 2);
        const double inProcess = Best([&] { dbase::RunSqlCommand(manyDir, nameSql); });
        Report("the same command in this process", inProcess, list, "mavora-cli list", 2);
        const std::string sortSql = "select * from main.dbf order by NAZOV_CD";
        const double sorted = Best([&] { dbase::RunSqlCommand(manyDir, sortSql); });
        Report("select * from main.dbf order by NAZOV_CD, in process", sorted, list, "mavora-cli list", 2);
        const double whole = Best([&] { dbase::RunSqlCommand(manyDir, "select * from main.dbf"); });
        Report("select * from main.dbf (the catalogue's open)", whole, list, "mavora-cli list", 2);
        // The reference: the engine alone opens the table and lists its live
        // records, without SQLite.
        const double plain = Best([&] { LiveRecords(manyDbf); });
        std::printf("  the same open on SQLite / the engine's plain selection: %.3f s / %.3f s = %.2f\n", whole,
                    plain, whole / plain);

        std::printf("generating (or reusing) %d discs x %d lines ...\n", big.discs, big.linesPerDisc);
        std::fflush(stdout);
        const std::filesystem::path bigDbf = bench::CachedCatalogue(big);
        const std::string bigDir = bigDbf.parent_path().string();
        const std::filesystem::path upper = UpperCasedLines(bigDbf);
        std::printf("catalogue %s: %.1f MB memo; upper-cased lines %.1f MB\n", bigDir.c_str(),
                    double(std::filesystem::file_size(bigDbf.parent_path() / "main.dbt")) / 1e6,
                    double(std::filesystem::file_size(upper)) / 1e6);
        const std::string isoSql = "select * from main.dbf where SUBORY like '%.ISO%'";
        const dbase::SqlResult isoResult = dbase::RunSqlCommand(bigDir, isoSql);
        std::printf("  %s: %zu rows, %llu memos read, %llu LIKE taken by the table\n", isoSql.c_str(),
                    isoResult.rows.size(), static_cast<unsigned long long>(isoResult.stats.memosRead),
                    static_cast<unsigned long long>(isoResult.stats.likesTaken));
        const double rg = Best([&] { std::system(("rg -F -c .ISO " + Quote(upper.string()) + " >/dev/null").c_str()); });
        const double sqlIso = Best([&] { Shell(Quote(cli) + " sql " + Quote(bigDir) + " " + Quote(isoSql)); });
        Report("mavora-cli sql ... SUBORY like '%.ISO%'", sqlIso, rg, "rg -F -c (upper-cased)", 3);
        // The search exits 1 when it finds nothing; only its time counts here.
        const double search = Best([&] {
            std::system((Quote(cli) + " search " + Quote(bigDir) + " --file .ISO >/dev/null 2>&1").c_str());
        });
        Report("mavora-cli sql ... SUBORY like '%.ISO%'", sqlIso, search, "mavora-cli search --file", 3);
        const double isoInProcess = Best([&] { dbase::RunSqlCommand(bigDir, isoSql); });
        Report("the same command in this process", isoInProcess, rg, "rg -F -c (upper-cased)", 3);
        const std::string mp3Sql = "select * from main.dbf where SUBORY like '%Pesničky%.MP3%'";
        const double mp3 = Best([&] { dbase::RunSqlCommand(bigDir, mp3Sql); });
        Report("... SUBORY like '%Pesničky%.MP3%', in process", mp3, rg, "rg -F -c (upper-cased)", 3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
