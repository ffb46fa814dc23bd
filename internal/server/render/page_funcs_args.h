#pragma once
// Reading template function arguments leniently: a missing argument reads as
// null, a value of another kind as its text or its zero.
#include <span>
#include <string>

#include "internal/web/engine/value.h"

namespace orlix::server {

inline const tmpl::Value& Arg(std::span<const tmpl::Value> args, size_t i) {
    static const tmpl::Value null;
    return i < args.size() ? args[i] : null;
}

// Texts as they are, anything else as it would print.
inline std::string ArgText(const tmpl::Value& v) { return v.IsText() ? v.AsString() : v.ToDisplay(); }

std::string ResolveMnemonicos(std::string_view codes, const tmpl::Value& planos);
std::string ResolveContas(std::string_view codes, const tmpl::Value& contas);

}  // namespace orlix::server
