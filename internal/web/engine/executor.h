#pragma once
// Runs a parsed template over page data, appending the escaped page text.
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"
#include "internal/web/engine/ast.h"

namespace orlix::tmpl {

orlix::Status ExecuteTree(std::string_view name, const NodeList& root, int slotCount,
                          const std::vector<Callee>& callees, const Value& data, std::string& out);

}  // namespace orlix::tmpl
