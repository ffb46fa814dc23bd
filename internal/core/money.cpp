#include "internal/core/money.h"

#include <cmath>

namespace orlix::core {

Money Money::FromStored(double units) {
    // Not-a-number and figures beyond any storable amount never reach here
    // (writers refuse them); llround's answer for them is left unspecified.
    return FromCents(std::llround(units * 100.0));
}

// SQLite's ROUND rounds half away from zero, as llround does.
std::string SqlCents(std::string_view expression) {
    return "CAST(ROUND((" + std::string(expression) + ") * 100) AS INTEGER)";
}

// The terms stay REAL whole numbers and only the total is cast: casting each
// row costs a fifth more on a million-row sum and changes nothing, since
// adding whole-number doubles is exact.
std::string SqlCentsSum(std::string_view expression) {
    return "CAST(SUM(ROUND((" + std::string(expression) + ") * 100)) AS INTEGER)";
}

}  // namespace orlix::core
