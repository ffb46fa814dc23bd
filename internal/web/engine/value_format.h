#pragma once
// Writing values as text: the display form used in pages and the JSON form
// used in scripts. Append-style so that rendering reuses one output buffer.
#include <cstdint>
#include <string>
#include <string_view>

#include "internal/web/engine/value.h"

namespace orlix::tmpl {

void AppendInt(std::string& out, int64_t i);
// Shortest text that reads back to the same double; exponent form when the
// decimal exponent is below -4 or at least 21 (12.5, 100, 1e+21, 1e-05).
void AppendFloat(std::string& out, double d);
void AppendDisplay(std::string& out, const Value& v);
void AppendJson(std::string& out, const Value& v);
// A JSON string literal, quotes included, with <, >, &, U+2028 and U+2029
// escaped and invalid UTF-8 replaced by U+FFFD.
void AppendJsonString(std::string& out, std::string_view s);

// The text a value prints as, without copying when it already is text.
// `scratch` holds the text of non-text values.
std::string_view DisplayText(const Value& v, std::string& scratch);

}  // namespace orlix::tmpl
