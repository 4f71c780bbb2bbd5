#pragma once
// Seconds since the epoch to local calendar fields, fast enough to run three
// times per scanned entry. localtime_r takes a lock and walks the zone rules
// on every call; here its offset from UTC is cached per UTC hour, and only an
// hour in which the offset changes falls back to localtime_r for each call.
#include <array>
#include <cstdint>

namespace mavora {

struct LocalTimeFields {
    int year = 0;
    int month = 0;
    int dayOfWeek = 0;  // 0 = Sunday
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class LocalClock {
public:
    LocalClock();  // reads the zone (tzset)
    LocalTimeFields Convert(int64_t seconds, uint32_t nanoseconds);

private:
    struct Slot {
        int64_t hour = INT64_MIN;
        bool steady = false;  // the offset holds for the whole hour
        int64_t offset = 0;   // seconds east of UTC
    };
    std::array<Slot, 64> m_slots{};
};

}  // namespace mavora
