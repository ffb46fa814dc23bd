/*
 * Saves the editor's entry, new or changed, and answers with a redirect in every case. The form
 * becomes a record, CheckEntry validates it and adds the amounts, and SaveFluxo stores it; a
 * refusal or failure travels back as an outcome code.
 */
#include "internal/repository/fluxo_repository.h"
#include "internal/server/ledger/fluxo_entry_form.h"
#include "internal/server/ledger/fluxo_handlers.h"
#include "internal/server/ledger/fluxo_rules.h"
#include "internal/server/ledger/ledger_outcome.h"
#include "internal/server/ledger/ledger_redirect.h"
#include "internal/server/render/render.h"

namespace orlix::server {

void handleSalvarFluxo(Server& s, Request& req, Response& res) {
    // Other methods leave before the form is read, so opening the address as a link saves nothing.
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
    // A new entry starts with code 0, so reporting its real code depends on SaveFluxo writing it
    // into `f`.
    Redirect(res, WithFluxoOutcome(req, kFluxoSavedCode, f.CodigoFluxo));
}

}  // namespace orlix::server
