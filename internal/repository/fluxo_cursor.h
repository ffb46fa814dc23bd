#pragma once
// Paging the ledger by position instead of by count: the rows that come
// after a given entry in the listing's order. SQLite finds that place
// through the index, so a page deep in a large ledger costs what the second
// page costs, where OFFSET reads and drops every row before it.
#include <optional>
#include <string>
#include <string_view>

#include "internal/db/connection.h"

namespace orlix::repository {

// The last row a page shows: its entry code and its running balance as that
// page printed it, in whole cents.
struct ShownRow {
    int64_t Codigo = 0;
    int64_t SaldoCentavos = 0;
};

struct AfterRow {
    std::string sql;  // a condition on the listing's aliases (f, c, p)
    db::Args args;    // the entry's own values, bound with their stored types
};

// "Comes after entry `code` in the order of `sortCols`" (fluxo_sort.h), with
// NULLs and ties placed exactly as the ORDER BY places them; nothing when the
// entry no longer exists.
Expected<std::optional<AfterRow>> AfterRowCondition(db::Connection& conn, std::string_view sortCols, int64_t code);

}  // namespace orlix::repository
