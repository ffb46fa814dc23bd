#include "internal/server/http_server.h"

#include <httplib.h>

namespace orlix::server {
namespace {

void ParseInto(const httplib::Params& params, Fields& out) {
    for (const auto& [k, v] : params) out.emplace(k, v);
}

class ListeningServer : public httplib::Server {
public:
    void Adopt(int fd) { svr_sock_ = fd; }
};

}  // namespace

Status Serve(Server&, const Router& router, int listenFd) {
    ListeningServer http;
    auto handler = [&router](const httplib::Request& raw, httplib::Response& res) {
        Request req(raw);
        req.method = raw.method;
        req.path = raw.path;
        req.remoteAddr = raw.remote_addr;
        ParseInto(raw.params, req.query);
        if (!router.Dispatch(req, res)) {
            res.status = 404;
            res.set_content("404 page not found\n", "text/plain; charset=utf-8");
        }
    };
    http.Get(".*", handler);
    http.Post(".*", handler);
    http.set_tcp_nodelay(true);
    http.Adopt(listenFd);
    if (!http.listen_after_bind()) return Error("servidor HTTP encerrado");
    return Ok();
}

}  // namespace orlix::server
