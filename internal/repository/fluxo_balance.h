#pragma once
#include <vector>

#include "internal/models/records.h"

namespace orlix::repository {

// Gives every item the balance after it, starting from saldoInicial (the
// listing's Totais.SaldoInicial). The synthetic row and deleted rows add
// nothing and show the balance before them.
void ApplyRunningBalance(std::vector<models::Fluxo>& items, double saldoInicial);

// The synthetic "SALDO ANTERIOR" row that opens page 1 when asked for.
models::Fluxo PreviousBalanceRow(const std::string& periodoMovIni, double saldo);

}  // namespace orlix::repository
