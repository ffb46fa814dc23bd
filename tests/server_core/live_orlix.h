#pragma once
// A running orlix for live tests: its own port, data directory and working
// directory, a fixed session key, and the few HTTP steps the tests repeat
// (log in, send a request with a session, read an answer's cookie).
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orlix::testing {

inline constexpr const char* kAdminPassword = "admin-pw-1";

struct Answer {
    int status = 0;
    std::string location;
    std::string body;
    httplib::Headers headers;
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
    // The value a Set-Cookie of the answer gives the cookie ("" when none).
    std::string Cookie(const std::string& name) const;
    bool SetsCookie(const std::string& name) const;
    std::string SetCookieLine(const std::string& name) const;
};

class LiveOrlix {
public:
    // beforeStart may put files into the working directory (workDir()).
    explicit LiveOrlix(const std::function<void(const std::filesystem::path& workDir)>& beforeStart = {});
    bool ok() const { return ok_; }
    const std::filesystem::path& dataDir() const { return data_.path(); }
    const std::filesystem::path& workDir() const { return work_.path(); }
    int port() const { return port_; }

    // Cookie header text for a session ("orlix_session=...") or "".
    Answer Get(const std::string& path, const std::string& cookies = "",
               const httplib::Headers& extra = {}) const;
    Answer Head(const std::string& path, const std::string& cookies = "") const;
    Answer Post(const std::string& path, const httplib::Params& form, const std::string& cookies = "") const;

    // Logs in through /login; returns "orlix_session=<value>" or "" on failure.
    std::string Login(const std::string& user, const std::string& password) const;
    std::string LoginAdmin() const { return Login("admin", kAdminPassword); }
    // Creates an account as the administrator (through /usuarios/salvar).
    void CreateUser(const std::string& login, const std::string& password, const std::string& perfil) const;
    // The id of an account (0 when none), and other looks into the database
    // file while the server runs.
    int64_t UserId(const std::string& login) const;
    int64_t QueryInt(const std::string& sql, const std::string& arg = "") const;
    std::string QueryText(const std::string& sql, const std::string& arg) const;
    // Changes the file behind the program's back, for states its pages refuse
    // to create; false when the statement failed.
    bool Exec(const std::string& sql) const;

private:
    std::unique_ptr<httplib::Client> Client() const;
    TempDir data_, work_;
    int port_ = 0;
    std::unique_ptr<OrlixProcess> proc_;
    bool ok_ = false;
};

}  // namespace orlix::testing
