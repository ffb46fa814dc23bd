/*
 * Saves the ledger form, as a new entry or over an existing one. The handler builds a
 * models::Fluxo from the request's fields, hands it to SaveFluxo with the acting user, and
 * redirects whatever the save returned. A CodigoFluxo of 0 means a new entry.
 */
#include "internal/repository/fluxo_repository.h"
#include "internal/server/fluxo_handlers.h"
#include "internal/server/ledger_form.h"
#include "internal/server/ledger_redirect.h"
#include "internal/server/render.h"

namespace orlix::server {
namespace {

int64_t EntryCode(const Request& req) {
    if (req.FormValue("gravar_copia") == "1") return 0;  // save as a copy: always a new entry
    int64_t codigo = IntOrZero(req.FormValue("codigofluxo"));
    // With codigofluxo 0 and codigofluxo_editar 7 the result is 7; when neither gives a code, the
    // result is 0.
    return codigo != 0 ? codigo : IntOrZero(req.FormValue("codigofluxo_editar"));
}

models::Fluxo EntryFromForm(const Request& req) {
    models::Fluxo f;
    f.CodigoFluxo = EntryCode(req);
    f.CodigoContas = IntOrZero(req.FormValue("codigocontas"));
    f.CodigoPlanoContas = IntOrZero(req.FormValue("codigoplanodecontas"));
    f.ValorEntrada = ValorFromForm(req.FormValue("valorentrada"));
    f.ValorSaida = ValorFromForm(req.FormValue("valorsaida"));
    f.Confirmacao = req.FormValue("confirmacao") == "1" || req.FormValue("baixado") == "1" ? 1 : 0;
    f.DataMovimento = req.FormValue("datamovimento");
    f.NumeroDocumento = req.FormValue("numerodocumento");
    f.Historico = req.FormValue("historico");
    f.DataOcorrencia = req.FormValue("dataocorrencia");
    // A missing field and an empty one both read as "" here; the handler tells them apart with
    // HasFormValue.
    f.Observacao = req.FormValue("observacao");
    return f;
}

}  // namespace

void handleSalvarFluxo(Server& s, Request& req, Response& res) {
    // FormValue also reads the query, so without this test merely opening a link with the fields
    // in it would save an entry.
    if (!req.IsPost()) return Redirect(res, "/");
    models::Fluxo f = EntryFromForm(req);
    // The ledger's editor has no observation field: an update from it keeps
    // the observation already stored instead of erasing it.
    auto observacao = req.HasFormValue("observacao") ? repository::Observacao::Replace
                                                     : repository::Observacao::KeepStored;
    (void)s.FluxoRepo->SaveFluxo(f, req.user, observacao);
    Redirect(res, getRedirectURL(req));
}

}  // namespace orlix::server
