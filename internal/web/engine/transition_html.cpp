// Context steps at the HTML level: text, comments, tags, attributes and the
// boundaries of raw-text elements.
#include <array>
#include <cstdint>

#include "internal/web/engine/transition.h"
#include "internal/web/engine/utf8.h"

namespace orlix::tmpl {
namespace {

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only, whatever the locale. The length test also makes a candidate cut short
// by the end of the text compare unequal, which FindEndTag relies on.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string_view SkipSpace(std::string_view s) {
    while (!s.empty() && IsHtmlSpace(s.front())) s.remove_prefix(1);
    return s;
}

Element ElementOf(std::string_view tag) {
    if (EqualsIgnoreCase(tag, "script")) return Element::Script;
    if (EqualsIgnoreCase(tag, "style")) return Element::Style;
    if (EqualsIgnoreCase(tag, "textarea")) return Element::Textarea;
    if (EqualsIgnoreCase(tag, "title")) return Element::Title;
    return Element::None;
}

std::string_view ElementName(Element e) {
    switch (e) {
        case Element::Script: return "script";
        case Element::Style: return "style";
        case Element::Textarea: return "textarea";
        case Element::Title: return "title";
        case Element::None: break;
    }
    return "";
}

// The context inside an element once its start tag is closed.
Context ContentOf(Element element) {
    Context c;
    c.element = element;
    switch (element) {
        case Element::Script: c.state = State::Js; break;
        case Element::Style: c.state = State::Css; break;
        case Element::Textarea:
        case Element::Title: c.state = State::RCData; break;
        case Element::None: c.state = State::Text; break;
    }
    return c;
}

// Starts from a fresh Context, which drops the previous attribute, delimiter and script state;
// only the element is kept, because the closing ">" needs it to choose the content.
Context TagContext(Element element) {
    Context c;
    c.state = State::Tag;
    c.element = element;
    return c;
}

// Position of "</name" closing the element (case-insensitive), or npos.
size_t FindEndTag(std::string_view s, std::string_view name) {
    for (size_t i = s.find("</"); i != std::string_view::npos; i = s.find("</", i + 1)) {
        std::string_view candidate = s.substr(i + 2, name.size());
        if (!EqualsIgnoreCase(candidate, name)) continue;
        size_t after = i + 2 + name.size();
        // The name must end here: "</script >" and "</script/" close the element, "</scripts>"
        // does not. A name that ends together with the text counts as closed too.
        if (after == s.size() || IsHtmlSpace(s[after]) || s[after] == '/' || s[after] == '>') return i;
    }
    return std::string_view::npos;
}

// A start tag already carries its element while its attributes are read, so the element alone does
// not prove that content has begun; the tag states and an open value are excluded.
bool InElementContent(const Context& c) {
    return c.element != Element::None && c.delim == Delim::None && c.state != State::Tag &&
           c.state != State::AttrName && c.state != State::AfterName && c.state != State::BeforeValue;
}

std::string_view ElementContentStep(Context& c, std::string_view s) {
    std::string_view name = ElementName(c.element);
    size_t end = FindEndTag(s, name);
    // The content is cut before the script or style steps see it, so "</script>" ends the element
    // even inside a string literal. With no end tag, substr(0, npos) passes everything on and the
    // state carries over to the next text.
    c = AfterContent(c, s.substr(0, end));
    if (end == std::string_view::npos) return {};
    c = TagContext(Element::None);
    return s.substr(end + 2 + name.size());
}

std::string_view AttrValueStep(Context& c, std::string_view s) {
    // The end is searched in the raw text, before references are decoded: in
    // onclick="f(&quot;a&quot;)" the value runs to the real quote, and the script steps then see
    // f("a").
    size_t end = c.delim == Delim::DoubleQuote   ? s.find('"')
                 : c.delim == Delim::SingleQuote ? s.find('\'')
                                                 : s.find_first_of(" \t\n\r\f>");
    std::string_view value = s.substr(0, end);
    if (value.find('&') != std::string_view::npos)
        c = AfterContent(c, DecodeEntities(value));
    else
        c = AfterContent(c, value);
    if (end == std::string_view::npos) return {};
    // A bare value ends before the white space or ">", which the tag reads.
    size_t resume = c.delim == Delim::SpaceOrTagEnd ? end : end + 1;
    c = TagContext(c.element);
    return s.substr(resume);
}

std::string_view TextStep(Context& c, std::string_view s) {
    size_t i = s.find('<');
    if (i == std::string_view::npos) return {};
    std::string_view rest = s.substr(i + 1);
    if (rest.substr(0, 3) == "!--") {
        c.state = State::HtmlCmt;
        return rest.substr(3);
    }
    bool endTag = !rest.empty() && rest[0] == '/';
    std::string_view name = endTag ? rest.substr(1) : rest;
    // A "<" not followed by a letter, as in "1 < 2", is ordinary text; scanning resumes right
    // after it.
    if (name.empty() || !IsAsciiAlpha(name[0])) return rest;
    size_t len = 1;
    while (len < name.size() && !IsHtmlSpace(name[len]) && name[len] != '/' && name[len] != '>') ++len;
    c = TagContext(endTag ? Element::None : ElementOf(name.substr(0, len)));
    return name.substr(len);
}

size_t AttrNameLength(std::string_view s, size_t from) {
    size_t len = from;
    while (len < s.size() && !IsHtmlSpace(s[len]) && s[len] != '/' && s[len] != '>' && s[len] != '=') ++len;
    return len;
}

std::string_view TagStep(Context& c, std::string_view s) {
    s = SkipSpace(s);
    if (s.empty()) return s;
    if (s[0] == '>') {
        c = ContentOf(c.element);
        return s.substr(1);
    }
    // The slash is skipped and nothing more, so "<script/>" opens script content just like
    // "<script>".
    if (s[0] == '/') return s.substr(1);
    // A leading "=" belongs to the name, as in the HTML tokenizer.
    size_t len = AttrNameLength(s, 1);
    c.attr = AttrKindOf(s.substr(0, len));
    // A name that reaches the end of the text may go on in the next piece, so AttrName keeps it
    // open; otherwise the delimiter left in s proves it complete.
    c.state = len == s.size() ? State::AttrName : State::AfterName;
    return s.substr(len);
}

// Continues a name cut off by the end of the previous text. With a delimiter first, len is 0 and
// only the state changes.
std::string_view AttrNameStep(Context& c, std::string_view s) {
    size_t len = AttrNameLength(s, 0);
    if (len < s.size()) c.state = State::AfterName;
    return s.substr(len);
}

std::string_view AfterNameStep(Context& c, std::string_view s) {
    s = SkipSpace(s);
    if (s.empty()) return s;
    if (s[0] == '=') {
        c.state = State::BeforeValue;
        return s.substr(1);
    }
    // No "=" came, so the name has no value, as in "<input disabled checked>"; the unread
    // character goes back to TagStep.
    c.state = State::Tag;
    c.attr = AttrKind::None;
    return s;
}

// Text that ends before the value leaves the state unchanged, so the value may begin in the next
// piece. An opening quote is consumed; the first character of a bare value is not, since it
// belongs to the value.
std::string_view BeforeValueStep(Context& c, std::string_view s) {
    s = SkipSpace(s);
    if (s.empty()) return s;
    switch (s[0]) {
        case '"': c = StartAttrValue(c, Delim::DoubleQuote); return s.substr(1);
        case '\'': c = StartAttrValue(c, Delim::SingleQuote); return s.substr(1);
        case '>':
            c.state = State::Tag;
            c.attr = AttrKind::None;
            return s;
        default: c = StartAttrValue(c, Delim::SpaceOrTagEnd); return s;
    }
}

std::string_view HtmlStep(Context& c, std::string_view s) {
    switch (c.state) {
        case State::Text: return TextStep(c, s);
        case State::HtmlCmt: {
            size_t end = s.find("-->");
            if (end == std::string_view::npos) return {};
            c.state = State::Text;
            return s.substr(end + 3);
        }
        case State::Tag: return TagStep(c, s);
        case State::AttrName: return AttrNameStep(c, s);
        case State::AfterName: return AfterNameStep(c, s);
        case State::BeforeValue: return BeforeValueStep(c, s);
        default: return {};  // not reachable: other states are content or values
    }
}

struct NamedEntity {
    std::string_view name;
    char32_t code;
};
constexpr std::array<NamedEntity, 6> kEntities = {{
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}}};

