/*
 * Keeps failure counts in two tables, one by login and one by address, behind a single mutex.
 * SecondsToWait reads them before an attempt, and the caller then reports the outcome with
 * RecordFailure or RecordSuccess. The counts live in memory and start empty with each process.
 */
#include "internal/server/sessions/login_throttle.h"

#include <algorithm>
#include <cctype>

namespace orlix::server {
namespace {

using std::chrono::seconds;

// Upper and lower case spellings of a login share one count.
std::string Key(const std::string& login) {
    std::string k = login;
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
    return k;
}

// Bounded memory whatever an attacker sends: quiet entries go first.
constexpr size_t kMaxEntries = 10000;

}  // namespace

LoginThrottle::Limits LoginThrottle::LoginLimits() {
    return {3, 10, seconds(1), seconds(30), seconds(15 * 60), seconds(15 * 60)};
}

LoginThrottle::Limits LoginThrottle::AddressLimits() {
    return {10, 30, seconds(1), seconds(30), seconds(15 * 60), seconds(15 * 60)};
}

// Expects mu_ to be held. With the login limits, failures 3 to 7 cost 1, 2, 4, 8 and 16 seconds,
// failures 8 and 9 the 30 second cap, and from the tenth on 15 minutes.
long LoginThrottle::Wait(const std::map<std::string, Entry>& table, const std::string& key, const Limits& limits,
                         Clock::time_point now) const {
    auto it = table.find(key);
    if (it == table.end()) return 0;
    const Entry& e = it->second;
    if (now - e.last >= limits.forgetAfter) return 0;
    if (e.failures < limits.freeFailures) return 0;
    seconds wait = limits.lockTime;
    if (e.failures < limits.lockFailures) {
        // 1, 2, 4, 8 ... seconds after each further failure.
        int doublings = std::min(e.failures - limits.freeFailures, 20);
        wait = std::min(limits.maxWait, limits.firstWait * (1L << doublings));
    }
    // The added 999 ms round up: 200 ms left is reported as 1 second, not as 0, which would mean
    // "try now". A wait already over comes out negative and is clamped to 0.
    auto left = std::chrono::duration_cast<seconds>(e.last + wait - now + std::chrono::milliseconds(999));
    return std::max<long>(0, left.count());
}

void LoginThrottle::Count(std::map<std::string, Entry>& table, const std::string& key, const Limits& limits,
                          Clock::time_point now) {
    if (table.size() >= kMaxEntries) {
        for (auto it = table.begin(); it != table.end();)
            it = now - it->second.last >= limits.forgetAfter ? table.erase(it) : std::next(it);
        if (table.size() >= kMaxEntries) table.clear();
    }
    Entry& e = table[key];
    // The old count is dropped before the new failure is added, so a key returning after the quiet
    // time stands at 1.
    if (now - e.last >= limits.forgetAfter) e.failures = 0;
    ++e.failures;
    e.last = now;
}

long LoginThrottle::SecondsToWait(const std::string& login, const std::string& address, Clock::time_point now) {
    // Wait and Count do not lock themselves; std::mutex is not recursive, so they must not start
    // to.
    std::lock_guard lock(mu_);
    long byAddress = address.empty() ? 0 : Wait(addresses_, address, AddressLimits(), now);
    return std::max(Wait(logins_, Key(login), LoginLimits(), now), byAddress);
}

void LoginThrottle::RecordFailure(const std::string& login, const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mu_);
    Count(logins_, Key(login), LoginLimits(), now);
    if (!address.empty()) Count(addresses_, address, AddressLimits(), now);
}

void LoginThrottle::RecordSuccess(const std::string& login, const std::string& address) {
    std::lock_guard lock(mu_);
    logins_.erase(Key(login));
    addresses_.erase(address);
}

LoginThrottle& TheLoginThrottle() {
    static LoginThrottle throttle;
    return throttle;
}

}  // namespace orlix::server
