#include "internal/server/http_server.h"

#include <httplib.h>

#include "internal/core/log.h"
#include "internal/server/request_body.h"
#include "internal/server/session.h"
#include "internal/server/static_files_http.h"

namespace orlix::server {
namespace {

// Each connection keeps its worker for its whole keep-alive life, and the
// application window alone holds several; the library's default of 8 is
// too few. Idle keep-alive connections are let go after 3 seconds.
constexpr size_t kWorkers = 24;
constexpr time_t kKeepAliveSeconds = 3;
constexpr const char* kTooLarge = "413 request entity too large\n";

class ListeningServer : public httplib::Server {
public:
    // The listener binds its own socket (without SO_REUSEPORT, which the
    // library's default socket options would set).
    void Adopt(int fd) { svr_sock_ = fd; }
};

Request MakeRequest(const httplib::Request& raw) {
    // The file routes answer byte ranges themselves. Left in place, the
    // library would also cut every other answer (pages, error texts) to the
    // requested range; the request object is the library's own non-const one.
    const_cast<httplib::Request&>(raw).ranges.clear();
    Request req(raw);
    req.method = raw.method;
    req.path = raw.path;
    req.remoteAddr = raw.remote_addr;
    for (const auto& [k, v] : raw.params) req.query.emplace(k, v);
    return req;
}

void Route(const Router& router, Request& req, Response& res) {
    if (!router.Dispatch(req, res)) NotFound(res);
}

void TextStatus(Response& res, int status, const char* text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

Status Serve(Server&, const Router& router, int listenFd) {
    (void)SessionKey();  // drawn now, at start, not by the first request
    ListeningServer http;
    http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    http.set_keep_alive_timeout(kKeepAliveSeconds);
    http.set_tcp_nodelay(true);
    http.set_payload_max_length(kMaxBodyBytes);

    auto withoutBody = [&router](const httplib::Request& raw, httplib::Response& res) {
        Request req = MakeRequest(raw);
        Route(router, req, res);
    };
    auto withBody = [&router](const httplib::Request& raw, httplib::Response& res,
                              const httplib::ContentReader& reader) {
        Request req = MakeRequest(raw);
        switch (ReadBody(raw, reader, req)) {
            case BodyOutcome::TooLarge: return TextStatus(res, 413, kTooLarge);
            case BodyOutcome::Broken:
                // The library refuses a declared length over the limit itself.
                if (res.status == 413) return TextStatus(res, 413, kTooLarge);
                return TextStatus(res, 400, "400 bad request\n");
            case BodyOutcome::Ok: break;
        }
        Route(router, req, res);
    };
    // Every method reaches the router; each handler decides what it accepts.
    http.Get(".*", withoutBody);  // also HEAD
    http.Options(".*", withoutBody);
    http.Post(".*", withBody);
    http.Put(".*", withBody);
    http.Patch(".*", withBody);
    http.Delete(".*", withBody);
    http.set_exception_handler([](const httplib::Request& raw, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "exceção desconhecida";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        log::Printf("Erro interno em {} {}: {}", raw.method, raw.path, what);
        TextStatus(res, 500, "500 internal server error\n");
    });

    http.Adopt(listenFd);
    if (!http.listen_after_bind()) return Error("servidor HTTP encerrado");
    return Ok();
}

}  // namespace orlix::server
