/*
 * Sets or clears the minimum balance of one cash box and answers in JSON. The amount is checked
 * first, then the box code, and the repository is called only once both pass, so a refused form
 * changes nothing. An empty optional means clearing, and it also selects the success message.
 */
#include "internal/server/ledger/previsao_minimo.h"

#include <optional>

#include "internal/i18n/i18n.h"
#include "internal/i18n/money_text.h"
#include "internal/repository/fluxo_forecast_minimum.h"
#include "internal/server/http/error_answer.h"
#include "internal/server/ledger/ledger_form.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {

void Refuse(Response& res, const std::string& lang, std::string_view key, int status) {
    WriteJson(res, {{"success", false}, {"error", i18n::T(lang, key)}}, status);
}

bool Blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

void handlePrevisaoMinimo(Server& s, Request& req, Response& res) {
    // The language decides how the typed amount is read as well as how the answer is worded, so it
    // must not be empty.
    const std::string lang = req.user.Lang.empty() ? "pt" : req.user.Lang;
    const int64_t codigo = IntOrZero(req.FormValue("codigocontas"));
    const std::string text = req.FormValue("minimo");
    std::optional<core::Money> minimo;
    // Blank text skips the parser and leaves `minimo` unset, which is the request to clear.
    if (!Blank(text)) {
        const auto typed = i18n::ParseMoneyText(lang, text);
        if (!typed.ok()) return Refuse(res, lang, typed.error, 400);
        minimo = typed.amount;
    }
    // Gives the same 404 and text as a box the repository reports as NotFound.
    if (codigo <= 0) return Refuse(res, lang, "forecast_minimum_no_box", 404);
    auto saved = repository::SaveBoxMinimum(*s.Holder, req.user, codigo, minimo);
    if (!saved) {
        if (saved.error().Is(ErrorCode::NotFound)) return Refuse(res, lang, "forecast_minimum_no_box", 404);
        WriteJson(res, {{"success", false}, {"error", ErrorText(lang, saved.error(), "previsao/minimo")}},
                  AnswerFor(saved.error().code).status);
        return;
    }
    WriteJson(res, {{"success", true},
                    {"message", i18n::T(lang, minimo ? "forecast_minimum_saved" : "forecast_minimum_cleared")}});
}

}  // namespace orlix::server
