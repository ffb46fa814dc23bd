#pragma once
#include <memory>
#include <string>

#include "internal/db/database.h"

namespace orlix::db {

// Opens the database file (created when missing), migrates its schema and
// seeds the initial data. The handle lives for the whole run, or until a
// restore or rebuild replaces it.
Expected<std::shared_ptr<Database>> InitDB(const std::string& path);

// Absolute form of a path against the working directory (unchanged when that
// fails).
std::string AbsolutePath(const std::string& path);

}  // namespace orlix::db
