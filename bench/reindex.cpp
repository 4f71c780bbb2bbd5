// Renumbering a large catalogue against reading main.dbf whole and writing
// it back with one fdatasync, in the same run.
//
//   bench_reindex [DISCS]   (default 100000)
//
// The catalogue is written directly in blocks (the renumbering reads no
// memo, so the discs have none), numbered DISCS..1 so that every record
// changes. Measured:
//   reference   read() main.dbf from start to end, pwrite() it back, one
//               fdatasync
//   renumber    open "select * from main.dbf" and renumber it 1..DISCS, in
//               this process
//   process     the whole `mavora-cli reindex DIR` process (the mavora-cli
//               beside this program), as a user runs it
// Reference and renumberings alternate three times (the numbers are put back
// in between, not timed); the best of each is compared. Goal: the process
// at most twice the reference.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "dbase/DbfFormat.h"
#include "dbase/DbfTable.h"
#include "maintenance/Renumber.h"
#include "bench_timing.h"

extern char** environ;

using namespace mavora;
using namespace mavora::bench;

namespace {

// Writes the records, numbered count..1, then the header count.
void WriteCatalogue(const std::filesystem::path& dir, int count) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path dbf = dir / "main.dbf";
    dbase::DbfTable::Create(dbf, CatalogueColumns());
    auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Exclusive);
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        dbase::DbfRecord r = table->NewRecord();
        r.SetInteger(0, count - i);
        r.SetText(1, "Disk_" + std::to_string(i + 1));
        r.SetBool(2, i % 2 == 0);
        r.SetInteger(3, 2);
        r.SetText(5, i % 4 == 0 ? "film" : "pozn\xE1mka k disku");
        r.SetDate(6, dbase::DbfDate{2003 + i % 20, 1 + i % 12, 1 + i % 28});
        r.SetText(9, i % 4 == 0 ? "" : "XX_NM");
        bytes += r.Bytes();
    }
    bytes.push_back(char(dbase::format::kEndOfFile));
    const uint32_t headerLength = 32 + 32 * uint32_t(CatalogueColumns().size()) + 1;
    table.reset();
    const int fd = ::open(dbf.c_str(), O_RDWR | O_CLOEXEC);
    unsigned char countBytes[4];
    dbase::format::PutLe32(countBytes, uint32_t(count));
    if (fd < 0 || ::pwrite(fd, bytes.data(), bytes.size(), headerLength) != ssize_t(bytes.size()) ||
        ::pwrite(fd, countBytes, 4, dbase::format::kOffCount) != 4 || ::fdatasync(fd) != 0)
        throw std::runtime_error("cannot write " + dbf.string());
    ::close(fd);
}

double Reference(const std::filesystem::path& dbf) {
    const auto start = Clock::now();
    const int fd = ::open(dbf.c_str(), O_RDWR | O_CLOEXEC);
    std::string buffer(1 << 20, '\0');
    std::string all;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) all.append(buffer.data(), size_t(n));
    if (::pwrite(fd, all.data(), all.size(), 0) != ssize_t(all.size()) || ::fdatasync(fd) != 0)
        throw std::runtime_error("reference write failed");
    ::close(fd);
    return Seconds(start);
}

double Renumber(const std::filesystem::path& dir, int* renumbered) {
    const auto start = Clock::now();
    ResultSet query;
    query.SetDatabaseDir(dir);
    query.SetSql(kCatalogueSql);
    query.Open();
    *renumbered = RenumberResultSet(query);
    query.Close();
    return Seconds(start);
}

// The whole `mavora-cli reindex DIR` process, its output dropped.
double RenumberProcess(const std::filesystem::path& cli, const std::filesystem::path& dir) {
    const auto start = Clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = cli.string(), command = "reindex", folder = dir.string();
    char* argv[] = {program.data(), command.data(), folder.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("mavora-cli reindex failed");
    return Seconds(start);
}

// Puts the numbers count..1 back (not timed).
void Unnumber(const std::filesystem::path& dbf, int count) {
    auto table = dbase::DbfTable::Open(dbf, dbase::OpenMode::Exclusive);
    for (uint32_t first = 0; first < uint32_t(count); first += 4096) {
        std::vector<dbase::DbfRecord> records = table->ReadRange(first, std::min<uint32_t>(4096, uint32_t(count) - first));
        for (uint32_t i = 0; i < records.size(); ++i) {
            records[i].SetInteger(0, count - int(first + i));
            table->WriteInPlace(first + i, records[i]);
        }
    }
    table->SyncWrites();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mavora-bench-reindex";
        WriteCatalogue(dir, count);
        const std::filesystem::path dbf = dir / "main.dbf";
        std::printf("catalogue of %d discs: %.1f MB table\n", count, double(std::filesystem::file_size(dbf)) / 1e6);
        const std::filesystem::path cli = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "mavora-cli";
        const bool haveCli = std::filesystem::exists(cli);
        if (!haveCli) std::printf("%s not found: the process is not measured\n", cli.c_str());
        double bestReference = 1e9, bestRenumber = 1e9, bestProcess = 1e9;
        for (int run = 1; run <= 3; ++run) {
            const double reference = Reference(dbf);
            int renumbered = 0;
            const double renumber = Renumber(dir, &renumbered);
            if (renumbered != count) throw std::runtime_error("renumbered " + std::to_string(renumbered));
            Unnumber(dbf, count);
            std::printf("run %d: read + write back + fdatasync %.3f s, renumbering %.3f s (ratio %.2f)", run,
                        reference, renumber, renumber / reference);
            bestReference = std::min(bestReference, reference);
            bestRenumber = std::min(bestRenumber, renumber);
            if (haveCli) {
                const double process = RenumberProcess(cli, dir);
                Unnumber(dbf, count);
                std::printf(", mavora-cli reindex %.3f s (ratio %.2f)", process, process / reference);
                bestProcess = std::min(bestProcess, process);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        std::printf("best renumbering in this process / best read + write back = %.2f\n", bestRenumber / bestReference);
        if (haveCli)
            std::printf("best mavora-cli reindex process / best read + write back = %.2f (goal: at most 2)\n",
                        bestProcess / bestReference);
        std::filesystem::remove_all(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
