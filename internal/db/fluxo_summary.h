#pragma once
// Counts and sums of the ledger kept beside it, by month of movement, box,
// chart line, confirmation and deletion state. SQLite triggers on fluxo keep
// them in step inside the writing transaction, so every writer (the program's
// own, an import, an outside tool) leaves them exact and a killed process
// cannot leave the ledger and its sums apart.
//
// Columns of fluxo_resumo:
//   mes           "YYYY-MM" when datamovimento is text starting "YYYY-MM-"
//                 (digits) and naming that month of the calendar; NULL for
//                 any other value, so such rows are always read from the
//                 ledger itself
//   codigocontas, codigoplanodecontas   as stored in the entry
//   confirmado    1 when confirmacao = 1, 0 when 0 or NULL, 2 otherwise
//   situacao      0 live, 1 deleted, 2 neither (core/ledger_rules.h)
//   quantidade, entradas, saidas   count and whole cents, each row rounded
//                 as core::SqlCentsSum rounds it; deleted rows included
//   positivas_qtd, positivas   count and exits of the entries whose exit
//                 is above zero
//   entradas_positivas_qtd, entradas_positivas   the same for entries
//
// Columns of fluxo_resumo_dia, the same by day and box only:
//   dia           "YYYY-MM-DD" when datamovimento is text starting with that
//                 calendar day (as strftime reads it); entries without one
//                 have no row and are read from the ledger
//   codigocontas, situacao, quantidade, entradas, saidas   as above
#include <span>
#include <string>
#include <string_view>

#include "internal/db/connection.h"

namespace orlix::db {

inline constexpr std::string_view kSummaryTable = "fluxo_resumo";

// The entries whose movement date has no calendar day, the few the
// summaries leave to the ledger. Every date with a day has a month, so the
// entries without a month are found among these too. SQLite does not see
// that a query's own date test implies this index's condition (the date
// functions block that proof), so readers name it; the summaries count as
// current only while it exists.
inline constexpr std::string_view kDaylessIndex = "idx_fluxo_sem_dia";

// The triggers on fluxo that keep the summary. A bulk load may drop them
// for its run (db/bulk_load.h) and must end with RebuildSummaries.
std::span<const std::string_view> SummaryTriggers();

// The summary's month key of a stored movement date (`column` is trusted SQL
// such as "f.datamovimento"); NULL when the value is not such a date.
std::string SummaryMonth(std::string_view column);
// True (1) for the stored movement dates that have a month key.
std::string HasSummaryMonth(std::string_view column);
// The day summary's key, and whether a stored movement date has one.
std::string SummaryDay(std::string_view column);
std::string HasSummaryDay(std::string_view column);

// True when the table, its triggers and the current layout's version are all
// there, so the summary is exact and may answer instead of the ledger.
Expected<bool> SummariesCurrent(Connection& conn);

// Creates the table and triggers and fills them from the ledger when they
// are missing or from an older layout; a file that has them current costs
// one small query. Prints a progress line when the rebuild is long.
Status EnsureSummaries(Connection& conn);

// Drops and refills the summary from the ledger in one transaction (after a
// bulk load that ran without the triggers, or on request).
Status RebuildSummaries(Connection& conn);

// Rows of the summary that differ from a fresh count of the ledger (0 when
// exact). An error when the summary cannot be read at all.
Expected<int64_t> SummaryMismatches(Connection& conn);

}  // namespace orlix::db
