/*
 * Writes whole lines to the standard streams: log lines get a time stamp and go to standard error
 * under a mutex, and Fatal logs the same way before it ends the process.
 */
#include "internal/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "internal/core/clock.h"

namespace orlix::log {
namespace {
std::mutex& OutputMutex() {
    // Built on first use, so a line logged during another file's static initialisation still finds
    // a working mutex.
    static std::mutex m;
    return m;
}
}  // namespace

std::string Timestamp() {
    return core::LocalNowText("%Y/%m/%d %H:%M:%S ");
}

void Line(std::string_view message) {
    std::string line = Timestamp();
    line.append(message);
    line.push_back('\n');
    std::lock_guard lock(OutputMutex());
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void Fatal(std::string_view message) {
    Line(message);
    std::exit(1);
}

}  // namespace orlix::log

namespace orlix {
void PrintLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace orlix
