#pragma once
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {
// The instance probe: identity, heartbeat state, pid and uptime.
void HandlePing(Server& s, Request& req, Response& res);
// Every open page posts this every 15 seconds; it is only recorded.
void HandleHeartbeat(Server& s, Request& req, Response& res);
// Closing the window does not end the process: only acknowledged.
void HandleWindowClosed(Server& s, Request& req, Response& res);
}  // namespace orlix::server
