#pragma once
// The backup, restore and repair page: one page with three tabs.
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

void handleBackup(Server& s, Request& req, Response& res);
// The same page forced onto the restore tab and the repair tab.
void handleRestaurar(Server& s, Request& req, Response& res);
void handleRepararBase(Server& s, Request& req, Response& res);

}  // namespace orlix::server
