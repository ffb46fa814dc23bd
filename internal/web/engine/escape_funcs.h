#pragma once
// The run-time half of contextual escaping: turning a value into text that
// is safe where the parse-time analysis said it lands.
#include <string>
#include <string_view>

#include "internal/web/engine/escape_plan.h"
#include "internal/web/engine/value.h"

namespace orlix::tmpl {

// Replacement for values refused by a filter (unsafe URL scheme, CSS value,
// attribute name), chosen to be harmless and easy to search for.
inline constexpr std::string_view kFilterFailed = "ZgotmplZ";

// Reusable buffers so that escaping allocates only while they grow.
struct EscapeBuffers {
    std::string display;
    std::string inner;
};

void AppendEscaped(const EscapePlan& plan, const Value& v, std::string& out, EscapeBuffers& buffers);

// The individual escapers, exposed for tests and for reuse.
void AppendHtmlEscaped(std::string& out, std::string_view s);
void AppendUnquotedAttrEscaped(std::string& out, std::string_view s);
void AppendJsStringEscaped(std::string& out, std::string_view s, bool templateLiteral);
void AppendJsRegexpEscaped(std::string& out, std::string_view s);
void AppendJsValue(std::string& out, const Value& v);
void AppendUrlNormalized(std::string& out, std::string_view s);
void AppendQueryEscaped(std::string& out, std::string_view s);
void AppendCssStringEscaped(std::string& out, std::string_view s);
bool IsSafeUrlScheme(std::string_view url);
bool IsSafeCssValue(std::string_view s);
bool IsSafeAttrName(std::string_view s);

}  // namespace orlix::tmpl
