/*
 * Keeps one atomic instant that overrides the system clock while it is set. The local time, its
 * text and the day functions all go through Now(), so pinning moves them together.
 */
#include "internal/core/clock.h"

#include <atomic>
#include <cstdint>

namespace orlix::core {
namespace {

// Ticks of the pinned instant since the epoch; kUnpinned when none.
constexpr int64_t kUnpinned = INT64_MIN;
std::atomic<int64_t> pinned{kUnpinned};

}  // namespace

Instant Now() {
    // Loaded once, so the test and the result use the same value even if another thread pins or
    // unpins in between.
    int64_t ticks = pinned.load(std::memory_order_relaxed);
    if (ticks == kUnpinned) return std::chrono::system_clock::now();
    return Instant(Instant::duration(ticks));
}

void PinClock(Instant at) { pinned.store(at.time_since_epoch().count(), std::memory_order_relaxed); }

void UnpinClock() { pinned.store(kUnpinned, std::memory_order_relaxed); }

std::tm LocalNow() {
    std::time_t t = std::chrono::system_clock::to_time_t(Now());
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string LocalNowText(const char* format) {
    std::tm tm = LocalNow();
    char buf[64];
    // Returns 0 when the text and its terminator do not fit the buffer, which makes the result
    // empty.
    size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::chrono::year_month_day Today() {
    std::tm tm = LocalNow();
    return std::chrono::year_month_day{std::chrono::year(tm.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
}

std::chrono::year_month_day DaysFromToday(int days) { return AddDays(Today(), days); }

}  // namespace orlix::core
