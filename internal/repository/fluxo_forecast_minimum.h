#pragma once
// The balance a user wants each cash box to keep, and the forecast's warning:
// the first day the projected total falls below zero or a box's own
// projected balance falls below its minimum. A box is measured on its whole
// balance (every chart line), whatever chart lines the forecast shows: the
// money is short in the box, not in a line.
#include <optional>
#include <string>
#include <vector>

#include "internal/repository/fluxo_forecast.h"

namespace orlix::repository {

struct BoxMinimum {
    int64_t codigo = 0;
    std::string descricao;
    core::Money minimo;
};

// A box's minimum and the first day its projection is below it, if any.
struct BoxBelow {
    BoxMinimum caixa;
    std::optional<ForecastDay> primeiroAbaixo;
};

// The first day something is short: the total below zero (no box named), or
// a box below its minimum (the day's balance is then the box's own).
struct ForecastAlert {
    ForecastDay dia;
    std::optional<BoxMinimum> caixa;
};

struct ForecastWithMinimums {
    Forecast total;
    std::vector<BoxBelow> minimos;  // by box code
    std::optional<ForecastAlert> primeiroAlerta;
};

// The minimums of the boxes the user may see, by box code.
Expected<std::vector<BoxMinimum>> ListBoxMinimums(db::Holder& holder, const models::SessionUser& user);

// Sets a box's minimum, or clears it when none is given. A box that does not
// exist, or that is reserved and the user is no administrator: NotFound.
Status SaveBoxMinimum(db::Holder& holder, const models::SessionUser& user, int64_t codigo,
                      std::optional<core::Money> minimo);

// The forecast narrowed by the filter's boxes and chart lines, every box with
// a minimum among the filter's boxes (all visible boxes when none is chosen)
// projected on its own, and the first day anything is short. On the same day
// the total comes before the boxes, and boxes go by code.
Expected<ForecastWithMinimums> ForecastWithAlerts(db::Holder& holder, const models::SessionUser& user, int days,
                                                  const models::FiltrosFluxo& filtros);

}  // namespace orlix::repository
