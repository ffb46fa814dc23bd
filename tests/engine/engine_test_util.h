#pragma once
// Shared helpers for the template engine tests.
#include <gtest/gtest.h>

#include <string>

#include "internal/web/engine/template.h"

namespace orlix::tmpl::testing {

// Parses and renders; a parse or run-time failure becomes the text
// "ERROR: <message>" so table cases can show both kinds of outcome.
inline std::string Render(std::string_view source, const Value& data, const FuncMap& funcs = {}) {
    auto page = Template::Parse("t.html", source, funcs);
    if (!page) return "ERROR: " + page.error().message;
    std::string out;
    auto st = page->Execute(data, out);
    if (!st) return "ERROR: " + st.error().message;
    return out;
}

}  // namespace orlix::tmpl::testing
