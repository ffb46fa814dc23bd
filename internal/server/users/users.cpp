#include "internal/server/users/users.h"

#include <charconv>

#include "internal/repository/usuarios_repository.h"
#include "internal/server/sessions/login_language.h"
#include "internal/server/render/page_value.h"
#include "internal/server/render/render.h"
#include "internal/server/sessions/session.h"
#include "internal/server/ledger/users_password_outcome.h"
#include "internal/server/ledger/users_save_outcome.h"

namespace orlix::server {
namespace {

constexpr const char* kUsersWindow = "/?modal_usuarios=1";

// A whole decimal integer, or 0 ("not a number counts as 0").
int64_t IntOrZero(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return 0;
    return v;
}

// Back to the users window, which shows the outcome's text.
void RedirectWithOutcome(Response& res, std::string_view code) {
    Redirect(res, std::string(kUsersWindow) + "&" + std::string(kUsersOutcomeParam) + "=" + std::string(code));
}

// The main page's users window sends ativo as "1" or "0"; the stand-alone
// page sends none, which keeps the account active. Nobody can lock
// themselves out by saving their own account inactive.
int64_t AtivoFromForm(const Request& req, int64_t id) {
    if (id == req.user.ID) return 1;
    if (!req.HasFormValue("ativo")) return 1;
    return req.FormValue("ativo") == "1" ? 1 : 0;
}

PasswordOutcome ChangeOwnPassword(Server& s, const Request& req) {
    std::string nova = req.FormValue("nova_senha");
    if (nova != req.FormValue("confirmacao_senha")) return PasswordOutcome::Mismatch;
    if (nova.empty()) return PasswordOutcome::TooShort;
    auto changed = s.UsuariosRepo->ChangePassword(req.user.ID, req.FormValue("senha_atual"), nova);
    if (changed) return PasswordOutcome::Updated;
    if (changed.error().Is(ErrorCode::Refused)) return PasswordOutcome::WrongCurrent;
    if (changed.error().Is(ErrorCode::InvalidInput)) return PasswordOutcome::TooShort;
    return PasswordOutcome::Failed;
}

// Refusals are told before anything is written, so the window can say why.
std::string_view SaveUser(Server& s, const models::Usuario& u, const std::string& senha) {
    if (u.Nome.empty() || u.Usuario.empty()) return kUserFieldsRequired;
    if (u.ID <= 0 && senha.empty()) return kUserPasswordRequired;
    if (!senha.empty() && senha.size() < repository::kMinPasswordLength) return kUserPasswordTooShort;
    if (auto same = s.UsuariosRepo->GetUsuarioByUsername(u.Usuario); same && same->ID != u.ID) return kUserLoginTaken;
    return s.UsuariosRepo->SaveUsuario(u, senha) ? kUserSaved : kUserSaveFailed;
}

// A new password ends the user's sessions everywhere; this browser, which
// made the change, gets a cookie of the new session version and stays in.
void RenewOwnSession(Server& s, Request& req, Response& res) {
    auto account = s.UsuariosRepo->GetUsuarioByID(req.user.ID);
    if (!account || account->Ativo != 1) return;
    req.user.Nome = account->Nome;
    req.user.Usuario = account->Usuario;
    req.user.Perfil = account->Perfil;
    req.user.SessionVersion = account->VersaoSessao;
    SetSession(res, req.user);
}

}  // namespace

void handleUsuarios(Server& s, Request& req, Response& res) {
    auto users = s.UsuariosRepo->GetUsuarios();
    tmpl::Map data = BasePageData(req);
    data["UsuariosList"] = ToValue(users ? *users : std::vector<models::Usuario>{});
    RenderPage(s, res, "usuarios.html", tmpl::Value::MakeMap(std::move(data)));
}

void handleSalvarUsuario(Server& s, Request& req, Response& res) {
    if (req.IsPost()) {
        models::Usuario u;
        u.ID = IntOrZero(req.FormValue("id"));
        u.Nome = TrimSpace(req.FormValue("nome"));
        u.Usuario = TrimSpace(req.FormValue("usuario"));
        u.Perfil = req.FormValue("perfil");
        u.Ativo = AtivoFromForm(req, u.ID);
        std::string_view code = SaveUser(s, u, req.FormValue("senha"));
        if (code == kUserSaved && u.ID == req.user.ID) RenewOwnSession(s, req, res);
        return RedirectWithOutcome(res, code);
    }
    Redirect(res, kUsersWindow);
}

void handleExcluirUsuario(Server& s, Request& req, Response& res) {
    int64_t id = IntOrZero(req.PostForm("id"));
    if (id == 0) id = IntOrZero(req.Query("id"));
    if (id <= 0 || id == req.user.ID) return Redirect(res, kUsersWindow);
    auto deleted = s.UsuariosRepo->DeleteUsuario(id);
    if (deleted) return Redirect(res, kUsersWindow);
    std::string_view code = deleted.error().Is(ErrorCode::Refused) ? kUserDeleteLastAdmin : kUserDeleteFailed;
    RedirectWithOutcome(res, code);
}

void handleAlterarSenha(Server& s, Request& req, Response& res) {
    if (!req.IsPost()) return Redirect(res, "/");
    PasswordOutcome outcome = ChangeOwnPassword(s, req);
    if (outcome == PasswordOutcome::Updated) RenewOwnSession(s, req, res);
    Redirect(res, "/?" + std::string(kPasswordModalParam) + "=1&" + std::string(kPasswordOutcomeParam) + "=" +
                      std::string(PasswordOutcomeCode(outcome)));
}

void HandleEncerrarSessoes(Server& s, Request& req, Response& res) {
    // Without the raise nothing would be ended: stay in and say so.
    if (!s.UsuariosRepo->EndAllSessions(req.user.ID))
        return Redirect(res, "/?" + std::string(kPasswordModalParam) + "=1&" + std::string(kPasswordOutcomeParam) +
                                 "=" + std::string(PasswordOutcomeCode(PasswordOutcome::SessionsNotEnded)));
    ClearSession(res);
    Redirect(res, "/login");
}

}  // namespace orlix::server
