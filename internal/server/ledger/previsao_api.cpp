#include "internal/server/ledger/previsao_api.h"

#include <fmt/format.h>

#include "internal/repository/fluxo_forecast.h"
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

std::string ForecastJson(const repository::Forecast& f) {
    std::string out = "{\"saldo_inicial\":" + Amount(f.saldoInicial) + ",\"dias\":[";
    for (size_t i = 0; i < f.dias.size(); ++i) out += (i ? "," : "") + DayJson(f.dias[i], true);
    out += "],\"atrasados\":{\"quantidade\":" + std::to_string(f.atrasados) +
           ",\"entradas\":" + Amount(f.atrasadosEntradas) + ",\"saidas\":" + Amount(f.atrasadosSaidas) + "}";
    out += ",\"primeiro_negativo\":" + (f.primeiroNegativo ? DayJson(*f.primeiroNegativo, false) : "null");
    return out + "}";
}

}  // namespace

void handlePrevisaoAPI(Server& s, Request& req, Response& res) {
    int64_t days = req.HasQuery("dias") ? IntOrZero(req.Query("dias")) : repository::kForecastDefaultDays;
    if (days < 1 || days > repository::kForecastMaxDays) {
        res.status = 400;
        res.set_content(R"({"erro":"dias: 1 a 365"})", "application/json");
        return;
    }
    auto forecast = repository::ForecastBalance(*s.Holder, req.user, static_cast<int>(days), ReadFiltrosFluxo(req));
    if (!forecast) {
        res.status = 500;
        res.set_content(R"({"erro":"previsao"})", "application/json");
        return;
    }
    res.status = 200;
    res.set_content(ForecastJson(*forecast), "application/json");
}

}  // namespace orlix::server