// Decodes the reference at s[0] == '&'; returns its length, 0 when unknown.
size_t DecodeEntity(std::string_view s, std::string& out) {
    size_t semi = s.find(';');
    // The lower bound rejects "&;", so body[0] exists. The upper one keeps a distant ";" from
    // being taken for the end of this reference; "&#x10FFFF;" has its semicolon at 9 and fits.
    if (semi == std::string_view::npos || semi < 2 || semi > 10) return 0;
    std::string_view body = s.substr(1, semi - 1);
    if (body[0] != '#') {
        for (const auto& e : kEntities)
            if (e.name == body) {
                utf8::Append(out, e.code);
                return semi + 1;
            }
        return 0;
    }
    bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint32_t code = 0;
    // For "&#x2F;" the digits are 2 and F: code becomes 2, then 2 * 16 + 15 = 47, a "/", and the
    // returned length is 6.
    for (char d : digits) {
        int v = d >= '0' && d <= '9' ? d - '0' : hex && Lower(d) >= 'a' && Lower(d) <= 'f' ? Lower(d) - 'a' + 10 : -1;
        if (v < 0) return 0;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        // Tested after each digit, so code is at most 0x10FFFF before the next multiplication and
        // cannot overflow 32 bits.
        if (code > 0x10FFFF) return 0;
    }
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) code = utf8::kReplacement;
    utf8::Append(out, code);
    return semi + 1;
}

}  // namespace

