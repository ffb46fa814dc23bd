#pragma once
// The main ledger page: the filtered, paged grid with its running balance,
// and the application shell around it (menus and hosted windows).
#include <string>
#include <string_view>

#include "internal/core/expected.h"
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"
#include "internal/web/engine/value.h"

namespace orlix::server {

// The query parameters that carry the outcome of a change made through one of
// the page's windows. They are shown once and then dropped from the address
// the page's forms send back as `redirect`.
// The grid-part request (parte) is dropped the same way: the address bar
// always names the whole page.
inline constexpr std::string_view kOutcomeParams[] = {"senha_msg",      "contas_msg",   "planos_msg", "fluxo_msg",
                                                      "fluxo_saved",    "usuarios_msg", "import_success",
                                                      "import_error",   "parte"};

// Everything index.html reads, for the request's user and query. The only
// error is a failed ledger read ("Erro ao buscar fluxo: <cause>"); picker
// lists that cannot be read are left empty.
Expected<tmpl::Map> IndexPageData(Server& s, const Request& req);

// "/" and every path no other route claims (session guard).
void handleIndex(Server& s, Request& req, Response& res);

}  // namespace orlix::server
