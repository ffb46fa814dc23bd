#include "internal/repository/fluxo_balance.h"

#include <cmath>

namespace orlix::repository {

void ApplyRunningBalance(std::vector<models::Fluxo>& items, double saldoInicial) {
    double saldo = saldoInicial;
    for (auto& item : items) {
        if (!item.IsSaldoRow && !item.Deleted) saldo += item.ValorEntrada - item.ValorSaida;
        item.SaldoLinha = saldo;
    }
}

models::Fluxo PreviousBalanceRow(const std::string& periodoMovIni, double saldo) {
    models::Fluxo row;
    row.IsSaldoRow = true;
    row.NumeroDocumento = "-";
    row.Historico = "SALDO ANTERIOR";
    row.CaixaNome = "-";
    row.DescricaoPlano = "-";
    row.DescricaoConta = "-";
    row.Cont = "SLD";
    row.DataMovimento = periodoMovIni + " 00:00:00";
    if (saldo >= 0) row.ValorEntrada = saldo;
    else row.ValorSaida = std::fabs(saldo);
    return row;
}

}  // namespace orlix::repository
