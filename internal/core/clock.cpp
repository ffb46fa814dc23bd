#include "internal/core/clock.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace orlix::core {
namespace {

// Ticks of the pinned instant since the epoch; kUnpinned when none.
constexpr int64_t kUnpinned = INT64_MIN;
std::atomic<int64_t> pinned{kUnpinned};

}  // namespace

Instant Now() {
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
    size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::chrono::year_month_day Today() {
    std::tm tm = LocalNow();
    return std::chrono::year_month_day{std::chrono::year(tm.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
}

std::chrono::year_month_day DaysFromToday(int days) {
    return std::chrono::year_month_day{std::chrono::sys_days(Today()) + std::chrono::days(days)};
}

std::string IsoDay(std::chrono::year_month_day day) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return buf;
}

std::optional<std::chrono::year_month_day> ParseIsoDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::string_view pieces[3] = {text.substr(0, 4), text.substr(5, 2), text.substr(8, 2)};
    for (int i = 0; i < 3; ++i)
        for (char c : pieces[i]) {
            if (c < '0' || c > '9') return std::nullopt;
            parts[i] = parts[i] * 10 + (c - '0');
        }
    std::chrono::year_month_day day{std::chrono::year(parts[0]), std::chrono::month(static_cast<unsigned>(parts[1])),
                                    std::chrono::day(static_cast<unsigned>(parts[2]))};
    if (!day.ok()) return std::nullopt;
    return day;
}

}  // namespace orlix::core
