#pragma once
#include "internal/db/database.h"

namespace orlix::db {

// The initial administrator password printed in the manual; every copy of
// the program knows it, so it must not guard a server other machines reach.
inline constexpr const char* kBuiltInAdminPassword = "vokra582";

// The administrator password a seeded account gets: ORLIX_ADMIN_PASSWORD or
// the built-in default.
std::string ConfiguredAdminPassword();

// Adds an administrator when none exists and, when there is no cash box at
// all, the starter boxes, chart lines and sample entries (in one
// transaction). A failure is logged, never fatal: a start must not fail here.
void seedInitialData(Database& db);

}  // namespace orlix::db
