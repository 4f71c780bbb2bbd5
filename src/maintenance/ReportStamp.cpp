/*
 * Formats a local moment as the reports' date and time strings, or the current moment for
 * LocalReportStamp.
 */
#include "maintenance/ReportStamp.h"

#include <cstdio>

namespace mavora {

ReportStamp StampOf(const LocalTime& moment) {
    char date[32];
    char time[32];
    std::snprintf(date, sizeof date, "%d.%d.%d", moment.day, moment.month, moment.year);
    // Hour 9, minute 5, second 7 give 9:05:07.
    std::snprintf(time, sizeof time, "%d:%02d:%02d", moment.hour, moment.minute, moment.second);
    return {date, time};
}

ReportStamp LocalReportStamp() { return StampOf(LocalNow()); }

}  // namespace mavora
