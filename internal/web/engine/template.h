#pragma once
// Page templates: text with {{ actions }} whose output is escaped for the
// place in the HTML page where it lands (text, attribute, URL, script, style),
// decided once when the template is parsed.
//
//   auto page = Template::Parse("index.html", source, funcs);
//   std::string html;
//   auto st = page->Execute(data, html);
//
// A parsed template is immutable; Execute may run from many threads at once.
#include <memory>
#include <string>
#include <string_view>

#include "internal/core/expected.h"
#include "internal/web/engine/function.h"
#include "internal/web/engine/value.h"

namespace orlix::tmpl {

class Template {
public:
    // An empty template: renders nothing.
    Template();

    // Parses and escapes. Error message: "<name>:<line>: <what>".
    static orlix::Expected<Template> Parse(std::string_view name, std::string_view text, const FuncMap& funcs);

    // Renders into out (appends). On a run-time error, out holds what was
    // rendered up to the error.
    orlix::Status Execute(const Value& data, std::string& out) const;

    const std::string& Name() const;

private:
    struct Compiled;
    explicit Template(std::shared_ptr<const Compiled> compiled);

    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace orlix::tmpl
