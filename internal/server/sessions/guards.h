#pragma once
// The access guards: the only place where sessions are checked. Handlers
// behind them take req.user for granted.
#include <functional>
#include <optional>

#include "internal/models/records.h"
#include "internal/server/http/request.h"
#include "internal/server/http/router.h"
#include "internal/server/http/server.h"

namespace orlix::server {

using HandlerFn = std::function<void(Server&, Request&, Response&)>;

enum class GuardKind {
    None,     // open to anyone
    Session,  // requireAuth
    Admin,    // requireAuth, then requireAdminAuth
};

// The user of a session cookie that verifies AND still names an active
// account with that id, login and session version; name and profile come from the database,
// so a demotion or a deactivation takes effect on the next request. The
// language is the one GetSession decided.
std::optional<models::SessionUser> CurrentUser(Server& s, const Request& req);

// Session guard: 303 to /login without a valid session; applies set_lang
// (rewriting both cookies), attaches the user and calls next.
Handler requireAuth(Server& s, Handler next);
// Administrator guard, placed inside requireAuth: 303 to / for non-admins.
Handler requireAdminAuth(Handler next);

// For routes that change data: any other method than POST is answered 405
// and changes nothing, so no link or image can make the change.
HandlerFn PostOnly(HandlerFn fn);

// The handler wrapped in the guard the route table names, for routes.cpp:
//   router.Handle("/usuarios", Guarded(s, GuardKind::Admin, handleUsuarios));
Handler Guarded(Server& s, GuardKind kind, HandlerFn fn);

}  // namespace orlix::server
