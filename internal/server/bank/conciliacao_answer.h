#pragma once
// The JSON answers of the reconciliation routes.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/core/expected.h"
#include "internal/server/http/request.h"

namespace orlix::server {

// {"success": false, "error": <the dictionary sentence>} with the status.
void AnswerProblem(Response& res, const Request& req, std::string_view key, int status = 400,
                   const std::string& detail = {});
// A repository failure in the user's language: the reconciliation's own
// sentence for the kinds it knows, the common one otherwise.
void AnswerFailure(Response& res, const Request& req, const Error& e, std::string_view context);
void AnswerOk(Response& res, nlohmann::json body);

// A positive whole number from a form or query field; 0 otherwise.
int64_t PositiveField(const std::string& text);
std::string UserLang(const Request& req);

}  // namespace orlix::server
