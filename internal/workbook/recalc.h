#pragma once
// Makes every reader compute the formulas of a changed workbook afresh.
#include <string_view>

#include "internal/core/expected.h"
#include "internal/workbook/package.h"

namespace orlix::xlsx::detail {

// Sets the recalculate-on-load flag, drops the calculation chain (stale once
// cells change) and removes the cached formula results, because some readers
// ignore the flag and show whatever value was cached.
orlix::Status PrepareForRecalculation(Package& package, std::string_view workbook_part);

}  // namespace orlix::xlsx::detail
