#pragma once
#include "internal/server/request.h"
#include "internal/server/server.h"

namespace orlix::server {
// The instance probe: identity, heartbeat state, pid and uptime.
void handlePing(Server& s, Request& req, Response& res);
}  // namespace orlix::server
