#pragma once
// The occurrences of a recurrence and the way they become ledger entries,
// inside a transaction the caller holds.
#include <string>
#include <vector>

#include "internal/db/connection.h"
#include "internal/repository/recorrencia_repository.h"

namespace orlix::repository {

// The days of `r` from `from` to `horizon`, both included, within its end.
std::vector<core::Day> OccurrenceDays(const Recorrencia& r, core::Day from, core::Day horizon);

// The last day materialised: `months` after today.
core::Day HorizonDay(int months);

// Creates the pending entry of every occurrence of `r` from `desde` to the
// horizon that has none yet, stamped with `usuario`.
Status Materialise(db::Connection& conn, const Recorrencia& r, const std::string& desde, int horizonMonths,
                   const std::string& usuario);

// The pending entry of an occurrence as `r` describes it, on `day`.
models::Fluxo OccurrenceEntry(const Recorrencia& r, const std::string& day);

// "(f.confirmacao IS NULL OR f.confirmacao <> 1)": an entry not yet settled.
inline constexpr std::string_view kPendingEntry = "(f.confirmacao IS NULL OR f.confirmacao <> 1)";

}  // namespace orlix::repository
