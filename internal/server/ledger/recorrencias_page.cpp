/*
 * Serves the recurrences window: one handler renders the list with the pickers for its form, and
 * two others save or end a recurrence. The changing handlers render nothing themselves. They
 * finish in Back, which redirects to the list with a code, and the list handler looks that code up
 * in kOutcomes to show a message. FromForm stops at the first bad field, and nothing is saved
 * unless it finds none.
 */
#include "internal/server/ledger/recorrencias_page.h"

#include "internal/core/clock.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/contas_repository.h"
#include "internal/repository/recorrencia_repository.h"
#include "internal/server/ledger/fluxo_rules.h"
#include "internal/server/ledger/ledger_form.h"
#include "internal/server/render/page_value.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {

using repository::Recorrencia;
using tmpl::Value;

constexpr std::string_view kSaved = "recurrence_saved";
constexpr std::string_view kEnded = "recurrence_ended";
constexpr std::string_view kNotFound = "recurrence_not_found";
constexpr std::string_view kFailed = "recurrence_save_failed";
constexpr std::string_view kIntervalInvalid = "installments_interval_invalid";
constexpr std::string_view kEndInvalid = "recurrence_end_invalid";

// The outcomes the page shows, and whether each is good news.
constexpr std::pair<std::string_view, bool> kOutcomes[] = {
    {kSaved, true},
    {kEnded, true},
    {kNotFound, false},
    {kFailed, false},
    {kIntervalInvalid, false},
    {kEndInvalid, false},
    {kEntryOneValue, false},
    {kEntryHistoryRequired, false},
    {kEntryDateInvalid, false},
    {"money_invalid", false},
    {"money_too_large", false},
    {"entry_box_required", false},
};

// The dictionary key naming an interval.
std::string IntervalKey(core::Interval interval) {
    // There is no default case, so a compiler can warn when an interval is added without a key.
    // The return below covers a value that matches no case.
    switch (interval) {
        case core::Interval::Monthly: return "interval_monthly";
        case core::Interval::Biweekly: return "interval_biweekly";
        case core::Interval::Weekly: return "interval_weekly";
        case core::Interval::Days: return "interval_days";
        case core::Interval::Yearly: return "interval_yearly";
    }
    return "interval_monthly";
}

// A code sent from here has to be listed in kOutcomes as well, otherwise the window opens again
// without a message.
void Back(Response& res, std::string_view code) { Redirect(res, "/recorrencias?msg=" + std::string(code)); }

// Flattens one recurrence into the names the template reads. The interval goes out twice, as the
// fixed word from IntervalWord and as text in the user's language.
Value RecordValue(const Recorrencia& r, const std::string& lang) {
    tmpl::Map m;
    m["Codigo"] = Value(r.Codigo);
    m["CodigoContas"] = Value(r.CodigoContas);
    m["CodigoPlanoContas"] = Value(r.CodigoPlanoContas);
    m["CaixaNome"] = Value(r.CaixaNome);
    m["NumeroDocumento"] = Value(r.NumeroDocumento);
    m["Historico"] = Value(r.Historico);
    m["ValorEntrada"] = Value(r.ValorEntrada);
    m["ValorSaida"] = Value(r.ValorSaida);
    m["Intervalo"] = Value(std::string(core::IntervalWord(r.Passo.interval)));
    m["IntervaloDias"] = Value(int64_t{r.Passo.everyDays});
    m["IntervaloTexto"] = Value(i18n::T(lang, IntervalKey(r.Passo.interval)));
    m["Inicio"] = Value(r.Inicio);
    m["Fim"] = Value(r.Fim);
    m["Quantidade"] = Value(r.Quantidade);
    m["Encerrada"] = Value(r.Encerrada);
    m["Proxima"] = Value(r.Proxima);
    m["Pendentes"] = Value(r.Pendentes);
    return Value::MakeMap(std::move(m));
}

