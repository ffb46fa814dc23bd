/*
 * Fills in the running balance row by row and builds the opening row that carries the earlier
 * balance. Sums run in core::Money and become stored doubles again only on output.
 */
#include "internal/repository/fluxo_balance.h"

#include "internal/core/money.h"

namespace orlix::repository {

void ApplyRunningBalance(std::vector<models::Fluxo>& items, double saldoInicial) {
    core::Money saldo = core::Money::FromStored(saldoInicial);
    for (auto& item : items) {
        if (!item.IsSaldoRow && !item.Deleted)
            saldo += core::Money::FromStored(item.ValorEntrada) - core::Money::FromStored(item.ValorSaida);
        item.SaldoLinha = saldo.ToStored();
    }
}

models::Fluxo PreviousBalanceRow(const std::string& periodoMovIni, double saldo) {
    models::Fluxo row;
    // With this flag set, ApplyRunningBalance leaves the amount below out of its sum.
    row.IsSaldoRow = true;
    row.NumeroDocumento = "-";
    row.Historico = "SALDO ANTERIOR";
    row.CaixaNome = "-";
    row.DescricaoPlano = "-";
    row.DescricaoConta = "-";
    row.Cont = "SLD";
    row.DataMovimento = periodoMovIni + " 00:00:00";
    const core::Money amount = core::Money::FromStored(saldo);
    // A balance of -12.50 becomes an exit of 12.50; zero counts as an entry.
    if (amount.IsNegative())
        row.ValorSaida = amount.Abs().ToStored();
    else
        row.ValorEntrada = amount.ToStored();
    return row;
}

}  // namespace orlix::repository
