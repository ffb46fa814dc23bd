#include "internal/server/exit_routes.h"
#include "internal/server/heartbeat_routes.h"
#include "internal/server/http_server.h"

namespace orlix::server {

void RegisterRoutes(Server& s, Router& router) {
    auto bind = [&s](void (*h)(Server&, Request&, Response&)) {
        return [&s, h](Request& req, Response& res) { h(s, req, res); };
    };
    router.Handle("/api/ping", bind(handlePing));
    router.Handle("/api/heartbeat", bind(handleHeartbeat));
    router.Handle("/api/window-closed", bind(handleWindowClosed));
    router.Handle("/api/exit", bind(handleApiExit));
    router.Handle("/exit", bind(handleExit));
}

}  // namespace orlix::server
