/*
 * Builds the main ledger page. The handler reads the filtered entries, then several helpers add
 * pickers, window flags, outcome messages and the password banner to one map that index.html is
 * rendered from. A failed entry read ends the request with an error answer, while a failed picker
 * or banner read only leaves its value empty. A request for the grid part still renders the whole
 * page, and the body is cut down to that part afterwards.
 */
#include "internal/server/ledger/ledger_index.h"

#include <ctime>
#include <optional>

#include "internal/server/http/error_answer.h"
#include "internal/core/clock.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/contas_repository.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/repository/usuarios_repository.h"
#include "internal/import/import_switch.h"
#include "internal/server/ledger/ledger_filters.h"
#include "internal/server/ledger/ledger_form.h"
#include "internal/server/ledger/ledger_grid_part.h"
#include "internal/server/ledger/ledger_outcome.h"
#include "internal/server/ledger/ledger_redirect.h"
#include "internal/server/render/page_value.h"
#include "internal/server/render/render.h"
#include "internal/server/ledger/users_password_outcome.h"
#include "internal/server/ledger/users_save_outcome.h"

namespace orlix::server {
namespace {

using tmpl::Value;

// A list read for a picker: empty when the read failed.
template <class T>
Value ListOrEmpty(const Expected<std::vector<T>>& list) {
    // The page shows a failed read exactly as it shows an empty table, so one broken picker does
    // not take the ledger down with it.
    return ToValue(list ? *list : std::vector<T>{});
}

// Fills the lists the windows choose from. The chart lines are read once and serve two keys, so
// both show the same state.
void AddPickers(Server& s, const Request& req, tmpl::Map& data) {
    const bool admin = models::IsAdmin(req.user);
    auto planos = s.ContasRepo->GetPlanos();
    data["Caixas"] = ListOrEmpty(s.ContasRepo->GetCaixas(admin));
    data["Planos"] = ListOrEmpty(planos);
    data["TodasContas"] = ListOrEmpty(s.ContasRepo->GetTodasContas(admin));
    data["TodosPlanos"] = ListOrEmpty(planos);
    // For other users the key still exists, as an empty list, and the user table is not read at
    // all.
    data["TodosUsuarios"] = admin ? ListOrEmpty(s.UsuariosRepo->GetUsuarios()) : Value::MakeList({});
}

void AddWindowFlags(const Request& req, tmpl::Map& data) {
    // Only the exact value "1" opens a window: modal_contas=1 gives true, while modal_contas=true
    // or a missing parameter gives false.
    auto flag = [&](const char* name) { return Value(req.Query(name) == "1"); };
    data["ModalAberto"] = flag("modal_aberto");
    data["ModalContasAberto"] = flag("modal_contas");
    data["ModalUsuariosAberto"] = flag("modal_usuarios");
    data["ModalPlanosAberto"] = flag("modal_planos");
    data["ModalSenhaAberto"] = flag("modal_senha");
    data["ModalImportAberto"] = flag("modal_import");
    data["ModalRelatorioAberto"] = flag("modal_relatorio");
    data["ModalDashboardAberto"] = flag("modal_dashboard");
    data["ModalRelGenerico"] = flag("modal_rel_generico");
    // The cleanup page links here with modal_backup=backup|restore|repair.
    data["ModalBackupAberto"] = Value(!req.Query("modal_backup").empty());
    // The text that opened the window is handed on unchanged, so modal_backup=restore both opens
    // it and names the tab.
    data["ModalBackupTab"] = Value(req.Query("modal_backup"));
    data["ImportSuccess"] = Value(req.Query("import_success"));
    data["ImportError"] = Value(req.Query("import_error"));
}

// A message for one window, taken from a fixed code in the address; the
// text always comes from the dictionary, never from the address itself.
template <class Message>
void AddMessage(const std::string& lang, const std::optional<Message>& msg, const char* textKey,
                const char* typeKey, tmpl::Map& data) {
    // Both keys are written even without a message, so the template finds empty strings rather
    // than the values of an earlier message. Any type with a key and a type member fits here.
    data[textKey] = Value(msg ? i18n::T(lang, msg->key) : std::string());
    data[typeKey] = Value(msg ? std::string(msg->type) : std::string());
}

// Each window has its own parameter and its own pair of keys, so one address can carry several
// outcomes without one overwriting another.
void AddOutcomeMessages(const Request& req, tmpl::Map& data) {
    const std::string& lang = req.user.Lang;
    AddMessage(lang, PasswordMessageForCode(req.Query("senha_msg")), "MessageSenha", "MessageSenhaType", data);
    AddMessage(lang, PlanosMessageForCode(req.Query("planos_msg")), "MessagePlano", "MessagePlanoType", data);
    AddMessage(lang, ContasMessageForCode(req.Query("contas_msg")), "MessageContas", "MessageContasType", data);
    AddMessage(lang, FluxoMessageForCode(req.Query(std::string(kFluxoOutcomeParam))), "MessageFluxo",
               "MessageFluxoType", data);
    AddMessage(lang, UsersMessageForCode(req.Query(std::string(kUsersOutcomeParam))), "MessageUsuarios",
               "MessageUsuariosType", data);
    // The code of the entry just saved: fluxo_saved=42 reaches the template as the number 42.
    data["FluxoSaved"] = Value(IntOrZero(req.Query(std::string(kFluxoSavedParam))));
}

// Administrators are asked, on every ledger page, to replace the initial
// password the manual prints while any active administrator keeps it.
void AddInitialPasswordBanner(Server& s, const Request& req, tmpl::Map& data) {
    // Stays empty for other users, when the read fails and when no login is found. The key is set
    // in each case.
    std::string text;
    if (models::IsAdmin(req.user)) {
        if (auto admins = s.UsuariosRepo->AdminsWithInitialPassword(); admins && !admins->empty()) {
            std::string logins;
            // The separator goes before a login once the text has content, so "ana" and "rui"
            // become "ana, rui" with nothing trailing.
            for (const auto& login : *admins) logins += (logins.empty() ? "" : ", ") + login;
            text = i18n::T(req.user.Lang, "initial_password_banner", {{"logins", logins}});
        }
    }
    data["AvisoSenhaInicial"] = Value(text);
}

// Replaces the rendered page by its grid part; a page without one (a
// template being edited) is an error the page answers with a full load.
void AnswerGridPart(Response& res) {
    // Works on the finished body, so it has to run after rendering. The part is copied into its
    // own string before set_content replaces the body it was taken from.
    auto part = GridPart(res.body);
    if (!part) {
        res.status = 500;
        res.set_content("grid part not found", "text/plain; charset=utf-8");
        return;
    }
    res.set_content(std::string(*part), "text/html; charset=utf-8");
    res.set_header(std::string(kGridPartHeader), std::string(kGridPartValue));
    // Keeps caches from storing a fragment that could later be shown in place of a full page.
    res.set_header("Cache-Control", "no-store");
}

}  // namespace

Expected<tmpl::Map> IndexPageData(Server& s, const Request& req) {
    models::FiltrosFluxo filtros = ReadFiltrosFluxo(req);
    auto page = s.FluxoRepo->GetFluxos(filtros, req.user, ReadShownRow(req));
    if (!page) return Error("Erro ao buscar fluxo: " + page.error().message);
    // Starts from the opening balance and has to run before Items is converted below, because the
    // template reads the converted rows.
    repository::ApplyRunningBalance(page->Items, page->Totais.SaldoInicial);

    tmpl::Map data = BasePageData(req);
    data["Items"] = ToValue(page->Items);
    data["Totais"] = ToValue(page->Totais);
    data["SaldoAnterior"] = ToValue(page->SaldoAnterior);
    data["Filtros"] = ToValue(filtros);
    data["QuerySQL"] = Value(page->QuerySQL);
    data["TodayDate"] = Value(core::TodayIso());
    data["ShowImportMDB"] = Value(importer::checkMDBImportEnabled());
    AddPickers(s, req, data);
    AddWindowFlags(req, data);
    AddOutcomeMessages(req, data);
    AddInitialPasswordBanner(s, req, data);
    // The one-time parameters the page drops from the address its forms return to.
    tmpl::List outcomeParams(std::begin(kOutcomeParams), std::end(kOutcomeParams));
    // These are the same two lists IsOneTimeParam checks in ledger_redirect.cpp, so a parameter
    // added to either is dropped by the page and by the server alike.
    outcomeParams.insert(outcomeParams.end(), std::begin(kWindowParams), std::end(kWindowParams));
    data["OutcomeParams"] = Value::MakeList(std::move(outcomeParams));
    return data;
}

void handleIndex(Server& s, Request& req, Response& res) {
    auto data = IndexPageData(s, req);
    if (!data) {
        SendError(res, req.user.Lang, data.error(), "página do fluxo");
        return;
    }
    RenderPage(s, res, "index.html", Value::MakeMap(std::move(*data)));
    // Only a page rendered with status 200 is cut down. Any other answer keeps its own body and
    // status.
    if (req.Query(std::string(kGridPartParam)) == kGridPartValue && res.status == 200) AnswerGridPart(res);
}

}  // namespace orlix::server
