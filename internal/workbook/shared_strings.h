#pragma once
// The shared string table, read only: new text goes into cells inline, so the
// table never has to change.
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"
#include "internal/workbook/package.h"

namespace orlix::xlsx::detail {

// Empty when the workbook has no table.
orlix::Expected<std::vector<std::string>> ReadSharedStrings(const Package& package, std::string_view workbook_part);

}  // namespace orlix::xlsx::detail
