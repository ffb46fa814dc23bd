#pragma once
// The count and the totals of what a ledger filter selects: the figures
// behind the listing's totals, the previous balance and the dashboard. Read
// from the summary kept beside the ledger (db/fluxo_summary.h) whenever the
// filter names only what it holds; otherwise, and as the reference, by the
// plain query over the ledger.
#include <cstdint>
#include <optional>
#include <string>

#include "internal/core/money.h"
#include "internal/db/connection.h"
#include "internal/models/records.h"
#include "internal/repository/fluxo_filters.h"

namespace orlix::repository {

struct LedgerSums {
    int64_t Count = 0;
    // Deleted entries count but add nothing.
    core::Money Entradas, Saidas;
    friend bool operator==(const LedgerSums&, const LedgerSums&) = default;
};

// What BuildWhere(saldoAnterior, filtros, user) selects.
Expected<LedgerSums> SumSelected(db::Connection& conn, bool saldoAnterior, const models::FiltrosFluxo& filtros,
                                 const models::SessionUser& user);

// What the listing selects and, when it has a period start, what its
// previous balance sums (BuildWhere with saldoAnterior false and true). A
// text search leaves both to the ledger, and fetching every match is what
// costs: the two are then read in one pass over the matches.
struct ListingSums {
    LedgerSums Listing;
    std::optional<LedgerSums> Previous;
};
Expected<ListingSums> SumListingAndPrevious(db::Connection& conn, const models::FiltrosFluxo& filtros,
                                            const models::SessionUser& user);

// The same by the plain query alone.
Expected<LedgerSums> SumSelectedPlain(db::Connection& conn, const WhereClause& where);

// The entries a report filter selects as a row source standing in for
// "fluxo f" in sums grouped by chart line and month: one row per summary
// group or per entry read from the ledger, with the columns plano (chart
// line code), mes (strftime('%Y-%m') of the movement date), e and sd (live
// entries and exits in cents), pq and ps (how many entries have an exit
// above zero, and those exits), peq and pe (the same for entries). nullopt
// when the summary cannot answer.
struct SummedSource {
    std::string Sql;
    db::Args Args;
};
Expected<std::optional<SummedSource>> SummedRowSource(db::Connection& conn, const models::FiltrosFluxo& filtros,
                                                      const models::SessionUser& user);

// The entries a filter selects as rows of dia (strftime('%Y-%m-%d') of the
// movement date, NULL when it reads as no day), e and sd (live entries and
// exits in cents), from the day summary and the few entries it leaves to the
// ledger: the dashboard's day-by-day movement. nullopt when the filter names
// chart lines, a confirmation state or deleted entries, or the summary
// cannot answer.
Expected<std::optional<SummedSource>> SummedDaySource(db::Connection& conn, const models::FiltrosFluxo& filtros,
                                                      const models::SessionUser& user);

// Where a page deep in the movement-date order starts, found by month: the
// rows the filter selects in months wholly before the page are counted and
// summed from the summary, so reaching page 5,000 reads one month of the
// ledger rather than every row before it. The page then reads the rows that
// satisfy `Condition` (an extra bound on the movement date with one mark,
// bound to `Arg`)
// after skipping `Skip` of them, and its carried balance is `Before` plus
// the net of those skipped rows. nullopt when the summary cannot say (the
// filter, entries without a calendar month, an offset past the end).
struct MonthSeek {
    std::string Condition;
    std::string Arg;
    int64_t Skip = 0;
    core::Money Before;
};
Expected<std::optional<MonthSeek>> SeekByMonth(db::Connection& conn, const models::FiltrosFluxo& filtros,
                                               const models::SessionUser& user, int64_t offset, bool descending);

// True when the summary holds every column the filter names (movement dates
// as whole days, boxes, chart lines, situation, deletion state, the
// reserved-box rule); whether the summary is present is checked apart.
bool SummaryCanAnswer(bool saldoAnterior, const models::FiltrosFluxo& filtros, const models::SessionUser& user);

}  // namespace orlix::repository
