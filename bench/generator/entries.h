#pragma once
// Ledger entries with realistic variety: five years of dates ending in the
// current year, skewed use of boxes and chart lines, 70% confirmed, 2%
// deleted, varied histories and document numbers, a few observations.
#include <cstdint>

#include "internal/core/expected.h"
#include "internal/db/connection.h"

namespace orlix::gen {

// Inserts `count` entries through one prepared statement (the caller holds
// the transaction). The same seed gives the same ledger.
Status WriteEntries(db::Connection& conn, int64_t count, uint64_t seed = 20270110);

}  // namespace orlix::gen
