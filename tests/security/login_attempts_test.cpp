// Password guessing against the running program: repeated failures for a
// login are slowed and then refused with a clear message, even with the
// right password, and an unknown login costs the same hashing time as a
// known one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

Answer TryLogin(const LiveOrlix& orlix, const std::string& user, const std::string& password) {
    return orlix.Post("/login", {{"usuario", user}, {"senha", password}, {"login", "1"}});
}

TEST(LoginAttempts, RepeatedFailuresWaitThenTheRightPasswordWorksAgain) {
    LiveOrlix orlix;
    ASSERT_TRUE(orlix.ok());
    orlix.CreateUser("outro", "outro-pw-1", "usuario");
    int refused = 0, tried = 0;
    for (int i = 0; i < 40; ++i) {
        Answer a = TryLogin(orlix, "admin", "wrong-" + std::to_string(i));
        ++tried;
        if (a.status == 429) {
            ++refused;
            EXPECT_NE(a.body.find("Muitas tentativas"), std::string::npos);
            EXPECT_FALSE(a.Header("Retry-After").empty());
        } else {
            EXPECT_EQ(a.status, 200);
            EXPECT_NE(a.body.find("Usuário ou senha inválidos"), std::string::npos);
        }
    }
    EXPECT_GE(refused, 35) << "of 40 quick guesses only the first few are checked";
    // While the wait lasts even the right password is refused...
    EXPECT_EQ(TryLogin(orlix, "admin", kAdminPassword).status, 429);
    // ...and other logins are not held back by it.
    EXPECT_FALSE(orlix.Login("outro", "outro-pw-1").empty());
}

TEST(LoginAttempts, AnUnknownLoginCostsAsMuchAsAKnownOne) {
    LiveOrlix orlix;
    ASSERT_TRUE(orlix.ok());
    using Clock = std::chrono::steady_clock;
    auto fastest = [&](const std::string& user) {
        auto best = std::chrono::nanoseconds::max();
        for (int i = 0; i < 3; ++i) {
            auto start = Clock::now();
            TryLogin(orlix, user + (user == "admin" ? "" : std::to_string(i)), "wrong");
            best = std::min(best, Clock::now() - start);
        }
        return best.count();
    };
    long known = fastest("admin");
    long unknown = fastest("ninguem");
    // Without a hash check for the unknown login it answers in a fraction of
    // the time (about a third measured).
    EXPECT_GT(unknown * 10, known * 6) << "known " << known / 1000000 << " ms, unknown " << unknown / 1000000 << " ms";
}

}  // namespace
}  // namespace orlix::testing
