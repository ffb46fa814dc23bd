#include "internal/server/ledger/dashboard_page.h"

#include <algorithm>

#include "internal/i18n/i18n.h"
#include "internal/repository/contas_repository.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/server/render/page_value.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {

// All values of the first of the names that was sent at all.
std::vector<std::string> FirstList(const Request& req, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        auto values = req.QueryValues(name);
        if (!values.empty()) return values;
    }
    return {};
}

// The caption of a selection: "n selected" or "all", n counting blank values too.
std::string SelectionText(const std::string& lang, size_t n, const char* someKey, const char* allKey) {
    if (n == 0) return i18n::T(lang, allKey);
    return i18n::T(lang, someKey, {{"count", std::to_string(n)}});
}

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

// Form encoding of one name or value: blanks as "+", the rest as %XX.
std::string QueryEscape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The boxes whose minimum the forecast's form may set: those the user may
// see, narrowed to the dashboard's own boxes when it names some. Empty when
// the read failed: the form is then left out.
tmpl::Value MinimumBoxes(Server& s, const Request& req, const std::vector<std::string>& chosen) {
    auto caixas = s.ContasRepo->GetCaixas(models::IsAdmin(req.user));
    std::vector<models::Conta> out;
    if (caixas)
        for (auto& c : *caixas)
            if (chosen.empty() ||
                std::find(chosen.begin(), chosen.end(), std::to_string(c.CodigoContas)) != chosen.end())
                out.push_back(std::move(c));
    return ToValue(out);
}

}  // namespace

std::string LangSwitchUrl(const Fields& query, const std::string& lang) {
    Fields params = query;  // a multimap: names in order, repeated values in the order sent
    params.erase("set_lang");
    params.emplace("set_lang", lang);
    std::string out;
    for (const auto& [name, value] : params) {
        out += out.empty() ? "" : "&";
        out += QueryEscape(name) + "=" + QueryEscape(value);
    }
    return "?" + out;
}

tmpl::Map DashboardPageData(Server& s, const Request& req) {
    auto caixas = FirstList(req, {"caixas[]", "caixas", "caixa[]", "caixa"});
    auto planos = FirstList(req, {"planos[]", "planos", "plano_contas[]", "plano_contas"});
    models::DashboardData d =
        s.FluxoRepo->GetDashboardData(req.Query("data_ini"), req.Query("data_fim"), caixas, planos, req.user);
    const std::string& lang = req.user.Lang;
    d.CaixaText = SelectionText(lang, caixas.size(), "cash_boxes_selected", "all_cash_boxes");
    d.PlanoText = SelectionText(lang, planos.size(), "plans_selected", "all_plans");

    tmpl::Map data = BasePageData(req);
    data["Data"] = ToValue(d);
    data["ForecastBoxes"] = MinimumBoxes(s, req, caixas);
    // The forecast chart asks for the same boxes and chart lines.
    tmpl::List boxes, lines;
    for (auto& c : caixas) boxes.emplace_back(std::move(c));
    for (auto& p : planos) lines.emplace_back(std::move(p));
    data["ForecastFilter"] = tmpl::Value::MakeMap({{"caixa", tmpl::Value::MakeList(std::move(boxes))},
                                                   {"plano_contas", tmpl::Value::MakeList(std::move(lines))}});
    data["LangUrlPt"] = tmpl::Value(LangSwitchUrl(req.query, "pt"));
    data["LangUrlEn"] = tmpl::Value(LangSwitchUrl(req.query, "en"));
    data["LangUrlEs"] = tmpl::Value(LangSwitchUrl(req.query, "es"));
    return data;
}

void handleDashboard(Server& s, Request& req, Response& res) {
    RenderPage(s, res, "dashboard.html", tmpl::Value::MakeMap(DashboardPageData(s, req)));
}

}  // namespace orlix::server
