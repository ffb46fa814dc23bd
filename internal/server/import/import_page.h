#pragma once
// The import request of the main page's import window: an uploaded Access
// or CSV file, or the legacy Access file in the working directory.
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

// POST /importar_fluxo (administrators). JSON for the window's script (the
// X-Requested-With header or ajax=1), otherwise a 303 back to the main page
// with the import window open and the outcome in the query.
void handleImportarFluxo(Server& s, Request& req, Response& res);

}  // namespace orlix::server
