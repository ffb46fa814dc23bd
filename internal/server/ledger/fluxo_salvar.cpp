#include "internal/repository/fluxo_repository.h"
#include "internal/server/ledger/fluxo_handlers.h"
#include "internal/server/ledger/fluxo_rules.h"
#include "internal/server/ledger/ledger_form.h"
#include "internal/server/ledger/ledger_outcome.h"
#include "internal/server/ledger/ledger_redirect.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {

int64_t EntryCode(const Request& req) {
    if (req.FormValue("gravar_copia") == "1") return 0;  // save as a copy: always a new entry
    int64_t codigo = IntOrZero(req.FormValue("codigofluxo"));
    return codigo != 0 ? codigo : IntOrZero(req.FormValue("codigofluxo_editar"));
}

// The language the amounts were typed in: the page's own (sent with the
// form, so a language switched in another window meanwhile does not change
// how "1.234" reads), else the user's.
std::string TypedLanguage(const Request& req) {
    std::string lang = req.FormValue("lang");
    return lang == "pt" || lang == "en" || lang == "es" ? lang : req.user.Lang;
}

EntryText TextFromForm(const Request& req) {
    return {TypedLanguage(req),           req.FormValue("valorentrada"),   req.FormValue("valorsaida"),
            req.FormValue("datamovimento"), req.FormValue("dataocorrencia"), req.FormValue("historico")};
}

models::Fluxo EntryFromForm(const Request& req) {
    models::Fluxo f;
    f.CodigoFluxo = EntryCode(req);
    f.CodigoContas = IntOrZero(req.FormValue("codigocontas"));
    f.CodigoPlanoContas = IntOrZero(req.FormValue("codigoplanodecontas"));
    f.Confirmacao = req.FormValue("confirmacao") == "1" || req.FormValue("baixado") == "1" ? 1 : 0;
    f.DataMovimento = req.FormValue("datamovimento");
    f.NumeroDocumento = req.FormValue("numerodocumento");
    f.Historico = req.FormValue("historico");
    f.DataOcorrencia = req.FormValue("dataocorrencia");
    f.Observacao = req.FormValue("observacao");
    return f;
}

}  // namespace

void handleSalvarFluxo(Server& s, Request& req, Response& res) {
    if (!req.IsPost()) return Redirect(res, "/");
    models::Fluxo f = EntryFromForm(req);
    if (auto refused = CheckEntry(TextFromForm(req), f)) return Redirect(res, WithFluxoOutcome(req, *refused));
    // The ledger's editor has no observation field: an update from it keeps
    // the observation already stored instead of erasing it.
    auto observacao = req.HasFormValue("observacao") ? repository::Observacao::Replace
                                                     : repository::Observacao::KeepStored;
    auto saved = s.FluxoRepo->SaveFluxo(f, req.user, observacao);
    if (!saved) {
        bool gone = saved.error().Is(ErrorCode::NotFound);
        return Redirect(res, WithFluxoOutcome(req, gone ? kFluxoNotFoundCode : kFluxoSaveFailedCode));
    }
    Redirect(res, WithFluxoOutcome(req, kFluxoSavedCode, f.CodigoFluxo));
}

}  // namespace orlix::server
