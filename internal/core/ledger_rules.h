#pragma once
// The ledger's rules as SQL, defined once: which entry is deleted, which box
// is reserved to administrators, and how an entry meets its box and chart
// line. The ledger page, its totals and balances, the dashboard, every
// report, the programmes and the exports all phrase their queries with these,
// so deleted entries and reserved boxes are hidden alike on every screen.
//
// The rules take the table reference with its dot ("f." for the ledger's
// alias, "" for an unaliased fluxo). Every piece is trusted SQL text; none
// carries user input.
#include <string>
#include <string_view>

#include "internal/core/money.h"

namespace orlix::core {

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

// A box of `contas` an ordinary user may see and use, and the codes of all
// such boxes. Every rule about reserved boxes (listing, balances, change
// routes, box maintenance) is phrased with these so they cannot drift apart.
inline constexpr std::string_view kUnreservedBox = "administrador IS NULL OR administrador = 0";
inline constexpr std::string_view kUnreservedBoxes =
    "SELECT codigocontas FROM contas WHERE administrador IS NULL OR administrador = 0";
static_assert(kUnreservedBoxes.ends_with(kUnreservedBox));
// An entry is visible to an ordinary user when it has no box or an unreserved
// one. "No box" is stored as 0 (the start-up repair turns NULL into 0); NULL
// is still accepted for files that were never repaired.
inline std::string VisibleBoxCondition(std::string_view t = "f.") {
    const std::string c = std::string(t) + "codigocontas";
    return "(" + c + " IS NULL OR " + c + " = 0 OR " + c + " IN (" + std::string(kUnreservedBoxes) + "))";
}

// A value expression that counts deleted rows (of alias f) as 0, for sums
// over entries.
inline std::string LiveAmount(std::string_view column) {
    return "CASE WHEN " + DeletedCondition() + " THEN 0 ELSE " + std::string(column) + " END";
}
// "COALESCE(SUM(…), 0)" of LiveAmount(column) in whole cents: exact over any
// number of rows; read it with db::Row::Cents.
inline std::string LiveCentsSum(std::string_view column) {
    return "COALESCE(" + SqlCentsSum(LiveAmount(column)) + ", 0)";
}

// The entry `f` with its chart line `p` and its box `c`; an entry naming
// neither still counts.
inline constexpr std::string_view kJoinChartLine =
    " LEFT JOIN planodecontas p ON f.codigoplanodecontas = p.CodigoPlanoDeContas";
inline constexpr std::string_view kJoinBox = " LEFT JOIN contas c ON f.codigocontas = c.codigocontas";

}  // namespace orlix::core