// The recurrence the form describes, or the refusal's key.
std::optional<std::string_view> FromForm(const Request& req, Recorrencia& r) {
    // Fields are written into `r` as they are read, so after a refusal it is only partly filled
    // and must not be saved.
    r.Codigo = IntOrZero(req.FormValue("codigo"));
    r.CodigoContas = IntOrZero(req.FormValue("codigocontas"));
    // Checked before the amounts, so a form with several mistakes reports the missing box first.
    if (r.CodigoContas == 0) return "entry_box_required";
    r.CodigoPlanoContas = IntOrZero(req.FormValue("codigoplanodecontas"));
    r.NumeroDocumento = req.FormValue("numerodocumento");
    r.Historico = req.FormValue("historico");
    r.Inicio = req.FormValue("inicio");
    models::Fluxo amounts;
    std::string lang = req.FormValue("lang");
    // Only these three values are taken from the form. Anything else, a missing field included,
    // falls back to the user's language for reading the amounts.
    if (lang != "pt" && lang != "en" && lang != "es") lang = req.user.Lang;
    // CheckEntry puts the parsed amounts into a temporary entry, and they are copied to the
    // recurrence only after the check passes.
    if (auto refused = CheckEntry(
            {lang, req.FormValue("valorentrada"), req.FormValue("valorsaida"), r.Inicio, "", r.Historico}, amounts))
        return refused;
    r.ValorEntrada = amounts.ValorEntrada;
    r.ValorSaida = amounts.ValorSaida;
    auto interval = core::ParseInterval(req.FormValue("intervalo"));
    const int64_t every = IntOrZero(req.FormValue("intervalo_dias"));
    // The day count matters only for the Days interval, where 1 and 366 pass and 0 and 367 are
    // refused. A monthly recurrence passes with a count of 0.
    if (!interval || (*interval == core::Interval::Days && (every < 1 || every > 366))) return kIntervalInvalid;
    r.Passo = {*interval, static_cast<int>(every)};
    // Any value other than "data" or "quantidade" sets neither an end date nor a count.
    const std::string fim = req.FormValue("termino");
    if (fim == "data") {
        r.Fim = req.FormValue("fim");
        // The dates are compared as strings, which gives the right order only with the year first
        // and fixed widths, as in "2024-01-31" before "2024-02-01". The format is therefore
        // checked first. An end on the start day is accepted.
        if (!IsEntryDate(r.Fim) || r.Fim < r.Inicio) return kEndInvalid;
    } else if (fim == "quantidade") {
        r.Quantidade = IntOrZero(req.FormValue("quantidade"));
        // Both bounds are allowed: 1 and 5000 pass, 0 and 5001 are refused.
        if (r.Quantidade < 1 || r.Quantidade > 5000) return kEndInvalid;
    }
    return std::nullopt;
}

}  // namespace

void handleRecorrencias(Server& s, Request& req, Response& res) {
    repository::RecorrenciaRepository repo(*s.Holder);
    auto list = repo.List(req.user);
    tmpl::Map data = BasePageData(req);
    tmpl::List items;
    // A failed read leaves the list empty here and is reported by the message set further down.
    if (list)
        for (const auto& r : *list) items.push_back(RecordValue(r, req.user.Lang));
    data["Recorrencias"] = Value::MakeList(std::move(items));
    // A failed read of the boxes or chart lines only empties that picker, and the window still
    // opens.
    auto caixas = s.ContasRepo->GetCaixas(models::IsAdmin(req.user));
    data["Caixas"] = ToValue(caixas ? *caixas : std::vector<models::Conta>{});
    auto planos = s.ContasRepo->GetPlanos();
    data["Planos"] = ToValue(planos ? *planos : std::vector<models::PlanoDeContas>{});
    data["Hoje"] = Value(core::TodayIso());
    const std::string code = req.Query("msg");
    // The address supplies only a code to compare. One that matches no entry leaves Message unset,
    // so its text is never shown.
    for (auto [known, good] : kOutcomes) {
        if (code != known) continue;
        data["Message"] = Value(i18n::T(req.user.Lang, known));
        data["MessageType"] = Value(good ? "success" : "error");
    }
    // Comes after the code lookup on purpose: a storage error replaces a message such as
    // recurrence_saved, which would be misleading above an empty list.
    if (!list) {
        data["Message"] = Value(i18n::T(req.user.Lang, "error_storage"));
        data["MessageType"] = Value("error");
    }
    RenderPage(s, res, "recorrencias.html", Value::MakeMap(std::move(data)));
}

void handleSalvarRecorrencia(Server& s, Request& req, Response& res) {
    Recorrencia r;
    if (auto refused = FromForm(req, r)) return Back(res, *refused);
    repository::RecorrenciaRepository repo(*s.Holder);
    auto saved = repo.Save(r, req.user);
    // The user learns only whether the recurrence was missing or the save failed. Other causes are
    // folded into the one failure code.
    if (!saved) return Back(res, saved.error().Is(ErrorCode::NotFound) ? kNotFound : kFailed);
    Back(res, kSaved);
}

void handleEncerrarRecorrencia(Server& s, Request& req, Response& res) {
    repository::RecorrenciaRepository repo(*s.Holder);
    auto ended = repo.End(IntOrZero(req.FormValue("codigo")), req.user);
    // Uses the same two codes as saving, so a recurrence that is not found reads the same in both.
    if (!ended) return Back(res, ended.error().Is(ErrorCode::NotFound) ? kNotFound : kFailed);
    Back(res, kEnded);
}

}  // namespace orlix::server
