#pragma once
// The cleanup page: wipes the database to a clean start or loads the
// demonstration data, each behind a typed confirmation word.
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

void handleLimparBase(Server& s, Request& req, Response& res);

}  // namespace orlix::server
