#pragma once
// The doors of the application: login, registration of administrators, logout.
#include <cstdint>

#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

void handleLogin(Server& s, Request& req, Response& res);     // /login, any method
void handleRegister(Server& s, Request& req, Response& res);  // /register, any method
void handleLogout(Server& s, Request& req, Response& res);    // /logout, any method

// Users whose profile is exactly "admin"; 0 when they cannot be read.
int64_t countAdmins(Server& s);

}  // namespace orlix::server
