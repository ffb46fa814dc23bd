#pragma once
// Steps of the context machine below the HTML level, shared by element
// content and attribute values.
#include <string>
#include <string_view>

#include "internal/web/engine/context.h"

namespace orlix::tmpl {

// Moves `c` through `text` while it stays in script, style, URL or plain
// attribute/RCDATA states. The caller has already cut the text at the end of
// the element or attribute.
Context AfterContent(Context c, std::string_view text);

// Script code before a "/": does it start a regular expression?
JsCtx NextJsCtx(std::string_view code, JsCtx prior);

// The HTML character references an attribute value may use around script or
// style text, decoded (the browser decodes them before running that text).
std::string DecodeEntities(std::string_view text);

AttrKind AttrKindOf(std::string_view name);

}  // namespace orlix::tmpl