std::string DecodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            // Output is not scanned again, so "&amp;lt;" becomes "&lt;" and no further. Length 0
            // means nothing was appended, and the "&" is copied as it stands.
            if (size_t used = DecodeEntity(text.substr(i), out)) {
                i += used;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

AttrKind AttrKindOf(std::string_view rawName) {
    std::string name;
    for (char ch : rawName) name += Lower(ch);
    std::string_view n = name;
    if (size_t colon = n.find(':'); colon != std::string_view::npos) {
        if (n.substr(0, colon) == "xmlns") return AttrKind::Url;
        n = n.substr(colon + 1);  // xlink:href, svg:href
    }
    if (n == "style") return AttrKind::Style;
    // A prefix test, so every name starting with "on" counts as an event handler, known or not.
    if (n.substr(0, 2) == "on") return AttrKind::Script;
    // Exact names only: custom data attributes (data-href, data-src) carry
    // plain text for scripts to read and stay ordinary values.
    static constexpr std::array<std::string_view, 18> kUrlAttrs = {
        "action", "archive", "background", "cite",     "classid", "codebase", "data",   "formaction", "href",
        "icon",   "longdesc", "manifest",  "ping",     "poster",  "profile",  "src",    "srcset",     "usemap"};
    for (auto u : kUrlAttrs)
        if (n == u) return AttrKind::Url;
    return AttrKind::Plain;
}

// Each step returns the text it has not read, and either shortens it or changes the state, so the
// loop ends. For "<a href='x'>" the states run Text, Tag, AfterName, BeforeValue, the value, Tag,
// Text.
Context AfterText(Context c, std::string_view s) {
    while (!s.empty() && c.state != State::Error) {
        if (c.delim != Delim::None)
            s = AttrValueStep(c, s);
        else if (InElementContent(c))
            s = ElementContentStep(c, s);
        else
            s = HtmlStep(c, s);
    }
    return c;
}

}  // namespace orlix::tmpl
