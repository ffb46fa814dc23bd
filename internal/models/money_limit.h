#pragma once
// The largest amount the program stores. Money is a double: beyond about
// 1e13 the cents are no longer exact, and an infinite or not-a-number value
// would poison every total it is summed into, so both are refused wherever
// money is written (the entry editor and the legacy import).
#include <cmath>

namespace orlix::models {

inline constexpr double kMaxMoney = 1e13;

inline bool IsStorableMoney(double value) { return std::isfinite(value) && std::fabs(value) <= kMaxMoney; }

}  // namespace orlix::models
