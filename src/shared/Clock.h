#pragma once
// The user's clock: the one place the program reads the date and time of
// day. Only the top reads it (the windows and mavora-cli's commands) and
// passes what it read down as a parameter: a day to store (the date of a new
// disc, a lending, the movie list's banner) or a function for what is read
// more than once (the reports' start and end). So a test can fix the day.
namespace mavora {

struct LocalTime {
    int year = 0;   // e.g. 2026
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Now, in the local time zone.
LocalTime LocalNow();

}  // namespace mavora
