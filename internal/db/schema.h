#pragma once
#include <span>
#include <string_view>

#include "internal/db/connection.h"

namespace orlix::db {

// The eight tables in creation order, each as CREATE TABLE IF NOT EXISTS.
std::span<const std::string_view> TableDDL();

// The names of the eight tables, in creation order.
std::span<const std::string_view> TableNames();

// Creates missing tables, adds the columns older files lack and repairs the
// NULLs older data left behind. Only a failed table creation is an error.
Status migrateSchema(Connection& conn);

}  // namespace orlix::db
