/*
 * Builds, moves and merges the Context values that record a position in the produced HTML.
 * ValueStart turns an attribute's kind and quoting into the state its value begins in, Nudge uses
 * it to move a context to where an action's output lands, and Join falls back on Nudge when two
 * paths end differently. No state is kept between calls: each function returns a new context and
 * leaves its caller's untouched.
 */
#include "internal/web/engine/context.h"

namespace orlix::tmpl {

Context ErrorContext(const char* reason) {
    Context c;
    c.state = State::Error;
    c.reason = reason;
    return c;
}

namespace {

const char* StateName(State s) {
    switch (s) {
        case State::Text: return "HTML text";
        case State::RCData: return "title or textarea text";
        case State::Tag: return "tag";
        case State::AttrName: return "attribute name";
        case State::AfterName: return "tag after an attribute name";
        case State::BeforeValue: return "tag before an attribute value";
        case State::Attr: return "attribute value";
        case State::Url: return "URL";
        case State::Js: return "script";
        case State::JsDqStr: return "script \"string\"";
        case State::JsSqStr: return "script 'string'";
        case State::JsTmplLit: return "script `template`";
        case State::JsRegexp: return "script regular expression";
        case State::JsLineCmt: return "script // comment";
        case State::JsBlockCmt: return "script /* comment */";
        case State::Css: return "style";
        case State::CssDqStr: return "style \"string\"";
        case State::CssSqStr: return "style 'string'";
        case State::CssCmt: return "style comment";
        case State::HtmlCmt: return "HTML comment";
        case State::Error: return "error";
    }
    // Reached only by a value outside the enumeration, as the switch names each state.
    return "?";
}

const char* DelimName(Delim d) {
    switch (d) {
        case Delim::DoubleQuote: return " inside a double-quoted attribute";
        case Delim::SingleQuote: return " inside a single-quoted attribute";
        case Delim::SpaceOrTagEnd: return " inside an unquoted attribute";
        case Delim::None: return "";
    }
    return "";
}

// Where a value begins once its quoting is known.
Context ValueStart(Context c, Delim delim) {
    // The attribute kind already stored in c picks the state. A script value starts with jsCtx
    // Regexp because no operand stands before a leading "/", so it cannot divide.
    c.delim = delim;
    switch (c.attr) {
        case AttrKind::Script: c.state = State::Js, c.jsCtx = JsCtx::Regexp; break;
        case AttrKind::Style: c.state = State::Css; break;
        case AttrKind::Url: c.state = State::Url, c.urlPart = UrlPart::None; break;
        case AttrKind::Plain:
        case AttrKind::None: c.state = State::Attr; break;
    }
    return c;
}

}  // namespace

std::string Describe(const Context& c) {
    if (c.state == State::Error) return c.reason ? c.reason : "error";
    std::string out = "in ";
    out += StateName(c.state);
    out += DelimName(c.delim);
    if (c.state == State::Js && c.jsCtx == JsCtx::Unknown) out += " (after an ambiguous end of branches)";
    return out;
}

Context StartAttrValue(const Context& c, Delim delim) { return ValueStart(c, delim); }

Context Nudge(const Context& c) {
    Context n = c;
    switch (c.state) {
        // The action supplies the name itself, so the attribute's kind starts as Plain.
        case State::Tag: n.state = State::AttrName, n.attr = AttrKind::Plain; break;
        case State::AfterName: n.state = State::AttrName; break;
        // In "title={{.T}}" the value is bare, so it ends at a blank or at the end of the tag.
        case State::BeforeValue: n = ValueStart(c, Delim::SpaceOrTagEnd); break;
        default: break;
    }
    return n;
}

std::optional<Context> Join(const Context& a, const Context& b) {
    // Equality ignores the reason, so when both paths failed the first one's reason is kept. One
    // failed path is enough to make the whole join an error.
    if (a == b) return a;
    if (a.state == State::Error) return a;
    if (b.state == State::Error) return b;
    // Script code after different branches: a later "/" cannot be classified.
    Context sameJs = a;
    // Copying b's jsCtx makes the comparison below ignore that field alone: ends with Regexp and
    // DivOp merge to Unknown, while any other difference goes on to the next test.
    sameJs.jsCtx = b.jsCtx;
    if (sameJs == b) {
        sameJs.jsCtx = JsCtx::Unknown;
        return sameJs;
    }
    // A URL after different branches: which part it is in is unknown.
    Context sameUrl = a;
    sameUrl.urlPart = b.urlPart;
    if (a.state == State::Url && sameUrl == b) {
        sameUrl.urlPart = UrlPart::Unknown;
        return sameUrl;
    }
    // "<input {{if .C}}checked{{end}}>": one branch ends inside an attribute
    // name, the other in the tag; both are followed by the same tag text.
    Context na = Nudge(a), nb = Nudge(b);
    // The nudged context is returned, not a or b themselves. Ends that still differ give no
    // context, which the analysis reports as a mismatch.
    if (na == nb) return na;
    return std::nullopt;
}

}  // namespace orlix::tmpl
