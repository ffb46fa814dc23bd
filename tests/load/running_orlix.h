#pragma once
// The built orlix serving one given database file, started the way a user
// would (no browser), with a known administrator password and session key,
// and the login that the traffic of the load and crash tests needs.
#include <memory>
#include <string>

#include "tests/support/process.h"

namespace orlix::testing {

inline constexpr const char* kTrafficAdminPassword = "traffic-admin-pw";

class RunningOrlix {
public:
    // dataDir holds the program's folders (backups, saida, templates);
    // dbPath is the database file it opens, created and seeded when missing.
    RunningOrlix(const std::string& dbPath, const std::string& dataDir, const std::string& workDir);
    bool ok() const { return ok_; }
    int port() const { return port_; }
    OrlixProcess& process() { return *proc_; }

    // "orlix_session=..." for the administrator, or "" when the login failed.
    std::string LoginAdmin() const;

private:
    int port_ = 0;
    std::unique_ptr<OrlixProcess> proc_;
    bool ok_ = false;
};

// Sets the administrator's password in a database file that has not been
// opened by a running orlix, so a copied database can be logged into.
bool SetAdminPassword(const std::string& dbPath, const std::string& password);

}  // namespace orlix::testing
