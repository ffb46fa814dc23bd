// The reconciliation window's page.
#include "internal/repository/contas_repository.h"
#include "internal/server/bank/conciliacao_answer.h"
#include "internal/server/bank/conciliacao_handlers.h"
#include "internal/server/render/page_value.h"
#include "internal/server/render/render.h"
#include "internal/server/sessions/session.h"

namespace orlix::server {

// The page starts in the user's own language. A set_lang value that KnownLang accepts wins over
// it, but is stored only when it differs from the user's language.
void handleConciliacao(Server& s, Request& req, Response& res) {
    std::string lang = UserLang(req);
    if (std::string chosen = KnownLang(req.Query("set_lang")); !chosen.empty()) {
        if (chosen != req.user.Lang) {
            // Changed before SetSession, which is handed req.user: in the other order the session
            // would be given the old language.
            req.user.Lang = chosen;
            (void)SetSession(res, req.user);  // the page still shows in the chosen language
            SetLangCookie(res, chosen);
        }
        lang = chosen;
    }
    tmpl::Map data = BasePageData(req);
    data["Lang"] = lang;
    data["IsModal"] = req.Query("modal") == "1";
    auto caixas = s.ContasRepo->GetCaixas(models::IsAdmin(req.user));
    auto planos = s.ContasRepo->GetPlanos();
    // If either read fails, its list is empty and the page is still rendered.
    data["Caixas"] = ToValue(caixas ? *caixas : std::vector<models::Conta>{});
    data["Planos"] = ToValue(planos ? *planos : std::vector<models::PlanoDeContas>{});
    RenderPage(s, res, "conciliacao.html", tmpl::Value::MakeMap(std::move(data)));
}

}  // namespace orlix::server
