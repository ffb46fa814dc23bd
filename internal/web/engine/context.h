#pragma once
// Where the parser is in the HTML document being produced: inside text, a
// tag, an attribute value of some kind, a script (and where within it), a
// style sheet, a comment. Template text moves the context forward; each
// action's escaping is chosen from the context it appears in.
#include <cstdint>
#include <optional>
#include <string>

namespace orlix::tmpl {

enum class State : uint8_t {
    Text,         // HTML element content
    RCData,       // <title> or <textarea> content
    Tag,          // inside a tag, before an attribute name
    AttrName,     // inside an attribute name
    AfterName,    // after an attribute name, before "=" or the next one
    BeforeValue,  // after "=", before the value
    Attr,         // inside an ordinary attribute value
    Url,          // inside a URL attribute value
    Js,           // script code
    JsDqStr,      // "..." in script
    JsSqStr,      // '...' in script
    JsTmplLit,    // `...` in script
    JsRegexp,     // /.../ in script
    JsLineCmt,    // // comment in script
    JsBlockCmt,   // /* comment */ in script
    Css,          // style code
    CssDqStr,     // "..." in style
    CssSqStr,     // '...' in style
    CssCmt,       // /* comment */ in style
    HtmlCmt,      // <!-- comment -->
    Error,        // the template cannot be escaped from here on
};

// How the current attribute value ends.
enum class Delim : uint8_t { None, DoubleQuote, SingleQuote, SpaceOrTagEnd };

// Unknown: branches ended in different parts of the URL.
enum class UrlPart : uint8_t { None, PreQuery, QueryOrFrag, Unknown };

// Whether a "/" in script code starts a regular expression or divides.
enum class JsCtx : uint8_t { Regexp, DivOp, Unknown };

// What the value of the current attribute is.
enum class AttrKind : uint8_t { None, Plain, Script, Style, Url };

// Elements whose content is not HTML.
enum class Element : uint8_t { None, Script, Style, Textarea, Title };

struct Context {
    State state = State::Text;
    Delim delim = Delim::None;
    UrlPart urlPart = UrlPart::None;
    JsCtx jsCtx = JsCtx::Regexp;
    AttrKind attr = AttrKind::None;
    Element element = Element::None;
    // Open braces of a ${...} substitution inside a template literal.
    uint16_t templateDepth = 0;
    // Why the state is Error; not part of equality.
    const char* reason = nullptr;

    bool operator==(const Context& o) const {
        return state == o.state && delim == o.delim && urlPart == o.urlPart && jsCtx == o.jsCtx &&
               attr == o.attr && element == o.element && templateDepth == o.templateDepth;
    }
};

Context ErrorContext(const char* reason);

// A short description for messages: "in attribute value (double-quoted)".
std::string Describe(const Context& c);

// The context at the start of the current attribute's value, quoted by `delim`.
Context StartAttrValue(const Context& c, Delim delim);

// The context an action in `c` really stands in: inside a tag an action is an
// attribute name; after "=" it starts a bare attribute value.
Context Nudge(const Context& c);

// The context after either of two paths, when both are compatible.
std::optional<Context> Join(const Context& a, const Context& b);

// The context after the template text `text` starting from `c`.
Context AfterText(Context c, std::string_view text);

}  // namespace orlix::tmpl
