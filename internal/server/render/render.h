#pragma once
// Rendering a page and the other answers handlers give: redirects and JSON.
#include <nlohmann/json.hpp>

#include <concepts>
#include <string>

#include "internal/server/http/request.h"
#include "internal/server/http/server.h"
#include "internal/web/engine/value.h"

namespace orlix::server {

// Renders the named template with the data as text/html; charset=utf-8,
// status 200. A template that failed to load answers 500 with
// "Template <name> não encontrado" (text/plain). On a run-time error the
// partial output is sent, as rendered up to the error.
void RenderPage(Server& s, Response& res, const std::string& templateName, const tmpl::Value& data);

// What every guarded page gets: {"User": the request's user, "Lang": its language}.
tmpl::Map BasePageData(const Request& req);

void Redirect(Response& res, const std::string& location, int status = 303);

// The body as compact JSON (invalid UTF-8 in user text is replaced, never
// thrown on), content type application/json.
void WriteJson(Response& res, const nlohmann::json& body, int status = 200);
// The same for JSON that keeps its key order (records through models::ToJson).
// A template so that a braced list still picks the overload above.
template <class J>
    requires std::same_as<J, nlohmann::ordered_json>
void WriteJson(Response& res, const J& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, J::error_handler_t::replace), "application/json");
}

}  // namespace orlix::server
