#pragma once
// The dashboard: a period's totals, its largest expense and revenue lines and
// the daily evolution, normally shown in a frame of the main page.
#include <string>

#include "internal/server/http/request.h"
#include "internal/server/http/server.h"
#include "internal/web/engine/value.h"

namespace orlix::server {

// What dashboard.html reads: User, Lang, Data and the three language links.
tmpl::Map DashboardPageData(Server& s, const Request& req);

// /dashboard (session guard, which has already applied set_lang).
void handleDashboard(Server& s, Request& req, Response& res);

// The query with set_lang replaced by lang, form-encoded with the parameter
// names in order, prefixed with "?".
std::string LangSwitchUrl(const Fields& query, const std::string& lang);

}  // namespace orlix::server
