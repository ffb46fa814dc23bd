/*
 * Renders the cash-box page and carries out saving and deleting a box. Both actions build a query
 * string that starts with the window to reopen, append an outcome code only when something was
 * refused, and end in a redirect. The repository is told whether the user is an administrator on
 * each call.
 */
#include "internal/repository/contas_repository.h"
#include "internal/server/ledger/contas_handlers.h"
#include "internal/server/ledger/ledger_form.h"
#include "internal/server/ledger/ledger_outcome.h"
#include "internal/server/ledger/ledger_redirect.h"
#include "internal/server/sessions/login_language.h"
#include "internal/server/render/page_value.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {

constexpr std::string_view kBoxesWindow = "modal_contas=1";

// Earlier texts take precedence; a text that yields 0 counts as absent, so "0" followed by "7"
// gives 7.
int64_t FirstNonZero(std::initializer_list<std::string> texts) {
    for (const auto& t : texts)
        if (int64_t v = IntOrZero(t); v != 0) return v;
    return 0;
}

}  // namespace

void handleContas(Server& s, Request& req, Response& res) {
    auto contas = s.ContasRepo->GetTodasContas(models::IsAdmin(req.user));
    tmpl::Map data = BasePageData(req);
    // A failed read shows the page with an empty list instead of an error.
    data["Contas"] = ToValue(contas ? *contas : std::vector<models::Conta>{});
    RenderPage(s, res, "contas.html", tmpl::Value::MakeMap(std::move(data)));
}

void handleSalvarConta(Server& s, Request& req, Response& res) {
    std::string params(kBoxesWindow);
    if (req.IsPost()) {
        models::Conta conta;
        conta.CodigoContas = IntOrZero(req.FormValue("codigocontas"));
        conta.Descricao = TrimSpace(req.FormValue("descricao"));
        conta.Administrador = req.FormValue("administrador") == "1";
        std::string_view refused;
        // An empty description is refused before the repository is called, so at most one code is
        // reported.
        if (conta.Descricao.empty()) refused = kContaDescricaoCode;
        else if (!s.ContasRepo->SaveConta(conta, models::IsAdmin(req.user))) refused = kContaSaveFailedCode;
        if (!refused.empty()) params += "&" + std::string(kContasOutcomeParam) + "=" + std::string(refused);
    }
    Redirect(res, WindowReturnURL(req, params));
}

void handleExcluirConta(Server& s, Request& req, Response& res) {
    int64_t codigo = FirstNonZero(
        {req.FormValue("codigocontas"), req.FormValue("id"), req.Query("id"), req.Query("codigocontas")});
    std::string params(kBoxesWindow);
    // A negative code also ends the search above: -3 in the first field hides a valid id, and
    // nothing is deleted or reported.
    if (codigo > 0) {
        auto deleted = s.ContasRepo->DeleteConta(codigo, models::IsAdmin(req.user));
        if (!deleted)
            params += "&" + std::string(kContasOutcomeParam) + "=" +
                      std::string(repository::IsEmUso(deleted.error()) ? kContaEmUsoCode : kContaDeleteFailedCode);
    }
    Redirect(res, WindowReturnURL(req, params));
}

}  // namespace orlix::server
