/*
 * Carries out the confirm, delete and restore routes for a single ledger entry. Each handler finds
 * the entry's code, goes straight back without calling the repository when the code is not
 * positive, and otherwise passes the repository's status to Answer, which turns it into a
 * redirect.
 */
#include "internal/repository/fluxo_repository.h"
#include "internal/server/ledger/fluxo_handlers.h"
#include "internal/server/ledger/ledger_form.h"
#include "internal/server/ledger/ledger_outcome.h"
#include "internal/server/ledger/ledger_redirect.h"
#include "internal/server/sessions/login_language.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {

// The entry a confirm, delete or restore acts on: query id, form id, form codigofluxo.
int64_t TargetCode(const Request& req) {
    // A later source is read only when the one before gives 0, which also covers missing and
    // unreadable text: id=abc in the query with id=7 in the form gives 7. A query id of -5 ends
    // the search, and the handlers then turn it away.
    int64_t codigo = IntOrZero(req.Query("id"));
    if (codigo == 0) codigo = IntOrZero(req.FormValue("id"));
    if (codigo == 0) codigo = IntOrZero(req.FormValue("codigofluxo"));
    return codigo;
}

std::string Acao(const Request& req) {
    std::string acao = LowerAscii(TrimSpace(req.Query("acao")));
    return acao.empty() ? LowerAscii(TrimSpace(req.FormValue("acao"))) : acao;
}

// Back to the page the action came from; on failure with the reason, so a
// refused or failed change never looks like one that worked.
void Answer(const Request& req, Response& res, const Status& done, std::string_view failedCode) {
    if (done) return Redirect(res, getRedirectURL(req));
    // A missing entry has its own code whatever the action was; other errors use the code the
    // handler chose.
    const bool gone = done.error().Is(ErrorCode::NotFound);
    Redirect(res, WithFluxoOutcome(req, gone ? kFluxoNotFoundCode : failedCode));
}

}  // namespace

void handleConfirmarFluxo(Server& s, Request& req, Response& res) {
    int64_t codigo = TargetCode(req);
    if (codigo <= 0) return Redirect(res, getRedirectURL(req));
    std::string acao = Acao(req);
    if (acao == "baixar") return Answer(req, res, s.FluxoRepo->SetConfirmacao(codigo, 1, req.user), kFluxoConfirmFailedCode);
    if (acao == "estornar")
        return Answer(req, res, s.FluxoRepo->SetConfirmacao(codigo, 0, req.user), kFluxoReverseFailedCode);
    // An absent or unknown acao asks for a toggle, whereas baixar and estornar pass the wanted
    // value, 1 or 0, outright.
    Answer(req, res, s.FluxoRepo->ToggleConfirmacao(codigo, req.user), kFluxoStatusFailedCode);
}

void handleExcluirFluxo(Server& s, Request& req, Response& res) {
    int64_t codigo = TargetCode(req);
    if (codigo <= 0) return Redirect(res, getRedirectURL(req));
    Answer(req, res, s.FluxoRepo->DeleteFluxo(codigo, req.user), kFluxoDeleteFailedCode);
}

void handleRestaurarFluxo(Server& s, Request& req, Response& res) {
    int64_t codigo = TargetCode(req);
    if (codigo <= 0) return Redirect(res, getRedirectURL(req));
    Answer(req, res, s.FluxoRepo->RestoreFluxo(codigo, req.user), kFluxoRestoreFailedCode);
}

}  // namespace orlix::server
