#pragma once
// The program's one clock. "Now" and "today" always mean the user's local
// calendar, in the zone the desktop (TZ) sets: SQLite's DATE('now') is UTC
// and would move "today" to tomorrow every evening west of Greenwich, so no
// query asks the database for the date; it is bound from here.
//
// Tests pin the instant with PinClock and the zone with TZ.
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "internal/core/date.h"

namespace orlix::core {

using Instant = std::chrono::system_clock::time_point;

// The current instant: the system clock, or the pinned one.
Instant Now();
// Makes Now() answer `at` until UnpinClock; for tests.
void PinClock(Instant at);
void UnpinClock();

// Now() broken down in the local zone.
std::tm LocalNow();
// LocalNow() written with a strftime format, e.g. "%Y-%m-%d %H:%M:%S".
std::string LocalNowText(const char* format);

// Today's local calendar day, and the day `days` away from it.
std::chrono::year_month_day Today();
std::chrono::year_month_day DaysFromToday(int days);
inline std::string TodayIso() { return IsoDay(Today()); }

}  // namespace orlix::core
