#pragma once
// A running orlix for the live tests of the pages (started by LiveServer),
// with the few HTTP steps they repeat (send a request with a session, read an
// answer's cookie) and looks into its database file.
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/live_server.h"

namespace orlix::testing {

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
    bool ok() const { return server_.ok(); }
    const std::filesystem::path& dataDir() const { return server_.dataDir(); }
    const std::filesystem::path& workDir() const { return server_.workDir(); }
    int port() const { return server_.port(); }
    std::string Output() const { return server_.Output(); }

    // Cookie header text for a session ("orlix_session=...") or "".
    Answer Get(const std::string& path, const std::string& cookies = "",
               const httplib::Headers& extra = {}) const;
    Answer Head(const std::string& path, const std::string& cookies = "") const;
    Answer Post(const std::string& path, const httplib::Params& form, const std::string& cookies = "") const;

    // Logs in through /login; returns "orlix_session=<value>" or "" on failure.
    std::string Login(const std::string& user, const std::string& password) const {
        return server_.Login(user, password);
    }
    std::string LoginAdmin() const { return server_.LoginAdmin(); }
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
    LiveServer server_;
};

}  // namespace orlix::testing
