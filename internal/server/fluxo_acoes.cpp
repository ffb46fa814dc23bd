/*
 * Confirms, deletes or restores one existing ledger entry. Each handler finds the entry with
 * TargetCode, calls the repository with the acting user and redirects to the address from
 * getRedirectURL. A code that is not positive skips the repository call, and the call's result
 * does not affect the redirect.
 */
#include "internal/repository/fluxo_repository.h"
#include "internal/server/fluxo_handlers.h"
#include "internal/server/ledger_form.h"
#include "internal/server/ledger_redirect.h"
#include "internal/server/login_language.h"
#include "internal/server/render.h"

namespace orlix::server {
namespace {

// The entry a confirm, delete or restore acts on: query id, form id, form codigofluxo.
int64_t TargetCode(const Request& req) {
    // Only 0 moves on to the next source; a negative code is kept and then dropped by the callers'
    // test.
    int64_t codigo = IntOrZero(req.Query("id"));
    if (codigo == 0) codigo = IntOrZero(req.FormValue("id"));
    if (codigo == 0) codigo = IntOrZero(req.FormValue("codigofluxo"));
    return codigo;
}

std::string Acao(const Request& req) {
    std::string acao = LowerAscii(TrimSpace(req.Query("acao")));
    return acao.empty() ? LowerAscii(TrimSpace(req.FormValue("acao"))) : acao;
}

}  // namespace

void handleConfirmarFluxo(Server& s, Request& req, Response& res) {
    int64_t codigo = TargetCode(req);
    if (codigo > 0) {
        // Repeating baixar or estornar asks for the same state again, while anything else,
        // including no acao, toggles, so a repeated request flips it back.
        std::string acao = Acao(req);
        if (acao == "baixar") (void)s.FluxoRepo->SetConfirmacao(codigo, 1, req.user);
        else if (acao == "estornar") (void)s.FluxoRepo->SetConfirmacao(codigo, 0, req.user);
        else (void)s.FluxoRepo->ToggleConfirmacao(codigo, req.user);
    }
    Redirect(res, getRedirectURL(req));
}

void handleExcluirFluxo(Server& s, Request& req, Response& res) {
    int64_t codigo = TargetCode(req);
    if (codigo > 0) (void)s.FluxoRepo->DeleteFluxo(codigo, req.user);
    Redirect(res, getRedirectURL(req));
}

void handleRestaurarFluxo(Server& s, Request& req, Response& res) {
    int64_t codigo = TargetCode(req);
    if (codigo > 0) (void)s.FluxoRepo->RestoreFluxo(codigo, req.user);
    Redirect(res, getRedirectURL(req));
}

}  // namespace orlix::server
