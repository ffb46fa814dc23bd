#include "internal/server/http/request_gate.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "internal/server/sessions/guards.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {

// Routes that take a body from anyone: signing in, the first
// administrator's registration, and the window's own signals.
bool IsOpenRoute(const std::string& path) {
    static const std::set<std::string> open = {"/login",         "/register",          "/logout",
                                               "/api/ping",      "/api/heartbeat",     "/api/window-closed",
                                               "/api/exit",      "/exit"};
    return open.count(path) > 0;
}

bool IsUploadRoute(const std::string& path) { return path == "/importar_fluxo"; }
// Bank statements come from every user; the route weighs the file itself
// (written to disk as it arrives) and answers one too large in words.
bool IsStatementRoute(const std::string& path) { return path == "/conciliacao/importar"; }

}  // namespace

std::string UploadFolder(const Server& s) {
    std::filesystem::path dir = std::filesystem::path(s.DataDir) / "backups" / "temp_import";
    std::error_code ec;
    if (std::filesystem::create_directories(dir, ec)) ::chmod(dir.c_str(), 0700);
    return dir.string();
}

BodyGate GateBody(Server& s, const Router& router, Request& req, Response& res) {
    BodyGate gate;
    // A path the router redirects to its clean form is answered without the body.
    if (router.Redirects(req.path)) {
        (void)router.Dispatch(req, res);  // answered: Redirects() said it is the router's
        return gate;
    }
    if (IsOpenRoute(req.path)) {
        gate.read = true;
        return gate;
    }
    auto user = CurrentUser(s, req);
    if (!user) {
        Redirect(res, "/login");
        return gate;
    }
    if (IsUploadRoute(req.path)) {
        if (!models::IsAdmin(*user)) {
            Redirect(res, "/");
            return gate;
        }
        gate.limits.uploadDir = UploadFolder(s);
        gate.handlerAnswers = true;
    }
    if (IsStatementRoute(req.path)) {
        gate.limits.uploadDir = UploadFolder(s);
        gate.handlerAnswers = true;
    }
    gate.read = true;
    return gate;
}

}  // namespace orlix::server
