/*
 * Turns one entry into its dated and numbered installments without storing them.
 * ReadInstallmentPlan checks the form's plan, and BuildInstallments then copies the entry once per
 * part. The second relies on the first for a count of at least 2, and on CheckEntry for exactly
 * one amount above zero.
 */
#include "internal/server/ledger/fluxo_installments.h"

#include <string>

#include "internal/server/ledger/fluxo_rules.h"
#include "internal/server/ledger/ledger_form.h"

namespace orlix::server {
namespace {

// The amount of each part: the total split to the cent, or the same amount repeated.
std::vector<core::Money> PartAmounts(double typed, const InstallmentPlan& plan) {
    const core::Money amount = core::Money::FromStored(typed);
    if (plan.amountIsTotal) return core::SplitTotal(amount, plan.count);
    // Here the typed amount is the price of one part: 50.00 with 3 parts books 150.00 in all.
    return std::vector<core::Money>(static_cast<size_t>(plan.count), amount);
}

std::string NthDateText(const std::string& start, core::Step step, int index) {
    // Only the first ten characters are read, so a time after the date is dropped. Each date is
    // counted from the start date, not from the part before, and unreadable text comes back as it
    // was for IsEntryDate to refuse.
    auto day = core::ParseIsoDay(std::string_view(start).substr(0, 10));
    return day ? core::IsoDay(core::NthDate(*day, step, index)) : start;
}

}  // namespace

std::optional<std::string_view> ReadInstallmentPlan(const Request& req, InstallmentPlan& plan) {
    const int64_t count = IntOrZero(req.FormValue("parcelas"));
    // The range is checked on the 64-bit value, before the cast to int below; a missing parcelas
    // reads 0 and is refused here.
    if (count < kMinInstallments || count > kMaxInstallments) return kInstallmentsCountInvalid;
    auto interval = core::ParseInterval(req.FormValue("intervalo"));
    if (!interval || *interval == core::Interval::Yearly) return kInstallmentsIntervalInvalid;
    const int64_t every = IntOrZero(req.FormValue("intervalo_dias"));
    if (*interval == core::Interval::Days && (every < 1 || every > 366)) return kInstallmentsIntervalInvalid;
    plan.count = static_cast<int>(count);
    plan.step = {*interval, static_cast<int>(every)};
    plan.amountIsTotal = req.FormValue("valor_total") == "1";
    return std::nullopt;
}

std::optional<std::string_view> BuildInstallments(const models::Fluxo& entry, const InstallmentPlan& plan,
                                                  std::vector<models::Fluxo>& out) {
    const bool isEntry = entry.ValorEntrada > 0;
    const auto amounts = PartAmounts(isEntry ? entry.ValorEntrada : entry.ValorSaida, plan);
    // Only the last part is looked at, so this relies on SplitTotal leaving no earlier part
    // smaller than it.
    if (amounts.back() <= core::Money()) return kInstallmentsTooSmall;
    const std::string due = entry.DataOcorrencia.empty() ? entry.DataMovimento : entry.DataOcorrencia;
    const std::string suffix = "/" + std::to_string(plan.count);
    out.clear();
    for (int i = 0; i < plan.count; ++i) {
        models::Fluxo part = entry;
        part.CodigoFluxo = 0;
        part.Confirmacao = 0;
        part.DataMovimento = NthDateText(entry.DataMovimento, plan.step, i);
        part.DataOcorrencia = NthDateText(due, plan.step, i);
        // Later parts can run past the last allowed year: from 2100-12-15 in steps of 30 days, the
        // second falls on 2101-01-14. The parts built so far stay in `out`, so callers must ignore
        // it on a refusal.
        if (!IsEntryDate(part.DataMovimento) || !IsEntryDate(part.DataOcorrencia)) return kEntryDateInvalid;
        const std::string number = std::to_string(i + 1) + suffix;
        // With three parts, document "NF 12" becomes "NF 12 1/3" on the first, and an empty one
        // becomes "1/3".
        part.NumeroDocumento = entry.NumeroDocumento.empty() ? number : entry.NumeroDocumento + " " + number;
        (isEntry ? part.ValorEntrada : part.ValorSaida) = amounts[static_cast<size_t>(i)].ToStored();
        out.push_back(std::move(part));
    }
    return std::nullopt;
}

}  // namespace orlix::server
