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
//
// The language:
//   {{.Field.Sub}} {{.}} {{$}} {{$.Root}} {{$var.Field}}   missing keys read as null
//   {{if X}} {{else if Y}} {{else}} {{end}}   {{with X}} {{else}} {{end}}
//   {{range .L}} {{range $e := .L}} {{range $i, $e := .L}} {{else}} {{end}}
//       maps are visited in key order ($k, $v); dot is the element
//   {{$x := pipeline}} {{$x = pipeline}}   {{/* comment */}}   {{- trims -}}
//   {{define "name"}}...{{end}}   at the top level; the body sees only its
//       argument (as dot and $), not the caller's variables
//   {{template "name"}} {{template "name" pipeline}}   runs a definition
//   {{block "name" pipeline}}default{{end}}   defines and runs in place; a
//       page's own {{define}} of the name replaces the default
//   calls: fn arg (fn arg) "text" `raw` 12 -1.5 0x1F true false nil
//   pipelines: {{.X | fn "a"}} is fn("a", .X)
//   builtins: eq (any of several) ne lt le gt ge and or not len print
//
// How escaping is decided: the analysis (escape_analysis.cpp) follows the
// template text with a context machine (context.h, transition_*.cpp) that
// knows tags, attributes and their quoting, comments, <script>, <style>,
// <title> and <textarea>, and inside scripts strings, template literals,
// regular expressions and comments. Each {{action}} gets an EscapePlan from
// its context; the executor applies it (escape_funcs.cpp). Branches and loop
// bodies must leave the same context, or parsing fails. A called definition
// is escaped for the context of each call (a copy per context), so the same
// "name" prints HTML-escaped in text and JavaScript-escaped in a script; the
// call continues in the context the copy ends in.
#include <memory>
#include <string>
#include <span>
#include <string_view>

#include "internal/core/expected.h"
#include "internal/web/engine/function.h"
#include "internal/web/engine/value.h"

namespace orlix::tmpl {

class Template {
public:
    // An empty template: renders nothing.
    Template();

    // A file of definitions shared by several pages (a layout).
    struct Source {
        std::string_view name;
        std::string_view text;
    };

    // Parses and escapes. Error message: "<name>:<line>: <what>".
    static orlix::Expected<Template> Parse(std::string_view name, std::string_view text, const FuncMap& funcs);

    // The same, with the {{define}}s of `shared` (parsed first, in order)
    // available to the page; a later file's definition of a name replaces
    // an earlier one, so a page fills a layout's {{block}}s. Shared files
    // hold only definitions: other text in them is refused.
    static orlix::Expected<Template> Parse(std::string_view name, std::string_view text, const FuncMap& funcs,
                                           std::span<const Source> shared);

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
