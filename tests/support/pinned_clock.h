#pragma once
// Puts the program's clock at a chosen instant in a chosen zone for the
// length of a scope, and puts both back afterwards.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "internal/core/clock.h"

namespace orlix::testing {

// The instant of a UTC date and time, e.g. UtcInstant(2024, 3, 1, 1, 30).
inline core::Instant UtcInstant(int y, unsigned m, unsigned d, int hour, int minute = 0, int second = 0) {
    using namespace std::chrono;
    return sys_days(year_month_day(year(y), month(m), day(d))) + hours(hour) + minutes(minute) + seconds(second);
}

class PinnedClock {
public:
    // `zone` is a TZ value: a POSIX rule such as "<-03>3" (three hours west
    // of UTC) needs no zone database.
    PinnedClock(core::Instant at, const std::string& zone) {
        if (const char* old = std::getenv("TZ")) oldZone_ = old;
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
        core::PinClock(at);
    }
    ~PinnedClock() {
        core::UnpinClock();
        if (oldZone_) ::setenv("TZ", oldZone_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    PinnedClock(const PinnedClock&) = delete;
    PinnedClock& operator=(const PinnedClock&) = delete;

private:
    std::optional<std::string> oldZone_;
};

}  // namespace orlix::testing
