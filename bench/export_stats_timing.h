#pragma once
// Timing for the report benchmarks (bench_export, bench_stats): wall time
// and processor time of a step, and quoting for the shell commands they
// time as references.
#include <sys/resource.h>

#include <string>

#include "bench_timing.h"

namespace mavora::bench {

// Processor time (user and system) of this process and its finished
// children: unlike the wall time, it does not grow when other work shares
// the machine.
inline double ProcessorSeconds() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage usage {};
        ::getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

struct Times {
    double wall = 0;
    double processor = 0;
};

// Started when made; Elapsed gives both times since.
struct Timer {
    Clock::time_point wall = Clock::now();
    double processor = ProcessorSeconds();
    Times Elapsed() const { return {Seconds(wall), ProcessorSeconds() - processor}; }
};

inline Times Best(const Times& a, const Times& b) {
    return {a.wall < b.wall ? a.wall : b.wall, a.processor < b.processor ? a.processor : b.processor};
}

inline std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace mavora::bench
