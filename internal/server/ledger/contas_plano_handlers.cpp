/*
 * Saves and deletes chart-of-accounts lines from submitted fields, then redirects with the chart
 * window open. A refusal travels as one outcome code in the redirect's query; success adds nothing
 * to it.
 */
#include "internal/repository/contas_repository.h"
#include "internal/server/ledger/contas_handlers.h"
#include "internal/server/ledger/ledger_form.h"
#include "internal/server/ledger/ledger_outcome.h"
#include "internal/server/ledger/ledger_redirect.h"
#include "internal/server/sessions/login_language.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {

constexpr std::string_view kChartWindow = "modal_planos=1";

}  // namespace

void handleSalvarPlano(Server& s, Request& req, Response& res) {
    std::string params(kChartWindow);
    // Any other method skips the save but still gets the redirect.
    if (req.IsPost()) {
        models::PlanoDeContas p;
        p.CodigoPlanoDeContas = IntOrZero(req.FormValue("codigo"));
        p.Descricao = TrimSpace(req.FormValue("descricao"));
        p.Mnemonico = TrimSpace(req.FormValue("mnemonico"));
        p.Tipo = TrimSpace(req.FormValue("tipo"));
        p.CorFundo = TrimSpace(req.FormValue("corfundo"));
        p.Administrador = req.FormValue("administrador") == "1";
        p.Mostrar = req.FormValue("mostrar") == "1";
        std::string_view refused;
        // The description is tested after trimming, so one made only of blanks never reaches the
        // repository.
        if (p.Descricao.empty()) refused = kPlanoDescricaoCode;
        else if (!s.ContasRepo->SavePlano(p)) refused = kPlanoSaveFailedCode;
        if (!refused.empty()) params += "&" + std::string(kPlanosOutcomeParam) + "=" + std::string(refused);
    }
    Redirect(res, WindowReturnURL(req, params));
}

void handleExcluirPlano(Server& s, Request& req, Response& res) {
    int64_t codigo = IntOrZero(req.FormValue("codigo"));
    // Each fallback runs only while the code is still 0, so form fields win over the query: form
    // id 5 with query codigo 9 deletes 5.
    if (codigo == 0) codigo = IntOrZero(req.FormValue("id"));
    if (codigo == 0) codigo = IntOrZero(req.Query("codigo"));
    if (codigo == 0) codigo = IntOrZero(req.Query("id"));
    std::string params(kChartWindow);
    // Zero or a negative code deletes nothing and redirects without an outcome code.
    if (codigo > 0) {
        auto deleted = s.ContasRepo->DeletePlano(codigo);
        // A line still in use gets its own code, so that case can be told apart from other
        // failures.
        if (!deleted)
            params += "&" + std::string(kPlanosOutcomeParam) + "=" +
                      std::string(repository::IsEmUso(deleted.error()) ? kPlanoEmUsoCode : kPlanoDeleteFailedCode);
    }
    Redirect(res, WindowReturnURL(req, params));
}

}  // namespace orlix::server
