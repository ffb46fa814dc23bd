/*
 * Turns an Error into the status and text of an HTTP answer. SendError takes the status from
 * AnswerFor and the body from ErrorText, which logs the detailed message on each call before
 * choosing what the user reads.
 */
#include "internal/server/http/error_answer.h"

#include <httplib.h>

#include "internal/core/log.h"
#include "internal/i18n/i18n.h"

namespace orlix::server {

ErrorAnswer AnswerFor(ErrorCode code) {
    switch (code) {
        case ErrorCode::NotFound: return {404, "error_not_found"};
        case ErrorCode::InvalidInput: return {400, "error_invalid_input"};
        case ErrorCode::Refused: return {403, "error_refused"};
        case ErrorCode::Conflict: return {409, "error_conflict"};
        case ErrorCode::Busy: return {503, "db_busy_try_again"};
        case ErrorCode::Storage: return {500, "error_storage"};
        case ErrorCode::Internal: break;
    }
    // Reached by Internal and by any value outside the listed kinds.
    return {500, "error_internal"};
}

std::string ErrorText(std::string_view lang, const Error& e, std::string_view context) {
    log::Printf("{}: {}", context, e.message);
    // Any language the dictionaries do not have reads as Portuguese.
    // A busy database already has a sentence of its own in every language.
    const bool portuguese = lang != "en" && lang != "es";
    // A lang of "fr" with a Storage error gives e.message; with Busy it goes to the dictionary
    // under db_busy_try_again.
    if (portuguese && !e.Is(ErrorCode::Busy)) return e.message;
    return i18n::T(lang, AnswerFor(e.code).key);
}

void SendError(httplib::Response& res, std::string_view lang, const Error& e, std::string_view context) {
    res.status = AnswerFor(e.code).status;
    res.set_content(ErrorText(lang, e, context), "text/plain; charset=utf-8");
}

}  // namespace orlix::server
