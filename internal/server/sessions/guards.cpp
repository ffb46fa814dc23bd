/*
 * Turns route handlers into guarded ones by nesting callables. Guarded binds the server to a
 * handler, then requireAuth rebuilds the user from cookie and database on each request and stores
 * it in req.user before anything inside it runs. requireAdminAuth reads that stored user, so it
 * has to sit inside requireAuth.
 */
#include "internal/server/sessions/guards.h"

#include "internal/repository/usuarios_repository.h"
#include "internal/server/render/render.h"
#include "internal/server/sessions/session.h"

namespace orlix::server {
namespace {

// Needs req.user filled in first, because the new session cookie is signed from the whole user. An
// unknown set_lang leaves both cookies alone.
void ApplyLanguageSwitch(Request& req, Response& res) {
    std::string lang = KnownLang(req.Query("set_lang"));
    if (lang.empty()) return;
    req.user.Lang = lang;
    SetSession(res, req.user);
    SetLangCookie(res, lang);
}

}  // namespace

std::optional<models::SessionUser> CurrentUser(Server& s, const Request& req) {
    SessionRead session = GetSession(req);
    if (!session.valid || !s.UsuariosRepo) return std::nullopt;
    auto account = s.UsuariosRepo->GetActiveUser(session.user.ID, session.user.Usuario);
    if (!account) return std::nullopt;
    // A password change or "log out everywhere" since the cookie was issued.
    if (account->VersaoSessao != session.user.SessionVersion) return std::nullopt;
    // Lang and the ids stay as the cookie had them; only name and profile are refreshed.
    session.user.Nome = account->Nome;
    session.user.Perfil = account->Perfil;
    return session.user;
}

Handler requireAuth(Server& s, Handler next) {
    // The server is captured by reference and must outlive the handler.
    return [&s, next = std::move(next)](Request& req, Response& res) {
        auto user = CurrentUser(s, req);
        if (!user) return Redirect(res, "/login");
        req.user = std::move(*user);
        req.hasUser = true;
        ApplyLanguageSwitch(req, res);
        next(req, res);
    };
}

Handler requireAdminAuth(Handler next) {
    return [next = std::move(next)](Request& req, Response& res) {
        // Without a preceding requireAuth hasUser is unset, and even an administrator is
        // redirected.
        if (!req.hasUser || !models::IsAdmin(req.user)) return Redirect(res, "/");
        next(req, res);
    };
}

HandlerFn PostOnly(HandlerFn fn) {
    return [fn = std::move(fn)](Server& s, Request& req, Response& res) {
        if (req.IsPost()) return fn(s, req, res);
        res.status = 405;
        res.set_header("Allow", "POST");
        res.set_content("405 método não permitido\n", "text/plain; charset=utf-8");
    };
}

Handler Guarded(Server& s, GuardKind kind, HandlerFn fn) {
    Handler bound = [&s, fn = std::move(fn)](Request& req, Response& res) { fn(s, req, res); };
    switch (kind) {
        case GuardKind::None: return bound;
        case GuardKind::Session: return requireAuth(s, std::move(bound));
        case GuardKind::Admin: return requireAuth(s, requireAdminAuth(std::move(bound)));
    }
    return bound;
}

}  // namespace orlix::server
