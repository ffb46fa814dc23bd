#pragma once
// How one output action is escaped, decided at parse time from the context
// where the action's text lands.
#include <cstdint>

namespace orlix::tmpl {

enum class Escaper : uint8_t {
    HtmlText,      // element content: HTML-escape; SafeHtml unchanged
    Html,          // <title>/<textarea> content: HTML-escape everything
    Plain,         // attribute value: text as is (the attribute quoting escapes it)
    AttrName,      // inside a tag: only a harmless attribute name passes
    UrlStart,      // start of a URL attribute: scheme check, then URL normalising
    UrlPath,       // further into a URL before "?": URL normalising
    UrlQuery,      // after "?" or "#": query escaping
    JsValue,       // script code: the value as a JavaScript value; SafeJs unchanged
    JsString,      // inside a '...' or "..." script string
    JsTemplate,    // inside a `...` script template literal
    JsRegexp,      // inside a /.../ script regular expression
    CssValue,      // style code: only safe CSS tokens pass
    CssString,     // inside a CSS string
    Elide,         // inside a comment: print nothing
};

enum class AttrQuoting : uint8_t {
    None,      // not inside an attribute value
    Quoted,    // "..." or '...': HTML attribute escaping
    Unquoted,  // bare value: white space, = and ` escaped too
};

struct EscapePlan {
    Escaper escaper = Escaper::HtmlText;
    AttrQuoting quoting = AttrQuoting::None;
    // The action starts a bare attribute value; an empty result would let
    // the next attribute become the value, so it is replaced.
    bool startsUnquotedValue = false;
};

}  // namespace orlix::tmpl
