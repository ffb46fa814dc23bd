#pragma once
#include "internal/core/expected.h"
#include "internal/server/router.h"
#include "internal/server/server.h"

namespace orlix::server {

// Fills the router with every route of the application and its guard.
void RegisterRoutes(Server& s, Router& router);

// Serves HTTP on an already listening socket until the process ends.
Status Serve(Server& s, const Router& router, int listenFd);

}  // namespace orlix::server
