/*
 * Handles the page that either loads demo data or cleans the database, each only after a typed
 * confirmation word. A post runs the chosen operation through LimpezaRepo and collects its
 * messages and figures in an Outcome, which is then answered as JSON for background requests or
 * rendered into the page. A successful operation replaces the accounts, so the session is
 * rewritten before any answer is built. The page language is passed by reference and follows the
 * operation's language only on success.
 */
#include "internal/server/maintenance/limpeza_page.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "internal/i18n/i18n.h"
#include "internal/models/json.h"
#include "internal/repository/limpeza_repository.h"
#include "internal/server/maintenance/backup_actions.h"
#include "internal/import/import_switch.h"
#include "internal/server/maintenance/limpeza_passwords.h"
#include "internal/server/sessions/login_language.h"
#include "internal/server/render/page_value.h"
#include "internal/server/render/render.h"
#include "internal/server/sessions/session.h"

namespace orlix::server {
namespace {
using Json = nlohmann::ordered_json;
using repository::ResultadoOperacaoLimpeza;

std::string Upper(std::string s) {
    // The unsigned char parameter matters: toupper is undefined for negative values, which the
    // bytes of accented letters can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// "en" and "es" as chosen, anything else Portuguese.
std::string ChosenLang(const Request& req, const std::string& field) {
    // Trimmed and lowered before comparing, so " EN " is taken as "en".
    std::string lang = Lower(TrimSpace(req.FormValue(field)));
    return lang == "en" || lang == "es" ? lang : "pt";
}

std::string LangName(const std::string& lang) {
    if (lang == "en") return "English";
    if (lang == "es") return "Español";
    return "Português";
}

std::string WithLangName(std::string text, const std::string& lang) {
    const std::string token = "[:lang]";
    // Replaces each occurrence, searching from the start again every time; the loop ends because
    // no language name contains the token.
    for (size_t pos; (pos = text.find(token)) != std::string::npos;) text.replace(pos, token.size(), LangName(lang));
    return text;
}

// An empty msgError means no failure, and AnswerJson decides by that; resultado is filled only
// after an operation succeeded.
struct Outcome {
    std::string msgSuccess, msgError;
    std::optional<ResultadoOperacaoLimpeza> resultado;
};

// After either operation the only administrator is account 1: the session is
// written anew for it so whoever started the operation stays logged in.
void AdoptNewAdministrator(Request& req, Response& res, const std::string& nome, const std::string& lang) {
    // SetSession and SetLangCookie act on the response, for the requests that follow; req.user is
    // replaced as well, so the rest of this request already works as the new administrator. The
    // id, role and language have to match in both places.
    SetSession(res, 1, nome, "admin", "admin", lang);
    SetLangCookie(res, lang);
    req.user = models::SessionUser{1, nome, "admin", "admin", lang};
}

void RunDemo(Server& s, Request& req, Response& res, std::string& pageLang, Outcome& o) {
    const std::string lang = ChosenLang(req, "idioma_demo");
    // Checked before anything is touched; case and surrounding spaces do not matter, so " demo "
    // passes. The refusal is worded in the language chosen in the form, although the page keeps
    // its own.
    if (Upper(TrimSpace(req.FormValue("confirmacao_demo"))) != "DEMO") {
        o.msgError = i18n::T(lang, "cleanup_demo_confirm_word");
        return;
    }
    auto r = s.LimpezaRepo->ExecutarCargaDemo(lang);
    if (!r) {
        o.msgError = i18n::T(lang, "cleanup_demo_error", {{"error", MaintenanceErrorText(lang, r.error())}});
        return;
    }
    // Done only after the load succeeded: on a failure the current session must stay as it was.
    AdoptNewAdministrator(req, res, "Administrador Demo", lang);
    o.msgSuccess = WithLangName(i18n::T(lang, "cleanup_demo_success"), lang);
    o.resultado = *r;
    // From here the page is shown in the language the data was created in.
    pageLang = lang;
}

void RunCleanup(Server& s, Request& req, Response& res, std::string& pageLang, Outcome& o) {
    const std::string lang = ChosenLang(req, "idioma_limpeza");
    const std::string word = Upper(TrimSpace(req.FormValue("confirmacao_texto")));
    // Any of the three words is accepted whichever language was chosen, so a form shown in one
    // language and set to another still works.
    if (word != "LIMPAR" && word != "CLEAN" && word != "LIMPIAR") {
        o.msgError = i18n::T(lang, "cleanup_clean_confirm_word");
        return;
    }
    auto r = s.LimpezaRepo->ExecutarLimpeza(lang);
    if (!r) {
        o.msgError = i18n::T(lang, "cleanup_clean_error", {{"error", MaintenanceErrorText(lang, r.error())}});
        return;
    }
    // Follows the same order as RunDemo: session first, then the message, the figures and the page
    // language, none of which happen on failure.
    AdoptNewAdministrator(req, res, "Administrador", lang);
    o.msgSuccess = WithLangName(i18n::T(lang, "cleanup_clean_success"), lang);
    o.resultado = *r;
    pageLang = lang;
}

// Both headers are compared whole, so an Accept header listing several types does not count by
// itself. Requests other than posts get the page regardless of their headers.
bool WantsJson(const Request& req) {
    return req.IsPost() &&
           (req.Header("Accept") == "application/json" || req.Header("X-Requested-With") == "XMLHttpRequest");
}

// The ordered JSON type keeps the keys in the order written here. ResultValue carries the same
// fields for the template, so a field added to one usually belongs in the other.
Json ResultJson(const ResultadoOperacaoLimpeza& r) {
    return {{"Tipo", r.Tipo},
            {"Lang", r.Lang},
            {"BackupArquivo", r.BackupArquivo},
            {"BackupTamanho", r.BackupTamanho},
            {"FluxoAfetados", r.FluxoAfetados},
            {"ContasCriadas", r.ContasCriadas},
            {"PlanosCriados", r.PlanosCriados},
            {"SubcontasCriadas", r.SubcontasCriadas},
            {"TamanhoAntes", r.TamanhoAntes},
            {"TamanhoDepois", r.TamanhoDepois}};
}

tmpl::Value ResultValue(const ResultadoOperacaoLimpeza& r) {
    tmpl::Map m;
    m["Tipo"] = r.Tipo;
    m["Lang"] = r.Lang;
    m["BackupArquivo"] = r.BackupArquivo;
    m["BackupTamanho"] = r.BackupTamanho;
    m["FluxoAfetados"] = r.FluxoAfetados;
    m["ContasCriadas"] = r.ContasCriadas;
    m["PlanosCriados"] = r.PlanosCriados;
    m["SubcontasCriadas"] = r.SubcontasCriadas;
    m["TamanhoAntes"] = r.TamanhoAntes;
    m["TamanhoDepois"] = r.TamanhoDepois;
    return tmpl::Value::MakeMap(std::move(m));
}

void AnswerJson(Response& res, const Outcome& o) {
    Json body;
    // An error takes precedence, and its body carries neither message nor figures.
    if (!o.msgError.empty()) {
        body = {{"success", false}, {"error", o.msgError}};
    } else {
        body = {{"success", true},
                {"message", o.msgSuccess},
                {"resultado", o.resultado ? ResultJson(*o.resultado) : Json(nullptr)}};
    }
    // A failed operation is also answered with 200; the caller has to read the success flag, not
    // the status.
    res.status = 200;
    // The replace handler substitutes invalid UTF-8 in a message; with the default handler dump
    // would throw and the answer would be lost.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

// The texts that name passwords, with the placeholders filled by the rule of
// limpeza_passwords.h.
void AddPasswordTexts(tmpl::Map& data, const std::string& lang) {
    const std::string admin = ShownAdminPasswordText(lang);
    const std::string demo = ShownDemoPasswordText(lang);
    const i18n::Params params{{"admin_password", admin}, {"demo_password", demo}};
    data["AdminPasswordText"] = admin;
    data["DemoPasswordText"] = demo;
    data["DemoFeatUsers"] = i18n::T(lang, "cleanup_demo_feat_users", params);
    data["CleanFeatAdmin"] = i18n::T(lang, "cleanup_clean_feat_admin", params);
}

}  // namespace

void handleLimparBase(Server& s, Request& req, Response& res) {
    std::string lang = req.user.Lang.empty() ? "pt" : req.user.Lang;
    // An empty result leaves the language alone. A known one applies to this view at once, but
    // session and cookie are rewritten only when it differs from the user's current language.
    if (std::string chosen = KnownLang(req.Query("set_lang")); !chosen.empty()) {
        if (chosen != req.user.Lang) {
            req.user.Lang = chosen;
            SetSession(res, req.user);
            SetLangCookie(res, chosen);
        }
        lang = chosen;
    }
    // The form counts only when the query has no value, so modal=0 in the query beats modal=1 in
    // the form.
    const bool modal = req.Query("modal") == "1" || (req.Query("modal").empty() && req.PostForm("modal") == "1");

    Outcome o;
    if (req.IsPost()) {
        // lang is passed by reference and changes on success, so the texts added below come out in
        // the operation's language.
        if (req.FormValue("acao_demo") == "1") RunDemo(s, req, res, lang, o);
        if (req.FormValue("acao_limpeza") == "1") RunCleanup(s, req, res, lang, o);
    }
    // Leaves before any page data is built; by now the session changes are already on the
    // response, so background requests receive them too.
    if (WantsJson(req)) return AnswerJson(res, o);

    // Built after the operations because they may have replaced req.user.
    tmpl::Map data = BasePageData(req);
    data["Lang"] = lang;
    data["IsModal"] = modal;
    data["MsgSuccess"] = o.msgSuccess;
    data["MsgError"] = o.msgError;
    // Without a finished operation the template gets an empty value, not a set of zero figures.
    data["Resultado"] = o.resultado ? ResultValue(*o.resultado) : tmpl::Value();
    data["ShowImportMDB"] = importer::checkMDBImportEnabled();
    data["MenuAtual"] = "limpeza";  // its own entry in the shared menu
    AddPasswordTexts(data, lang);
    RenderPage(s, res, "limpar_base.html", tmpl::Value::MakeMap(std::move(data)));
}

}  // namespace orlix::server
