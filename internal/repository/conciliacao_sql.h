#pragma once
// SQL pieces the reconciliation repository shares between its files.
#include <string>
#include <string_view>

#include "internal/core/money.h"
#include "internal/db/connection.h"
#include "internal/models/records.h"

namespace orlix::repository {

// A reconciled line (alias l) whose batch has not been undone.
inline constexpr std::string_view kBatchInForce = "l.lote IN (SELECT lote FROM conciliacao_lote WHERE desfeito = 0)";
// The entries such lines settled or created.
inline constexpr std::string_view kReconciledEntries =
    "SELECT l.codigofluxo FROM conciliacao_linha l WHERE l.lote IN (SELECT lote FROM conciliacao_lote WHERE "
    "desfeito = 0)";
// An entry's (alias f) net amount in whole cents, as the ledger's totals count it.
inline std::string EntryCents() {
    return "(" + core::SqlCents("COALESCE(f.valorentrada, 0)") + " - " + core::SqlCents("COALESCE(f.valorsaida, 0)") +
           ")";
}

// CheckBox inside a transaction already open.
Status CheckBoxIn(db::Connection& conn, int64_t codigocontas, const models::SessionUser& user);

}  // namespace orlix::repository
