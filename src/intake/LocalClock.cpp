/*
 * Converts epoch seconds to local calendar fields by caching the UTC offset for each UTC hour in a
 * 64-slot table indexed by the hour's low bits, then doing the calendar arithmetic itself.
 */
#include "intake/LocalClock.h"

#include <ctime>

namespace mavora {
namespace {

// Rounds toward negative infinity, unlike /: FloorDiv(-1, 3600) is -1, so a second before the
// epoch falls in hour -1 and day -1.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 to the proleptic Gregorian calendar (H. Hinnant).
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int64_t OffsetAt(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace

LocalClock::LocalClock() { tzset(); }

LocalTimeFields LocalClock::Convert(int64_t seconds, uint32_t nanoseconds) {
    const int64_t hour = FloorDiv(seconds, 3600);
    // The mask needs the slot count to be a power of two; a negative hour wraps through size_t and
    // still picks a slot.
    Slot& slot = m_slots[static_cast<size_t>(hour) & (m_slots.size() - 1)];
    if (slot.hour != hour) {
        const int64_t first = OffsetAt(hour * 3600);
        slot.hour = hour;
        slot.offset = first;
        slot.steady = first == OffsetAt(hour * 3600 + 3599);
    }
    const int64_t local = seconds + (slot.steady ? slot.offset : OffsetAt(seconds));
    const int64_t days = FloorDiv(local, 86400);
    const int64_t inDay = local - days * 86400;
    LocalTimeFields f;
    CivilFromDays(days, f.year, f.month, f.day);
    // This is (days + 4) mod 7 taken with a floor, because the epoch day was a Thursday: days = 0
    // gives 4.
    f.dayOfWeek = static_cast<int>(FloorDiv(days + 4, 7) * -7 + days + 4);
    f.hour = static_cast<int>(inDay / 3600);
    f.minute = static_cast<int>(inDay / 60 % 60);
    f.second = static_cast<int>(inDay % 60);
    f.millisecond = static_cast<int>(nanoseconds / 1000000);
    return f;
}

}  // namespace mavora
