#pragma once
// Parse-time half of contextual escaping: follows the HTML context through
// the template text, gives every output action the escaping of the context
// it lands in, and refuses templates whose branches or loops would leave the
// document in an uncertain context.
#include <string_view>

#include "internal/core/expected.h"
#include "internal/web/engine/ast.h"
#include "internal/web/engine/context.h"

namespace orlix::tmpl {

orlix::Status AnalyzeEscaping(std::string_view name, NodeList& root);

// The escaping for an action in context `c` (exposed for tests).
EscapePlan PlanFor(const Context& c);

}  // namespace orlix::tmpl
