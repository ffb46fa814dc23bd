#pragma once
// The one place where the ledger's filter record becomes SQL conditions. The
// ledger page, its totals and balances, the dashboard, every report and the
// CSV export narrow their queries through here, with the rules of
// core/ledger_rules.h.
//
// Table alias: `f` for fluxo. The conditions name only `f` columns and one
// subquery on contas, so they fit queries with or without joins.
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/ledger_rules.h"
#include "internal/db/statement.h"
#include "internal/models/records.h"

namespace orlix::repository {

// The ledger's SQL rules, for the queries of this layer.
using core::DeletedCondition;
using core::kUnreservedBoxes;
using core::LiveAmount;
using core::LiveCentsSum;
using core::LiveCondition;
using core::VisibleBoxCondition;

// The ordered conditions, their "?" arguments (texts, in mark order) and the
// conditions joined by " AND " (no WHERE; empty when there is no condition).
struct WhereClause {
    std::vector<std::string> Conditions;
    std::vector<std::string> Args;
    // How many of Args each condition takes, in order.
    std::vector<size_t> ArgCounts;
    std::string Joined;
    // Whether a condition narrows the movement date in a way the
    // movement-date index can use or evaluate (a period, a date shortcut).
    bool MovementBounded = false;
    // Whether a text search ("contains") narrows the entries through the
    // search index.
    bool TextNarrowed = false;

    bool Empty() const { return Conditions.empty(); }
    // " WHERE " + Joined, or "" when there is no condition.
    std::string WherePart() const;
    // The arguments ready to bind.
    db::Args Bound() const;
};

// `where` with one more condition and its arguments.
WhereClause WithCondition(WhereClause where, std::string condition, std::vector<std::string> args);

// How much of the selection a statement reads: one page (LIMIT) or all of it.
enum class LedgerRead { Page, Whole };

// The ledger table as a statement over `where` in `orderBy` names it: "fluxo
// f", or "fluxo f NOT INDEXED" when reading the table straight through is the
// cheap way. Without a movement-date bound SQLite may still walk the
// movement-date index and fetch each entry from the table in that index's
// order: one scattered read per entry, about ten times slower than reading
// the table in its own order on a ledger typed out of date order. That
// happens when every entry must be fetched — a whole result not in
// movement-date order, or a page sorted on a column the index does not hold.
std::string LedgerTable(const WhereClause& where, std::string_view orderBy, LedgerRead read);

// The table for a page in movement-date order of a text search that
// selects `matches` of about `entries` entries. SQLite fetches every match
// through the search index and sorts them all, one scattered read per match,
// even for page 1 of a common word; walking the movement-date index in order
// and testing each entry's code against the matches stops after the page.
// The walk passes about rowsNeeded * entries / matches index entries, each
// about a tenth of a fetched entry: it is chosen when that costs less.
std::string SearchPageTable(const WhereClause& where, std::string_view orderBy, int64_t rowsNeeded, int64_t matches,
                            int64_t entries);

// Listing mode (saldoAnterior false) or previous-balance mode (true). Never
// fails and never touches the database.
WhereClause BuildWhere(bool saldoAnterior, const models::FiltrosFluxo& filtros, const models::SessionUser& user);

}  // namespace orlix::repository
