#pragma once
// Functions a template may call besides the builtins, supplied by the
// program when a template is parsed.
#include <functional>
#include <map>
#include <span>
#include <string>

#include "internal/web/engine/value.h"

namespace orlix::tmpl {

using Function = std::function<Value(std::span<const Value> args)>;
using FuncMap = std::map<std::string, Function, std::less<>>;

}  // namespace orlix::tmpl
