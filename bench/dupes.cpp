// Duplicates across discs against the plain file-name search over the same
// catalogue, each as the whole mavora-cli process a user runs, with its peak
// memory.
//
//   dupes [DISCS LINES] [--runs N] [--name-only]
//
// Uses the cached synthetic catalogue of DISCS x LINES file-list lines
// (5000 x 2000, generated on first use), then per round, warm cache:
//   - `mavora-cli search DIR --file Hudba` (the reference),
//   - `mavora-cli dupes DIR`, by name and size,
//   - with --name-only, also `mavora-cli dupes DIR --name-only`, which in
//     this catalogue puts nearly every file into a group (a report of about
//     a gigabyte), so the second look at the lines is at its largest,
// each under /usr/bin/time -v for the peak resident set. Prints the medians,
// the ratios to the search of the same round, the peak memory beside the
// size of the largest disc's file list, and the groups found.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CatalogueGenerator.h"
#include "catalogue/Catalogue.h"
#include "dbase/DbfTable.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Run {
    double ms = 0;
    long peakKb = 0;
    std::string err;
};

Run RunMeasured(const std::string& command, const fs::path& scratch) {
    const fs::path timeOut = scratch / "time.txt";
    const fs::path errOut = scratch / "stderr.txt";
    const auto start = Clock::now();
    const int status = std::system(("/usr/bin/time -v -o '" + timeOut.string() + "' " + command +
                                    " >/dev/null 2>'" + errOut.string() + "'")
                                       .c_str());
    Run run;
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed (status %d): %s\n", status, command.c_str());
        std::exit(1);
    }
    std::ifstream in(timeOut);
    for (std::string line; std::getline(in, line);)
        if (line.find("Maximum resident set size (kbytes):") != std::string::npos)
            run.peakKb = std::atol(line.substr(line.rfind(':') + 1).c_str());
    std::ifstream err(errOut);
    for (std::string line; std::getline(err, line);) run.err += line + "\n";
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    mavora::bench::CatalogueSize size{5000, 2000};
    int runs = 3;
    bool withNameOnly = false;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--name-only")
            withNameOnly = true;
        else if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    if (numbers.size() == 2) size = {numbers[0], numbers[1]};
    const fs::path dbf = mavora::bench::CachedCatalogue(size);
    const fs::path dir = dbf.parent_path();

    // The largest file list of the catalogue, and all of them together.
    uint64_t largest = 0, total = 0;
    {
        auto table = mavora::dbase::DbfTable::Open(dbf, mavora::dbase::OpenMode::ReadOnly);
        const int memo = table->FieldIndex(mavora::kSUBORY);
        std::string text;
        const uint32_t count = table->RecordCount();
        for (uint32_t r = 0; r < count; ++r) {
            table->ReadMemo(table->Read(r), memo, text);
            largest = std::max<uint64_t>(largest, text.size());
            total += text.size();
        }
    }
    char pattern[] = "/tmp/mavora-dupes-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path scratch = pattern;
    const std::string cli = "'" + (fs::read_symlink("/proc/self/exe").parent_path() / "mavora-cli").string() + "'";
    const std::string quotedDir = "'" + dir.string() + "'";
    const std::string search = cli + " search " + quotedDir + " --file Hudba";
    const std::string dupes = cli + " dupes " + quotedDir;
    const std::string nameOnly = dupes + " --name-only";
    RunMeasured("cat '" + (dir / "main.dbt").string() + "'", scratch);  // warm the cache

    std::vector<double> s, d, n, dRatio, nRatio;
    long sKb = 0, dKb = 0, nKb = 0;
    std::string dErr, nErr;
    for (int r = 0; r < runs; ++r) {
        const Run a = RunMeasured(search, scratch);
        const Run b = RunMeasured(dupes, scratch);
        const Run c = withNameOnly ? RunMeasured(nameOnly, scratch) : Run{};
        s.push_back(a.ms);
        d.push_back(b.ms);
        n.push_back(c.ms);
        dRatio.push_back(b.ms / a.ms);
        nRatio.push_back(c.ms / a.ms);
        sKb = std::max(sKb, a.peakKb);
        dKb = std::max(dKb, b.peakKb);
        nKb = std::max(nKb, c.peakKb);
        dErr = b.err;
        nErr = c.err;
        std::printf("round %d: search %.0f ms, dupes %.0f ms, dupes --name-only %.0f ms\n", r + 1, a.ms, b.ms, c.ms);
    }
    std::printf("catalogue: %d discs x %d lines, file lists %.1f MB in all, largest %.1f KB\n", size.discs,
                size.linesPerDisc, double(total) / 1e6, double(largest) / 1e3);
    std::printf("search --file       median %6.0f ms, peak RSS %7.1f MB\n", Median(s), double(sKb) / 1024);
    std::printf("dupes               median %6.0f ms, peak RSS %7.1f MB; ratio to search best %.2f, median %.2f\n",
                Median(d), double(dKb) / 1024, *std::min_element(dRatio.begin(), dRatio.end()), Median(dRatio));
    if (withNameOnly)
        std::printf("dupes --name-only   median %6.0f ms, peak RSS %7.1f MB; ratio to search best %.2f, median %.2f\n",
                Median(n), double(nKb) / 1024, *std::min_element(nRatio.begin(), nRatio.end()), Median(nRatio));
    std::printf("dupes says: %s", dErr.c_str());
    if (withNameOnly) std::printf("dupes --name-only says: %s", nErr.c_str());
    fs::remove_all(scratch);
    return 0;
}
