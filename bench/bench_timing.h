#pragma once
// What the benchmarks share: the wall time of a step, and the references they
// time against (a plain read of a whole file, the bytes this process has read).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace mavora::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Reads the whole file a megabyte at a time and drops it: the reference a
// walk over the same bytes is measured against. Returns the bytes read.
inline uint64_t ReadWholeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    std::string buffer(1 << 20, '\0');
    uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += uint64_t(n);
    ::close(fd);
    return total;
}

// The bytes this process has read through system calls so far (rchar of
// /proc/self/io), to show that a step read what it should and no more.
inline uint64_t ReadChars() {
    std::ifstream in("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (in >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

}  // namespace mavora::bench
