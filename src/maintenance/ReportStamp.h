#pragma once
// The date and time printed on the reports (the export's head and trailer,
// the statistics' "last examined" date), in the user's short date and long
// time: 5.3.2003 and 9:05:07. The reports take a clock as a parameter so that
// a test can fix it.
#include <functional>
#include <string>

#include "shared/Clock.h"

namespace mavora {

struct ReportStamp {
    std::string date;  // d.m.yyyy without leading zeros
    std::string time;  // H:MM:SS, the hour without a leading zero
};

using ReportClock = std::function<ReportStamp()>;

ReportStamp StampOf(const LocalTime& moment);

// Now, by the user's clock: the clock the windows and mavora-cli give.
ReportStamp LocalReportStamp();

}  // namespace mavora
