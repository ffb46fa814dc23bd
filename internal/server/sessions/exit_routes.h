#pragma once
// The two routes that end the process: /api/exit for a newer instance that
// wants the port, /exit for the user (the login page's exit link).
#include <chrono>

#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

// After the delay, on a thread of its own, calls the server's exit hook (or
// ends the process at once when none is installed). Returns immediately so
// the reply goes out first.
void ScheduleExit(Server& s, std::chrono::milliseconds delay);

// Answers {"status":"shutting_down"} and exits 150 ms later.
void HandleApiExit(Server& s, Request& req, Response& res);

// Clears the session cookie, answers the exit page and exits 300 ms later.
void handleExit(Server& s, Request& req, Response& res);

}  // namespace orlix::server
