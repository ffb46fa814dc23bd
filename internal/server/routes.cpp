#include "internal/server/heartbeat_routes.h"
#include "internal/server/http_server.h"

namespace orlix::server {

void RegisterRoutes(Server& s, Router& router) {
    auto bind = [&s](void (*h)(Server&, Request&, Response&)) {
        return [&s, h](Request& req, Response& res) { h(s, req, res); };
    };
    router.Handle("/api/ping", bind(handlePing));
}

}  // namespace orlix::server
