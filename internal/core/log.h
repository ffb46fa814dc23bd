#pragma once
// One logger for the whole process: lines on standard error prefixed with the
// local date and time ("2026/07/13 10:00:00 "). Console banners and progress
// lines are not log lines; they go to standard output with Print.
#include <fmt/format.h>

#include <string_view>

namespace orlix::log {

void Line(std::string_view message);

template <class... Args>
void Printf(fmt::format_string<Args...> f, Args&&... args) {
    Line(fmt::format(f, std::forward<Args>(args)...));
}

// Logs the line and ends the process with status 1.
[[noreturn]] void Fatal(std::string_view message);

template <class... Args>
[[noreturn]] void Fatalf(fmt::format_string<Args...> f, Args&&... args) {
    Fatal(fmt::format(f, std::forward<Args>(args)...));
}

// The prefix itself, for tests and for callers that write elsewhere.
std::string Timestamp();

}  // namespace orlix::log

namespace orlix {
// Standard output, flushed, for banners and progress lines.
void PrintLine(std::string_view text);
}  // namespace orlix
