/*
 * Handles sign-in, administrator registration and sign-out. A sign-in passes the throttle, then
 * the password check, and ends in a signed session cookie and a redirect; each failure is reported
 * back to the throttle. Registration is open while no administrator exists and afterwards asks
 * CurrentUser who is calling. Both pages settle their language first, since that step may already
 * write the language cookie.
 */
#include "internal/server/sessions/login.h"

#include "internal/server/http/error_answer.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/usuarios_repository.h"
#include "internal/server/sessions/guards.h"
#include "internal/server/sessions/login_language.h"
#include "internal/server/sessions/exit_guard.h"
#include "internal/server/sessions/login_throttle.h"
#include "internal/server/render/render.h"
#include "internal/server/sessions/session.h"

namespace orlix::server {
namespace {

using tmpl::Value;

void RenderLogin(Server& s, Response& res, const std::string& lang, const std::string& message,
                 const std::string& usuarioVal, int64_t admins) {
    tmpl::Map data;
    data["Lang"] = Value(lang);
    data["Message"] = Value(message);
    data["MessageType"] = Value(message.empty() ? "" : "error");
    data["UsuarioVal"] = Value(usuarioVal);
    data["TemAdministrador"] = Value(admins);
    RenderPage(s, res, "login.html", Value::MakeMap(std::move(data)));
}

void RenderRegister(Server& s, Response& res, const std::string& lang, const std::string& message,
                    const std::string& messageType, int64_t admins) {
    tmpl::Map data;
    data["Lang"] = Value(lang);
    data["Message"] = Value(message);
    data["MessageType"] = Value(messageType);
    data["TemAdministrador"] = Value(admins);
    RenderPage(s, res, "register.html", Value::MakeMap(std::move(data)));
}

// Once an administrator exists, only an administrator may add another.
bool RegistrationAllowed(Server& s, const Request& req, Response& res, int64_t admins) {
    // A false result means the redirect is already written, so the caller must return without
    // touching the response again.
    if (admins == 0) return true;
    auto user = CurrentUser(s, req);
    if (!user) {
        Redirect(res, "/login");
        return false;
    }
    if (!models::IsAdmin(*user)) {
        Redirect(res, "/");
        return false;
    }
    return true;
}

}  // namespace

int64_t countAdmins(Server& s) {
    auto users = s.UsuariosRepo->GetUsuarios();
    // A failed read must not look like a fresh install, which opens
    // /register to anyone: count one.
    if (!users) return 1;
    int64_t admins = 0;
    // The match is exact and Ativo is not looked at, so a deactivated administrator in the list
    // still keeps registration closed.
    for (const auto& u : *users)
        if (u.Perfil == "admin") ++admins;
    return admins;
}

void handleLogin(Server& s, Request& req, Response& res) {
    PageLanguage page = DecidePageLanguage(req, res);
    int64_t admins = countAdmins(s);
    // Every method other than GET goes on as a sign-in attempt.
    if (req.method == "GET") return RenderLogin(s, res, page.lang, "", "", admins);

    // Trimmed once, so the throttle and Authenticate see the same login. The password is passed on
    // untrimmed.
    std::string usuario = TrimSpace(req.FormValue("usuario"));
    LoginThrottle& throttle = TheLoginThrottle();
    // Every program of this machine shares the loopback address, and one
    // that can guess from here can read the database file anyway: only
    // other machines' addresses are counted.
    const std::string address = IsLoopbackAddress(req.remoteAddr) ? "" : req.remoteAddr;
    // Asked before Authenticate, so even the right password is refused during the wait. A refused
    // attempt is not recorded and therefore does not lengthen the wait.
    if (long wait = throttle.SecondsToWait(usuario, address); wait > 0) {
        RenderLogin(s, res, page.lang,
                    i18n::T(page.lang, "auth_too_many_attempts", {{"seconds", std::to_string(wait)}}), usuario,
                    admins);
        // Set after rendering, so that 429 is the status that stands.
        res.status = 429;
        res.set_header("Retry-After", std::to_string(wait));
        return;
    }
    auto user = s.UsuariosRepo->Authenticate(usuario, req.FormValue("senha"));
    if (!user) {
        throttle.RecordFailure(usuario, address);
        return RenderLogin(s, res, page.lang, i18n::T(page.lang, "auth_invalid_credentials"), usuario, admins);
    }
    throttle.RecordSuccess(usuario, address);

    // VersaoSessao goes into the cookie because CurrentUser compares it with the account on later
    // requests.
    SetSession(res, user->ID, user->Nome, user->Usuario, user->Perfil, page.lang, user->VersaoSessao);
    // Skipped when set_lang already wrote the same cookie in this response.
    if (!page.cookieWritten) SetLangCookie(res, page.lang);
    Redirect(res, "/");
}

void handleRegister(Server& s, Request& req, Response& res) {
    PageLanguage page = DecidePageLanguage(req, res);
    int64_t admins = countAdmins(s);
    // Runs before the method is looked at, so form and submission obey the same rule.
    if (!RegistrationAllowed(s, req, res, admins)) return;
    if (req.method == "GET") return RenderRegister(s, res, page.lang, "", "", admins);

    std::string senha = req.FormValue("senha");
    if (senha != req.FormValue("confirmacao"))
        return RenderRegister(s, res, page.lang, i18n::T(page.lang, "auth_passwords_dont_match"), "error", admins);

    models::Usuario admin;
    admin.Nome = TrimSpace(req.FormValue("nome"));
    admin.Usuario = TrimSpace(req.FormValue("usuario"));
    // This is the exact text countAdmins looks for, so saving the first administrator closes open
    // registration.
    admin.Perfil = "admin";
    admin.Ativo = 1;
    if (auto saved = s.UsuariosRepo->SaveUsuario(admin, senha); !saved)
        return RenderRegister(s, res, page.lang, ErrorText(page.lang, saved.error(), "cadastro do administrador"), "error",
                              admins);
    // Counted again because the earlier number predates the save: a first registration goes from 0
    // to 1. No session is opened; the new administrator still has to sign in.
    RenderRegister(s, res, page.lang, i18n::T(page.lang, "auth_admin_registered_success"), "success",
                   countAdmins(s));
}

void handleLogout(Server&, Request&, Response& res) {
    ClearSession(res);
    Redirect(res, "/login");
}

}  // namespace orlix::server
