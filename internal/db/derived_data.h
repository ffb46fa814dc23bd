#pragma once
// The data kept from the ledger's entries by triggers on fluxo, in the same
// transaction as every write: the summaries (fluxo_summary.h) and the text
// search index (search_index.h). A bulk load sets those triggers aside and
// rebuilds the data once at the end.
#include <string_view>

#include "internal/db/connection.h"

namespace orlix::db {

// One of the triggers that keep derived data.
bool KeepsDerivedData(std::string_view trigger);

// Rebuilds every piece of derived data from fluxo, inside the caller's
// transaction.
Status RebuildDerivedData(Connection& conn);

}  // namespace orlix::db
