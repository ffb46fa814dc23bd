/*
 * Builds the JSON answers the reconciliation handlers send: a success flag, plus either the
 * handler's own fields or one translated sentence. Repository errors are turned into a status and
 * a sentence here, so handlers only pass the error on.
 */
#include "internal/server/bank/conciliacao_answer.h"

#include <charconv>

#include "internal/i18n/i18n.h"
#include "internal/server/http/error_answer.h"
#include "internal/server/render/render.h"

namespace orlix::server {

std::string UserLang(const Request& req) { return req.user.Lang.empty() ? "pt" : req.user.Lang; }

void AnswerProblem(Response& res, const Request& req, std::string_view key, int status, const std::string& detail) {
    WriteJson(res, {{"success", false}, {"error", i18n::T(UserLang(req), key, {{"detalhe", detail}})}}, status);
}

void AnswerFailure(Response& res, const Request& req, const Error& e, std::string_view context) {
    // The status comes from the shared table for every kind; the switch picks only the sentence.
    const int status = AnswerFor(e.code).status;
    switch (e.code) {
        case ErrorCode::NotFound: return AnswerProblem(res, req, "bank_err_gone", status);
        case ErrorCode::Conflict: return AnswerProblem(res, req, "bank_err_conflict", status);
        case ErrorCode::InvalidInput: return AnswerProblem(res, req, "bank_err_invalid_choice", status);
        case ErrorCode::Refused: return AnswerProblem(res, req, "bank_err_reserved", status);
        default: break;
    }
    WriteJson(res, {{"success", false}, {"error", ErrorText(UserLang(req), e, context)}}, status);
}

void AnswerOk(Response& res, nlohmann::json body) {
    body["success"] = true;
    WriteJson(res, body);
}

int64_t PositiveField(const std::string& text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be the number: "12" gives 12, while "12a", "-5", a blank and an
    // overflowing value give 0.
    return ec == std::errc() && end == text.data() + text.size() && v > 0 ? v : 0;
}

}  // namespace orlix::server
