#pragma once
#include <string>
#include <vector>

#include "internal/core/expected.h"
#include "internal/server/http/request_admission.h"
#include "internal/server/http/router.h"
#include "internal/server/http/server.h"

namespace orlix::server {

// Fills the router with every route of the application and its guard.
void RegisterRoutes(Server& s, Router& router);

struct ServeOptions {
    std::vector<int> listenFds;  // already listening sockets, each served alike
    AdmissionPolicy admission;
    // Both set: HTTPS with this certificate chain and private key (PEM files).
    std::string tlsCert, tlsKey;
};

// Serves HTTP (or HTTPS) on the sockets until the process ends.
Status Serve(Server& s, const Router& router, const ServeOptions& options);
// One plain-HTTP socket, loopback names only.
Status Serve(Server& s, const Router& router, int listenFd);

}  // namespace orlix::server
