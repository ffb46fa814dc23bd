#include "internal/server/ledger/previsao_api.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "internal/repository/fluxo_forecast_minimum.h"
#include "internal/server/ledger/ledger_filters.h"
#include "internal/server/ledger/ledger_form.h"

namespace orlix::server {
namespace {

// Whole cents written as a JSON number with two decimals ("-4210.00").
std::string Amount(core::Money m) {
    const int64_t c = m.Abs().Cents();
    return fmt::format("{}{}.{:02}", m.IsNegative() ? "-" : "", c / 100, c % 100);
}

std::string DayJson(const repository::ForecastDay& d, bool withFlows) {
    std::string out = "{\"data\":\"" + core::IsoDay(d.day) + "\"";
    if (withFlows) out += ",\"entradas\":" + Amount(d.entradas) + ",\"saidas\":" + Amount(d.saidas);
    return out + ",\"saldo\":" + Amount(d.saldo) + "}";
}

// The forecast's keys, without the object's braces.
std::string ForecastFields(const repository::Forecast& f) {
    std::string out = "\"saldo_inicial\":" + Amount(f.saldoInicial) + ",\"dias\":[";
    for (size_t i = 0; i < f.dias.size(); ++i) out += (i ? "," : "") + DayJson(f.dias[i], true);
    out += "],\"atrasados\":{\"quantidade\":" + std::to_string(f.atrasados) +
           ",\"entradas\":" + Amount(f.atrasadosEntradas) + ",\"saidas\":" + Amount(f.atrasadosSaidas) + "}";
    return out + ",\"primeiro_negativo\":" + (f.primeiroNegativo ? DayJson(*f.primeiroNegativo, false) : "null");
}

// A box's name as JSON text; bytes that are no UTF-8 (an imported name)
// are replaced instead of failing the whole answer.
std::string Quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The boxes' minimums and the first day anything is short (the total below
// zero names no box), after the forecast's own keys.
std::string MinimumsFields(const repository::ForecastWithMinimums& f) {
    std::string out = "\"minimos\":[";
    for (size_t i = 0; i < f.minimos.size(); ++i) {
        const auto& box = f.minimos[i].caixa;
        out += (i ? ",{" : "{") + std::string("\"codigocontas\":") + std::to_string(box.codigo) +
               ",\"nome\":" + Quoted(box.descricao) + ",\"minimo\":" + Amount(box.minimo) + "}";
    }
    out += "],\"primeiro_alerta\":";
    if (!f.primeiroAlerta) return out + "null";
    const auto& a = *f.primeiroAlerta;
    out += "{\"data\":\"" + core::IsoDay(a.dia.day) + "\",\"saldo\":" + Amount(a.dia.saldo);
    if (a.caixa)
        return out + ",\"codigocontas\":" + std::to_string(a.caixa->codigo) +
               ",\"nome\":" + Quoted(a.caixa->descricao) + "}";
    return out + ",\"codigocontas\":null,\"nome\":null}";
}

}  // namespace

void handlePrevisaoAPI(Server& s, Request& req, Response& res) {
    int64_t days = req.HasQuery("dias") ? IntOrZero(req.Query("dias")) : repository::kForecastDefaultDays;
    if (days < 1 || days > repository::kForecastMaxDays) {
        res.status = 400;
        res.set_content(R"({"erro":"dias: 1 a 365"})", "application/json");
        return;
    }
    auto forecast = repository::ForecastWithAlerts(*s.Holder, req.user, static_cast<int>(days), ReadFiltrosFluxo(req));
    if (!forecast) {
        res.status = 500;
        res.set_content(R"({"erro":"previsao"})", "application/json");
        return;
    }
    res.status = 200;
    res.set_content("{" + ForecastFields(forecast->total) + "," + MinimumsFields(*forecast) + "}", "application/json");
}

}  // namespace orlix::server
