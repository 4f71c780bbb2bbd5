// Writing and reading a counted list of the settings file (mavora.ini), the
// longest the program keeps: 65,535 entries in a file that also holds other
// sections, against writing the same bytes to a new file, synced, and
// renaming it (what every settings write does at the least) in the same run.
//
//   bench_ini_list [ENTRIES]   (default 65535)
//
// Each is run five times; the best times are compared.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shared/IniFile.h"
#include "bench_timing.h"

using namespace mavora;
using namespace mavora::bench;

namespace {

void WriteSynced(const std::filesystem::path& path, const std::string& bytes) {
    const std::filesystem::path temp = path.string() + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fsync(fd) != 0)
        throw std::runtime_error("cannot write " + temp.string());
    ::close(fd);
    std::filesystem::rename(temp, path);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int entries = argc > 1 ? std::atoi(argv[1]) : 65535;
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mavora-bench-ini";
        std::filesystem::create_directories(dir);
        const std::filesystem::path ini = dir / "mavora.ini";
        const std::filesystem::path raw = dir / "raw.ini";
        std::vector<std::string> items;
        for (int i = 0; i < entries; ++i) items.push_back("poz\xE1i\xE8" "ane " + std::to_string(i * 7919 % 100000));

        double bestWrite = 1e9, bestRead = 1e9, bestRaw = 1e9;
        size_t size = 0;
        for (int run = 1; run <= 5; ++run) {
            std::filesystem::remove(ini);
            IniFile settings(ini);
            settings.WriteInteger("Main", "PosX", 10);
            settings.WriteString("SQL", "1", "select * from main.dbf");
            // The list grows by one entry over the one already stored, as a
            // history does at each exit.
            std::vector<std::string> stored(items.begin(), items.end() - 1);
            settings.WriteCountedList("Pozic_f", 0, stored);

            auto start = Clock::now();
            settings.WriteCountedList("Pozic_f", 0, items);
            const double write = Seconds(start);
            start = Clock::now();
            const std::vector<std::string> back = settings.ReadCountedList("Pozic_f", 0, "");
            const double read = Seconds(start);
            if (back != items) throw std::runtime_error("the list read back differs");

            std::ifstream in(ini, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            size = bytes.str().size();
            start = Clock::now();
            WriteSynced(raw, bytes.str());
            const double rawWrite = Seconds(start);
            std::printf("run %d: write %.1f ms, read %.1f ms, raw synced write %.1f ms\n", run, write * 1e3,
                        read * 1e3, rawWrite * 1e3);
            bestWrite = std::min(bestWrite, write);
            bestRead = std::min(bestRead, read);
            bestRaw = std::min(bestRaw, rawWrite);
        }
        std::printf("%d entries, mavora.ini %.1f KB: best write %.1f ms, best read %.1f ms (goal: well under 1 s)\n",
                    entries, double(size) / 1e3, bestWrite * 1e3, bestRead * 1e3);
        std::printf("write / raw synced write of the same bytes = %.2f\n", bestWrite / bestRaw);
        std::filesystem::remove_all(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
