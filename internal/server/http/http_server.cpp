#include "internal/server/http/http_server.h"

#include <httplib.h>

#include <limits>
#include <memory>
#include <thread>
#include <type_traits>

#include "internal/core/log.h"
#include "internal/server/http/http_server_encoding.h"
#include "internal/server/http/server_connections.h"
#include "internal/server/http/request_body.h"
#include "internal/server/http/request_gate.h"
#include "internal/server/http/worker_pool.h"
#include "internal/server/sessions/session.h"
#include "internal/server/sessions/session_cookie.h"
#include "internal/server/static/static_files_http.h"

namespace orlix::server {
namespace {

// Each connection keeps its worker for its whole keep-alive life, so there
// is a worker for every connection the loopback limit admits: a connection
// waiting in the queue behind busy keep-alive ones would wait for seconds.
// The workers mostly sleep on their sockets; SQLite and the two cores bound
// the real concurrency. Idle keep-alive connections are let go after 3
// seconds; the library's default of 5 requests per connection would make a
// busy client reconnect (and queue again) every fifth request.
constexpr size_t kWorkers = ConnectionLimits{}.perLoopback;
// Enough for a user's window and a report beside it; more are made as
// connections arrive (see WorkerPool).
constexpr size_t kFirstWorkers = 4;
constexpr time_t kKeepAliveSeconds = 3;
constexpr size_t kKeepAliveRequests = 1000;
constexpr const char* kTooLarge = "413 request entity too large\n";

// The listener binds its own sockets (without SO_REUSEPORT, which the
// library's default socket options would set).
template <class Base>
class Listening : public Base {
public:
    using Base::Base;
    void Adopt(int fd) { this->svr_sock_ = fd; }
};

// HTTP, or HTTPS with the library's TLS context, with the arrival deadline
// and the per-address connection limit in place of the library's own
// connection handling.
template <class Base>
class GuardedListening : public Listening<Base> {
public:
    using Listening<Base>::Listening;

private:
    bool process_and_close_socket(socket_t sock) override {
        SSL_CTX* tls = nullptr;
        if constexpr (std::is_same_v<Base, httplib::SSLServer>) tls = this->ssl_context();
        return ServeConnection(
            sock, ConnectionLimits{}, this->keep_alive_timeout_sec_, this->keep_alive_max_count_,
            this->write_timeout_sec_, [this] { return this->svr_sock_ != INVALID_SOCKET; },
            [this](httplib::Stream& strm, bool closeConnection, bool& connectionClosed) {
                return this->process_request(strm, closeConnection, connectionClosed, nullptr);
            },
            tls);
    }
};

Request MakeRequest(const httplib::Request& raw) {
    // The file routes answer byte ranges themselves. Left in place, the
    // library would also cut every other answer (pages, error texts) to the
    // requested range; the request object is the library's own non-const one.
    auto& own = const_cast<httplib::Request&>(raw);
    own.ranges.clear();
    // The library picks the answer's compression from this header when it
    // writes the answer; see http_server_encoding.h for why it is narrowed here.
    std::string encoding = AcceptedEncoding(raw.remote_addr, raw.get_header_value("Accept-Encoding"));
    own.headers.erase("Accept-Encoding");
    if (!encoding.empty()) own.headers.emplace("Accept-Encoding", encoding);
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

// No other site may show these pages inside its own frames (clickjacking);
// the application's windows frame each other from this same origin. Scripts
// run only from our own files: the pages carry no inline script or event
// handler, so text that slipped through escaping still cannot run.
httplib::Headers FrameHeaders() {
    return {
        {"X-Frame-Options", "DENY"},
        {"Content-Security-Policy", "frame-ancestors 'self'; script-src 'self'; object-src 'none'; base-uri 'self'"}};
}

// The rest of a body not read must not be taken for the next request.
void LeaveBodyUnread(Response& res) {
    res.set_header("Connection", "close");
    CloseAfterThisRequest();
}

void RefuseBody(Response& res, BodyOutcome outcome) {
    if (outcome == BodyOutcome::Broken) return TextStatus(res, 400, "400 bad request\n");
    TextStatus(res, 413, kTooLarge);
}

void Configure(httplib::Server& http, Server& s, const Router& router, AdmissionPolicy admission) {
    http.new_task_queue = [] { return new WorkerPool(kFirstWorkers, kWorkers); };
    http.set_keep_alive_timeout(kKeepAliveSeconds);
    http.set_keep_alive_max_count(kKeepAliveRequests);
    http.set_tcp_nodelay(true);
    // Each route's own limit applies as its body is read (see GateBody); an
    // import upload may be as large as the disk allows.
    http.set_payload_max_length(std::numeric_limits<size_t>::max());
    http.set_default_headers(FrameHeaders());

    auto withoutBody = [&router, admission](const httplib::Request& raw, httplib::Response& res) {
        if (!AdmitRequest(raw, res, admission)) return;
        Request req = MakeRequest(raw);
        Route(router, req, res);
    };
    auto withBody = [&s, &router, admission](const httplib::Request& raw, httplib::Response& res,
                                             const httplib::ContentReader& reader) {
        if (!AdmitRequest(raw, res, admission)) return LeaveBodyUnread(res);
        Request req = MakeRequest(raw);
        BodyGate gate = GateBody(s, router, req, res);
        if (!gate.read) return LeaveBodyUnread(res);
        BodyFailure failure;
        BodyOutcome outcome = ReadBody(raw, reader, req, gate.limits, &failure);
        if (outcome != BodyOutcome::Ok) {
            LeaveBodyUnread(res);
            if (!gate.handlerAnswers) return RefuseBody(res, outcome);
            req.form.clear();
            req.files.clear();
            req.bodyFailure = DescribeBodyFailure(outcome, std::move(failure));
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
}

template <class Http>
Status ServeAll(std::vector<std::unique_ptr<Http>>& servers, const ServeOptions& options) {
    if (servers.empty()) return Error("nenhum endereço para servir");
    for (size_t i = 0; i < servers.size(); ++i) servers[i]->Adopt(options.listenFds[i]);
    // Every socket but the last is served from a thread of its own; the
    // last one holds the calling thread, as a single socket always did.
    for (size_t i = 0; i + 1 < servers.size(); ++i)
        // A socket that stops serving ends only its own thread; the program
        // lives and dies with the last socket's loop below.
        std::thread([http = servers[i].get()] { (void)http->listen_after_bind(); }).detach();
    bool ran = servers.back()->listen_after_bind();
    for (size_t i = 0; i + 1 < servers.size(); ++i) servers[i]->stop();
    if (!ran) return Error("servidor HTTP encerrado");
    return Ok();
}

}  // namespace

Status Serve(Server& s, const Router& router, const ServeOptions& options) {
    (void)SessionKey();  // drawn now, at start, not by the first request
    bool tls = !options.tlsCert.empty() && !options.tlsKey.empty();
    SetSecureCookies(tls);
    if (!tls) {
        std::vector<std::unique_ptr<GuardedListening<httplib::Server>>> servers;
        for (size_t i = 0; i < options.listenFds.size(); ++i) {
            servers.push_back(std::make_unique<GuardedListening<httplib::Server>>());
            Configure(*servers.back(), s, router, options.admission);
        }
        return ServeAll(servers, options);
    }
    std::vector<std::unique_ptr<GuardedListening<httplib::SSLServer>>> servers;
    for (size_t i = 0; i < options.listenFds.size(); ++i) {
        servers.push_back(std::make_unique<GuardedListening<httplib::SSLServer>>(options.tlsCert.c_str(),
                                                                                  options.tlsKey.c_str()));
        if (!servers.back()->is_valid())
            return Error("não foi possível carregar o certificado TLS (" + options.tlsCert + ") ou a chave (" +
                         options.tlsKey + ")");
        Configure(*servers.back(), s, router, options.admission);
    }
    return ServeAll(servers, options);
}

Status Serve(Server& s, const Router& router, int listenFd) {
    ServeOptions options;
    options.listenFds = {listenFd};
    return Serve(s, router, options);
}

}  // namespace orlix::server
