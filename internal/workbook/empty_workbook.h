#pragma once
// The parts of a workbook without sheets: the smallest package that becomes a
// valid file as soon as one sheet is added.
#include <string>
#include <utility>
#include <vector>

namespace orlix::xlsx::detail {

inline constexpr const char* kEmptyWorkbookPart = "xl/workbook.xml";

std::vector<std::pair<std::string, std::string>> EmptyWorkbookParts();

}  // namespace orlix::xlsx::detail
