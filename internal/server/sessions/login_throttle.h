#pragma once
// Slows down password guessing. Each failed sign-in counts against the
// login and against the address it came from; past a few failures the next
// attempt must wait a growing time, and past many the key is refused for a
// while. Waiting is enforced by refusing early attempts, never by holding a
// request thread asleep. A success clears the login's count.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace orlix::server {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int freeFailures;          // failures allowed before any wait
        int lockFailures;          // failures that lock the key
        std::chrono::seconds firstWait;
        std::chrono::seconds maxWait;
        std::chrono::seconds lockTime;
        std::chrono::seconds forgetAfter;  // a quiet key starts afresh
    };
    static Limits LoginLimits();
    static Limits AddressLimits();  // several people may share an address

    // An empty address is not counted.
    // Seconds the caller must still wait before this login may be tried
    // from this address; 0 when it may be tried now.
    long SecondsToWait(const std::string& login, const std::string& address, Clock::time_point now = Clock::now());
    void RecordFailure(const std::string& login, const std::string& address, Clock::time_point now = Clock::now());
    void RecordSuccess(const std::string& login, const std::string& address);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point last{};
    };
    long Wait(const std::map<std::string, Entry>& table, const std::string& key, const Limits& limits,
              Clock::time_point now) const;
    void Count(std::map<std::string, Entry>& table, const std::string& key, const Limits& limits,
               Clock::time_point now);

    std::mutex mu_;
    std::map<std::string, Entry> logins_, addresses_;
};

// The one throttle of the process.
LoginThrottle& TheLoginThrottle();

}  // namespace orlix::server
