/*
 * Answers the editor's installment request with either a JSON preview or a save. Both build their
 * parts through InstallmentsFromForm, so the preview follows the same rules and gives the same
 * refusals as the save. The preview never reaches the repository; the save hands over all parts in
 * one InsertAll call and reports the outcome in a redirect.
 */
#include "internal/i18n/i18n.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/server/ledger/fluxo_entry_form.h"
#include "internal/server/ledger/fluxo_handlers.h"
#include "internal/server/ledger/fluxo_installments.h"
#include "internal/server/ledger/ledger_outcome.h"
#include "internal/server/ledger/ledger_redirect.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {

// The editor's entry and plan turned into installments, or the refusal's key.
std::optional<std::string_view> InstallmentsFromForm(const Request& req, std::vector<models::Fluxo>& out) {
    models::Fluxo f = EntryFromForm(req);
    // This has to come before BuildInstallments, because CheckEntry writes the amounts into `f`,
    // which EntryFromForm leaves unfilled.
    if (auto refused = CheckEntry(TextFromForm(req), f)) return refused;
    InstallmentPlan plan;
    if (auto refused = ReadInstallmentPlan(req, plan)) return refused;
    return BuildInstallments(f, plan, out);
}

// The preview the form shows before saving: each installment's dates,
// document and amount, or the sentence that refuses them.
void WritePreview(const Request& req, Response& res, const std::vector<models::Fluxo>& parts,
                  std::optional<std::string_view> refused) {
    if (refused) return WriteJson(res, {{"erro", *refused}, {"mensagem", i18n::T(req.user.Lang, *refused)}}, 422);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& p : parts)
        list.push_back({{"data", p.DataMovimento},
                        {"vencimento", p.DataOcorrencia},
                        {"documento", p.NumeroDocumento},
                        {"valor", p.ValorEntrada > 0 ? p.ValorEntrada : p.ValorSaida}});
    WriteJson(res, {{"parcelas", list}});
}

}  // namespace

void handleParcelarFluxo(Server& s, Request& req, Response& res) {
    std::vector<models::Fluxo> parts;
    auto refused = InstallmentsFromForm(req, parts);
    // The preview is answered before the refusal is looked at, so that a refused preview still
    // gets JSON and not a redirect.
    if (req.FormValue("previa") == "1") return WritePreview(req, res, parts, refused);
    if (refused) return Redirect(res, WithFluxoOutcome(req, *refused));
    if (!s.FluxoRepo->InsertAll(parts, req.user)) return Redirect(res, WithFluxoOutcome(req, kFluxoSaveFailedCode));
    // The list has at least two parts here. BuildInstallments set their codes to 0, so reporting
    // the first one's code depends on InsertAll writing it back.
    Redirect(res, WithFluxoOutcome(req, kFluxoSavedCode, parts.front().CodigoFluxo));
}

}  // namespace orlix::server
