/*
 * Checks how failed logins are held back, by login name and by address. The current time is handed
 * to each call, so the tests move through waits, lock and forgetting by adding to a variable
 * instead of sleeping.
 */
#include "internal/server/sessions/login_throttle.h"

#include <gtest/gtest.h>

namespace orlix::server {
namespace {

using std::chrono::seconds;

TEST(LoginThrottle, WaitsGrowThenLockThenAreForgotten) {
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    const auto limits = LoginThrottle::LoginLimits();
    // The first failures cost nothing.
    for (int i = 0; i < limits.freeFailures; ++i) {
        EXPECT_EQ(t.SecondsToWait("Admin", "10.0.0.1", now), 0);
        t.RecordFailure("Admin", "10.0.0.1", now);
    }
    // Then each failure doubles the wait, for the login in any letter case
    // and from any address.
    long previous = 0;
    // The free failures are already recorded when this loop starts, so it brings the total to
    // lockFailures. Waits may repeat once they reach maxWait, hence "not smaller" instead of
    // "larger".
    for (int i = limits.freeFailures; i < limits.lockFailures; ++i) {
        long wait = t.SecondsToWait("admin", "10.0.0.2", now);
        SCOPED_TRACE(i);
        EXPECT_GT(wait, 0);
        EXPECT_GE(wait, previous);
        EXPECT_LE(wait, limits.maxWait.count());
        previous = wait;
        now += seconds(wait);
        EXPECT_EQ(t.SecondsToWait("admin", "10.0.0.2", now), 0) << "after the wait the login may be tried";
        t.RecordFailure("admin", "10.0.0.2", now);
    }
    EXPECT_EQ(t.SecondsToWait("ADMIN", "10.0.0.3", now), limits.lockTime.count());
    EXPECT_EQ(t.SecondsToWait("other", "10.0.0.3", now), 0) << "other logins are not held back";
    // Counted from the last failure, which was recorded at this same time.
    now += limits.forgetAfter;
    EXPECT_EQ(t.SecondsToWait("admin", "10.0.0.3", now), 0);
}

TEST(LoginThrottle, AnAddressGuessingManyLoginsIsHeldBackAndASuccessClearsTheLogin) {
    LoginThrottle t;
    auto now = LoginThrottle::Clock::now();
    const auto limits = LoginThrottle::AddressLimits();
    // Each failure uses a new login, so no login collects more than one and only the address can
    // cause the wait.
    for (int i = 0; i < limits.freeFailures; ++i) t.RecordFailure("login" + std::to_string(i), "10.0.0.9", now);
    EXPECT_GT(t.SecondsToWait("someone", "10.0.0.9", now), 0);
    EXPECT_EQ(t.SecondsToWait("someone", "10.0.0.8", now), 0);

    // Uses an address without earlier failures, so the wait comes from these five alone.
    for (int i = 0; i < 5; ++i) t.RecordFailure("maria", "10.0.0.7", now);
    EXPECT_GT(t.SecondsToWait("maria", "10.0.0.7", now), 0);
    t.RecordSuccess("maria", "10.0.0.7");
    EXPECT_EQ(t.SecondsToWait("maria", "10.0.0.7", now), 0);
}

}  // namespace
}  // namespace orlix::server
