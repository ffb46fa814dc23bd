#pragma once
// One purchase or sale paid in parts: the editor's entry turned into its
// installments, each pending, dated by the chosen interval and numbered in
// its document (" 1/N" … " N/N").
#include <optional>
#include <string_view>
#include <vector>

#include "internal/core/schedule.h"
#include "internal/models/records.h"
#include "internal/server/http/request.h"

namespace orlix::server {

inline constexpr int kMinInstallments = 2;
inline constexpr int kMaxInstallments = 360;

struct InstallmentPlan {
    int count = 0;
    core::Step step;
    bool amountIsTotal = false;  // the typed amount is split, else each part is that amount
};

inline constexpr std::string_view kInstallmentsCountInvalid = "installments_count_invalid";
inline constexpr std::string_view kInstallmentsIntervalInvalid = "installments_interval_invalid";
inline constexpr std::string_view kInstallmentsTooSmall = "installments_too_small";

// The plan from parcelas, intervalo, intervalo_dias and valor_total, or the
// dictionary key of what is wrong with it.
std::optional<std::string_view> ReadInstallmentPlan(const Request& req, InstallmentPlan& plan);

// The installments of `entry` (dates as YYYY-MM-DD, amounts already read),
// or the dictionary key that refuses them: a part that would be zero, or a
// date past what an entry may carry.
std::optional<std::string_view> BuildInstallments(const models::Fluxo& entry, const InstallmentPlan& plan,
                                                  std::vector<models::Fluxo>& out);

}  // namespace orlix::server
