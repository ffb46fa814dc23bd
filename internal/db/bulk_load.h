#pragma once
// Loading many rows into one table at once. Keeping every index and trigger
// of the table up to date row by row costs more than the rows themselves;
// a bulk load sets them aside, fills the table, and puts them back in one
// pass at the end. All of it runs inside the caller's transaction, so a
// failure or a crash leaves the table, its indexes and its triggers exactly
// as they were before.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"
#include "internal/db/connection.h"

namespace orlix::db {

// What a table had: the statements that create its indexes and the
// triggers set aside.
struct SuspendedUpkeep {
    std::vector<std::string> indexes;
    std::vector<std::string> triggers;
};

// Drops the table's own indexes (not the primary key) and the triggers
// `rebuilt` picks, and returns how to make them again. Only triggers that
// keep data the caller rebuilds afterwards are set aside: any other trigger
// (one that refuses rows, say) still sees every row. `table` comes from a
// fixed list.
using TriggerFilter = std::function<bool(std::string_view name)>;
Expected<SuspendedUpkeep> SuspendUpkeep(Connection& conn, std::string_view table, const TriggerFilter& rebuilt = {});

// Makes the indexes (each built once over the whole table) and the triggers
// again. Whatever those triggers keep did not see the loaded rows: the
// caller rebuilds it after this.
Status ResumeUpkeep(Connection& conn, const SuspendedUpkeep& upkeep);

}  // namespace orlix::db
