// The user's rules "description contains X → chart line Y".
#include "internal/core/ascii.h"
#include "internal/repository/conciliacao_repository.h"
#include "internal/server/bank/conciliacao_answer.h"
#include "internal/server/bank/conciliacao_handlers.h"

namespace orlix::server {

// Long enough for any bank's wording, short enough to stay a rule.
inline constexpr size_t kRuleTextMax = 100;

void handleConciliacaoRegras(Server& s, Request& req, Response& res) {
    repository::ConciliacaoRepository repo(*s.Holder);
    auto rules = repo.Rules();
    if (!rules) return AnswerFailure(res, req, rules.error(), "conciliação: regras");
    // Made an array up front: a default json value is null, and without rules the loop would leave
    // it null in the answer.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& r : *rules)
        list.push_back({{"id", r.id}, {"texto", r.text}, {"codigoplanodecontas", r.codigoPlano}});
    AnswerOk(res, {{"regras", list}});
}

void handleConciliacaoRegraSalvar(Server& s, Request& req, Response& res) {
    // Trimmed before it is measured, so a text of blanks counts as empty. The size is in bytes:
    // 100 pass and 101 are refused, and an accented letter in UTF-8 takes at least two.
    const std::string text(core::TrimAsciiSpace(req.FormValue("texto")));
    const int64_t plano = PositiveField(req.FormValue("codigoplanodecontas"));
    if (text.empty() || text.size() > kRuleTextMax || plano == 0)
        return AnswerProblem(res, req, "bank_err_rule_invalid");
    repository::ConciliacaoRepository repo(*s.Holder);
    auto id = repo.AddRule(text, plano);
    if (!id) return AnswerFailure(res, req, id.error(), "conciliação: regra");
    // The answer carries the id from AddRule, the value handleConciliacaoRegraExcluir expects back
    // in its id field.
    AnswerOk(res, {{"id", *id}});
}

void handleConciliacaoRegraExcluir(Server& s, Request& req, Response& res) {
    repository::ConciliacaoRepository repo(*s.Holder);
    // Only an error from DeleteRule counts as a failure; whatever it returns on success is not
    // passed on.
    if (auto deleted = repo.DeleteRule(PositiveField(req.FormValue("id"))); !deleted)
        return AnswerFailure(res, req, deleted.error(), "conciliação: regra");
    AnswerOk(res, nlohmann::json::object());
}

}  // namespace orlix::server
