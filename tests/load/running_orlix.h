#pragma once
// The built orlix serving one given database file for the load and crash
// tests, and the password its copied databases are given so they can be
// logged into.
#include <string>

#include "tests/support/live_server.h"

namespace orlix::testing {

inline constexpr const char* kTrafficAdminPassword = "traffic-admin-pw";

// How the load and crash tests start orlix (a LiveServer): over the given
// database file, data folder (backups, saida, templates) and working folder,
// with the traffic's administrator password and a longer start time-out for
// big ledgers.
LiveOptions TrafficOptions(const std::string& dbPath, const std::string& dataDir, const std::string& workDir);

// Sets the administrator's password in a database file that has not been
// opened by a running orlix, so a copied database can be logged into.
bool SetAdminPassword(const std::string& dbPath, const std::string& password);

}  // namespace orlix::testing
