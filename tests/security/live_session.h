#pragma once
// One running orlix for the hostile-input tests: a stand-in opener on PATH
// (so nothing opens on the desktop), secrets placed beside the served
// folders, an administrator session, and the checks every answer gets.
#include <httplib.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "tests/server_core/live_orlix.h"
#include "tests/support/temp_dir.h"

namespace orlix::testing {

inline constexpr const char* kSecretText = "secret-text-that-must-never-be-served";

// Percent-encodes every byte but letters and digits.
std::string Encode(const std::string& text);
std::string Query(const std::multimap<std::string, std::string>& params);

class HostileSession {
public:
    HostileSession();
    bool ok() const { return live_ && live_->ok() && !cookie_.empty(); }
    const LiveOrlix& live() const { return *live_; }
    const std::string& cookie() const { return cookie_; }
    // Every xdg-open call the server made (one path a line).
    std::string OpenerLog() const;

    Answer Get(const std::string& target) const { return live_->Get(target, cookie_); }
    Answer Post(const std::string& path, const httplib::Params& form) const {
        return live_->Post(path, form, cookie_);
    }
    Answer Upload(const std::string& path, const httplib::MultipartFormDataItems& items) const;

    // Records the database-error-like texts a page shows before any hostile
    // input (help texts, diagnostics), so that only new ones count.
    void RecordBaseline(const std::string& target);
    // Fails the current test when the answer is a server failure, splits a
    // header, or (for HTML) shows a value unescaped or a new database error.
    void Check(const Answer& a, const std::string& what) const;

private:
    TempDir opener_;
    std::unique_ptr<LiveOrlix> live_;
    std::string cookie_;
    std::set<std::string> baseline_;  // texts some page shows before any hostile input
};

}  // namespace orlix::testing
