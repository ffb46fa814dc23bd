/*
 * Writes the answers of handlers into the response: a template's HTML, a redirect or JSON.
 * RenderPage picks its template from the map that loadTemplates fills, and BasePageData supplies
 * the values a handler can extend before passing them on as page data.
 */
#include "internal/server/render/render.h"

#include "internal/core/log.h"
#include "internal/server/render/page_value.h"
#include "internal/web/engine/template.h"

namespace orlix::server {

void RenderPage(Server& s, Response& res, const std::string& templateName, const tmpl::Value& data) {
    auto it = s.Templates.find(templateName);
    // An absent name and an empty pointer are answered alike, so the dereference below has a
    // template to work on.
    if (it == s.Templates.end() || !it->second) {
        res.status = 500;
        res.set_content("Template " + templateName + " não encontrado", "text/plain; charset=utf-8");
        return;
    }
    std::string html;
    if (auto st = it->second->Execute(data, html); !st)
        log::Printf("Erro ao renderizar template {}: {}", templateName, st.error().message);
    res.status = 200;
    res.set_content(std::move(html), "text/html; charset=utf-8");
}

tmpl::Map BasePageData(const Request& req) {
    tmpl::Map data;
    // The user goes in as a record, so templates can read its fields by name.
    data["User"] = ToValue(req.user);
    data["Lang"] = tmpl::Value(req.user.Lang);
    return data;
}

void Redirect(Response& res, const std::string& location, int status) {
    res.status = status;
    res.set_header("Location", location);
}

void WriteJson(Response& res, const nlohmann::json& body, int status) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

}  // namespace orlix::server
