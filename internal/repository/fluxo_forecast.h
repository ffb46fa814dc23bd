#pragma once
// The projected balance, day by day from today: today's balance of the
// settled entries plus the entries still to come on their movement day.
// Pending entries dated before today are overdue: they fall on today and are
// counted apart. An ordinary user's forecast leaves reserved boxes out.
#include <optional>
#include <vector>

#include "internal/core/date.h"
#include "internal/core/expected.h"
#include "internal/core/money.h"
#include "internal/db/holder.h"
#include "internal/models/records.h"

namespace orlix::repository {

struct ForecastDay {
    core::Day day;
    core::Money entradas, saidas, saldo;
};

struct Forecast {
    core::Money saldoInicial;
    std::vector<ForecastDay> dias;  // today first, one per day
    int64_t atrasados = 0;
    core::Money atrasadosEntradas, atrasadosSaidas;
    std::optional<ForecastDay> primeiroNegativo;
};

// The horizons a forecast is asked for: up to a year, a month when not said.
inline constexpr int kForecastDefaultDays = 30;
inline constexpr int kForecastMaxDays = 365;

// `days` days from today (today included); each read is one grouped query.
// Only the filter's boxes and chart lines narrow the forecast (the ledger's
// own filter code); its dates, texts and states are not read.
Expected<Forecast> ForecastBalance(db::Holder& holder, const models::SessionUser& user, int days,
                                   const models::FiltrosFluxo& filtros = {});

}  // namespace orlix::repository
