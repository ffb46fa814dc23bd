#pragma once
// Parse-time half of contextual escaping: follows the HTML context through
// the template text, gives every output action the escaping of the context
// it lands in, and refuses templates whose branches or loops would leave the
// document in an uncertain context.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"
#include "internal/web/engine/ast.h"
#include "internal/web/engine/context.h"

namespace orlix::tmpl {

// Escapes `root`, and for each {{template}} call a copy of the called
// definition escaped for the context the call stands in (appended to
// `callees`, which the call nodes index). A definition called from two
// contexts gets two copies; one that is never called is not escaped.
orlix::Status AnalyzeEscaping(std::string_view name, NodeList& root,
                              const std::map<std::string, DefinedTemplate>& defines, std::vector<Callee>& callees);

// The escaping for an action in context `c` (exposed for tests).
EscapePlan PlanFor(const Context& c);

}  // namespace orlix::tmpl
