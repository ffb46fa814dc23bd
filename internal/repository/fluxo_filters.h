#pragma once
// The one place where the ledger's filter record becomes SQL conditions. The
// ledger page, its totals and balances, the dashboard, every report and the
// CSV export narrow their queries through here, so deleted entries and boxes
// reserved to administrators are hidden alike on every screen.
//
// Table alias: `f` for fluxo. The conditions name only `f` columns and one
// subquery on contas, so they fit queries with or without joins.
#include <string>
#include <string_view>
#include <vector>

#include "internal/db/statement.h"
#include "internal/models/records.h"

namespace orlix::repository {

// The rules below take the table reference with its dot ("f." for the
// ledger's alias, "" for an unaliased fluxo) so every query, aliased or not,
// spells the same rule.

// `excluido` holds several legacy encodings: 1, '1', 'S' mean deleted;
// 0, '0', 'N' and NULL mean live. This is the one definition of a deleted
// entry: the rows read for the pages carry its verdict (Fluxo::Deleted).
inline std::string LiveCondition(std::string_view t = "f.") {
    const std::string c = std::string(t) + "excluido";
    return "(" + c + " = 0 OR " + c + " = '0' OR " + c + " = 'N' OR " + c + " IS NULL)";
}
inline std::string DeletedCondition(std::string_view t = "f.") {
    const std::string c = std::string(t) + "excluido";
    return "(" + c + " = 1 OR " + c + " = '1' OR " + c + " = 'S')";
}

// The boxes an ordinary user may see and use. Every rule about reserved boxes
// (listing, balances, change routes, box maintenance) is phrased with this
// subquery so they cannot drift apart.
inline constexpr std::string_view kUnreservedBoxes =
    "SELECT codigocontas FROM contas WHERE administrador IS NULL OR administrador = 0";
// An entry is visible to an ordinary user when it has no box or an unreserved
// one. "No box" is stored as 0 (the start-up repair turns NULL into 0); NULL
// is still accepted for files that were never repaired.
inline std::string VisibleBoxCondition(std::string_view t = "f.") {
    const std::string c = std::string(t) + "codigocontas";
    return "(" + c + " IS NULL OR " + c + " = 0 OR " + c + " IN (" + std::string(kUnreservedBoxes) + "))";
}

// A value expression that counts deleted rows as 0, for sums over entries.
// `column` is a trusted SQL expression, never user input.
std::string LiveAmount(std::string_view column);
// "COALESCE(SUM(…), 0)" of LiveAmount(column) in whole cents: exact over any
// number of rows; read it with Row::Cents.
std::string LiveCentsSum(std::string_view column);

// The ordered conditions, their "?" arguments (texts, in mark order) and the
// conditions joined by " AND " (no WHERE; empty when there is no condition).
struct WhereClause {
    std::vector<std::string> Conditions;
    std::vector<std::string> Args;
    std::string Joined;

    bool Empty() const { return Conditions.empty(); }
    // " WHERE " + Joined, or "" when there is no condition.
    std::string WherePart() const;
    // The arguments ready to bind.
    db::Args Bound() const;
};

// Listing mode (saldoAnterior false) or previous-balance mode (true). Never
// fails and never touches the database.
WhereClause BuildWhere(bool saldoAnterior, const models::FiltrosFluxo& filtros, const models::SessionUser& user);

// "YYYY-MM-DD" of the day before a strictly written YYYY-MM-DD date, followed
// by " 23:59:59"; empty when the text is not such a date.
std::string DayBeforeEnd(std::string_view isoDate);

}  // namespace orlix::repository
