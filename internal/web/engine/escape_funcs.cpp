/*
 * Writes a value into the output with the escaping its plan asks for, in up to two layers.
 * AppendEscapedCore applies the rules of the inner language, such as script, style or URL, and
 * AppendEscaped then HTML-escapes that result if it stands in an attribute. Values that cannot be
 * made to fit by escaping, such as attribute names, URL schemes and bare style values, are checked
 * instead and replaced by kFilterFailed when refused. The caller's buffers are reused from call to
 * call and hold nothing that must survive.
 */
#include "internal/web/engine/escape_funcs.h"

#include "internal/web/engine/transition.h"
#include "internal/web/engine/utf8.h"
#include "internal/web/engine/value_format.h"

namespace orlix::tmpl {
namespace {

const char kHexLower[] = "0123456789abcdef";
const char kHexUpper[] = "0123456789ABCDEF";

bool IsAsciiAlnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void AppendUnicodeEscape(std::string& out, char32_t c) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHexLower[(c >> shift) & 0xF];
}

void AppendPercent(std::string& out, unsigned char c) {
    out += '%';
    out += kHexUpper[c >> 4];
    out += kHexUpper[c & 0xF];
}

// HTML escaping shared by text and attribute values; `unquoted` adds the
// characters that would end or split a bare attribute value.
void AppendHtml(std::string& out, std::string_view s, bool unquoted) {
    // Start of the stretch not yet copied. For "a<b" the replacement at index 1 first flushes "a",
    // then run moves to 2 and the final append adds "b".
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char* rep = nullptr;
        switch (s[i]) {
            case '&': rep = "&amp;"; break;
            case '<': rep = "&lt;"; break;
            case '>': rep = "&gt;"; break;
            case '"': rep = "&#34;"; break;
            case '\'': rep = "&#39;"; break;
            case '\0': rep = "\xEF\xBF\xBD"; break;  // U+FFFD, as HTML parsers do
            case ' ': rep = unquoted ? "&#32;" : nullptr; break;
            case '\t': rep = unquoted ? "&#9;" : nullptr; break;
            case '\n': rep = unquoted ? "&#10;" : nullptr; break;
            case '\f': rep = unquoted ? "&#12;" : nullptr; break;
            case '\r': rep = unquoted ? "&#13;" : nullptr; break;
            case '=': rep = unquoted ? "&#61;" : nullptr; break;
            case '`': rep = unquoted ? "&#96;" : nullptr; break;
            default: break;
        }
        if (!rep) continue;
        out.append(s, run, i - run);
        out += rep;
        run = i + 1;
    }
    out.append(s, run);
}

bool IsJsIdentEdge(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up belong to multi-byte characters, which may be letters in a name, so they
    // count as part of a word.
    return IsAsciiAlnum(u) || c == '_' || c == '$' || u >= 0x80;
}

void AppendJsChar(std::string& out, unsigned char c, bool templateLiteral) {
    switch (c) {
        case '\\': out += "\\\\"; return;
        // Keeps a value from ending a regular expression literal, since patterns pass through here
        // as well.
        case '/': out += "\\/"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        case '"':
        case '\'':
        case '`':
        case '<':
        case '>':
        case '&': AppendUnicodeEscape(out, c); return;
        case '$':
            // "${" opens a substitution only in a template literal; elsewhere "$" is copied as it
            // is.
            if (templateLiteral) {
                AppendUnicodeEscape(out, c);
                return;
            }
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                AppendUnicodeEscape(out, c);
                return;
            }
    }
    out += static_cast<char>(c);
}

bool IsRegexpSpecial(char c) {
    switch (c) {
        case '.': case '*': case '+': case '?': case '^': case '$': case '|':
        case '(': case ')': case '[': case ']': case '{': case '}':
            return true;
        default: return false;
    }
}

// Escapes for script strings, optionally also regular-expression syntax.
void AppendJsEscaped(std::string& out, std::string_view s, bool templateLiteral, bool regexp) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // Syntax characters get a backslash, so "a.b" matches a literal dot. Backslash and "/"
            // are not in that set and are handled by AppendJsChar.
            if (regexp && IsRegexpSpecial(static_cast<char>(c))) {
                out += '\\';
                out += static_cast<char>(c);
            } else {
                AppendJsChar(out, c, templateLiteral);
            }
            ++i;
            continue;
        }
        utf8::Rune r = utf8::Decode(s, i);
        // U+2028 and U+2029 are line terminators in script, so they are written as escapes; other
        // characters are copied with their bytes unchanged.
        if (r.code == utf8::kReplacement || r.code == 0x2028 || r.code == 0x2029)
            AppendUnicodeEscape(out, r.code);
        else
            out.append(s, i, r.length);
        i += r.length;
    }
}

// Works byte by byte, so a multi-byte character becomes several escapes. "a b?x=1" turns into
// "a%20b?x=1" when normalizing and "a%20b%3Fx%3D1" otherwise.
void AppendUrl(std::string& out, std::string_view s, bool normalize) {
    for (unsigned char c : s) {
        bool keep = IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
        if (normalize) {
            // Characters with a meaning in URLs stay; "%" is taken as an
            // existing escape.
            switch (c) {
                case '!': case '#': case '$': case '&': case '*': case '+': case ',': case '/':
                case ':': case ';': case '=': case '?': case '@': case '[': case ']': case '%':
                    keep = true;
                    break;
                default: break;
            }
        }
        if (keep)
            out += static_cast<char>(c);
        else
            AppendPercent(out, c);
    }
}

// Applies the inner layer only and knows nothing of attribute quoting. The scratch string is
// working space for the display text and must not be the same string as out.
void AppendEscapedCore(Escaper escaper, const Value& v, std::string& out, std::string& scratch) {
    switch (escaper) {
        case Escaper::HtmlText:
            // Only element content takes SafeHtml as markup; in a title or textarea the same value
            // is escaped like any other text.
            if (v.kind() == Value::Kind::SafeHtml)
                out += v.AsString();
            else
                AppendHtmlEscaped(out, DisplayText(v, scratch));
            return;
        case Escaper::Html: AppendHtmlEscaped(out, DisplayText(v, scratch)); return;
        case Escaper::Plain: out += DisplayText(v, scratch); return;
        case Escaper::AttrName: {
            std::string_view name = DisplayText(v, scratch);
            out += IsSafeAttrName(name) ? name : kFilterFailed;
            return;
        }
        case Escaper::UrlStart: {
            std::string_view url = DisplayText(v, scratch);
            if (IsSafeUrlScheme(url)) {
                AppendUrlNormalized(out, url);
            } else {
                // The leading "#" turns the refused URL into a mere fragment of the current page.
                out += '#';
                out += kFilterFailed;
            }
            return;
        }
        case Escaper::UrlPath: AppendUrlNormalized(out, DisplayText(v, scratch)); return;
        case Escaper::UrlQuery: AppendQueryEscaped(out, DisplayText(v, scratch)); return;
        case Escaper::JsValue: AppendJsValue(out, v); return;
        case Escaper::JsString: AppendJsStringEscaped(out, DisplayText(v, scratch), false); return;
        case Escaper::JsTemplate: AppendJsStringEscaped(out, DisplayText(v, scratch), true); return;
        case Escaper::JsRegexp: AppendJsRegexpEscaped(out, DisplayText(v, scratch)); return;
        case Escaper::CssValue: {
            std::string_view css = DisplayText(v, scratch);
            out += IsSafeCssValue(css) ? css : kFilterFailed;
            return;
        }
        case Escaper::CssString: AppendCssStringEscaped(out, DisplayText(v, scratch)); return;
        case Escaper::Elide: return;
    }
}

}  // namespace

void AppendHtmlEscaped(std::string& out, std::string_view s) { AppendHtml(out, s, false); }
void AppendUnquotedAttrEscaped(std::string& out, std::string_view s) { AppendHtml(out, s, true); }

void AppendJsStringEscaped(std::string& out, std::string_view s, bool templateLiteral) {
    AppendJsEscaped(out, s, templateLiteral, false);
}

void AppendJsRegexpEscaped(std::string& out, std::string_view s) {
    // An empty pattern would turn "/" "/" into a line comment.
    if (s.empty()) {
        // An empty group matches the same as an empty pattern but puts characters between the
        // slashes.
        out += "(?:)";
        return;
    }
    AppendJsEscaped(out, s, false, true);
}

void AppendJsValue(std::string& out, const Value& v) {
    // Marks where this value begins, so the edge test below ignores text that was already in out.
    size_t start = out.size();
    switch (v.kind()) {
        case Value::Kind::SafeJs: out += v.AsString(); break;
        case Value::Kind::String:
        case Value::Kind::SafeHtml:
            out += '"';
            AppendJsStringEscaped(out, v.AsString(), false);
            out += '"';
            break;
        default: AppendJson(out, v); break;
    }
    // Keep a number or name from running into a neighbouring word
    // ("return{{.N}}", "x in{{.}}") by setting it apart with blanks.
    if (out.size() > start && (IsJsIdentEdge(out[start]) || IsJsIdentEdge(out.back()))) {
        out.insert(start, 1, ' ');
        out += ' ';
    }
}

void AppendUrlNormalized(std::string& out, std::string_view s) { AppendUrl(out, s, true); }
void AppendQueryEscaped(std::string& out, std::string_view s) { AppendUrl(out, s, false); }

void AppendCssStringEscaped(std::string& out, std::string_view s) {
    for (unsigned char c : s) {
        bool keep = c >= 0x80 || IsAsciiAlnum(c) || c == ' ' || c == '-' || c == '_' || c == '.' || c == ',' ||
                    c == '#' || c == '%';
        if (keep) {
            out += static_cast<char>(c);
            continue;
        }
        // A hex escape; the blank after it is part of the escape in CSS.
        out += '\\';
        // NUL is written as the replacement character, because CSS does not accept an escape for
        // code zero.
        if (c == 0) {
            out += "fffd";
        } else {
            // The leading digit is dropped when it is zero: a newline gives "\a " and "<" gives
            // "\3c ".
            if (c >= 0x10) out += kHexLower[c >> 4];
            out += kHexLower[c & 0xF];
        }
        out += ' ';
    }
}

bool IsSafeUrlScheme(std::string_view url) {
    // A colon marks a scheme only if it comes before any "/", "?" or "#". "a/b:c" is therefore
    // relative, while ":x" has an empty scheme and is refused.
    size_t end = url.find_first_of(":/?#");
    if (end == std::string_view::npos || url[end] != ':') return true;  // relative URL
    std::string scheme;
    // Schemes ignore case, so "HTTPS:" has to match as well. A leading blank stays in the scheme
    // and makes the comparison fail.
    for (char c : url.substr(0, end)) scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool IsSafeCssValue(std::string_view s) {
    // Without quotes, parentheses, slashes, semicolons, colons, braces or
    // backslashes a value cannot open a URL, an expression, a comment or a
    // new declaration; colours, numbers, units and names remain.
    for (unsigned char c : s) {
        bool ok = IsAsciiAlnum(c) || c == '#' || c == '%' || c == '.' || c == ',' || c == '_' || c == '-' || c == ' ';
        if (!ok) return false;
    }
    return true;
}

bool IsSafeAttrName(std::string_view s) {
    // An empty name would leave the text after it, such as "=x", without an attribute to belong
    // to.
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!IsAsciiAlnum(c) && c != '-' && c != '_') return false;
    // A name made up at run time must not create script, style or URL values.
    return AttrKindOf(s) == AttrKind::Plain;
}

void AppendEscaped(const EscapePlan& plan, const Value& v, std::string& out, EscapeBuffers& buffers) {
    // Outside attributes there is no second layer, so the value goes straight to out without the
    // detour through inner.
    if (plan.quoting == AttrQuoting::None) {
        AppendEscapedCore(plan.escaper, v, out, buffers.display);
        return;
    }
    std::string_view text;
    // Plain has no inner layer, so its display text is used directly and one copy is saved.
    if (plan.escaper == Escaper::Plain) {
        text = DisplayText(v, buffers.display);
    } else {
        // The buffer still holds the previous value's text, which would otherwise be written again
        // in front of this one. It is separate from display because display may be read while
        // inner is being filled.
        buffers.inner.clear();
        AppendEscapedCore(plan.escaper, v, buffers.inner, buffers.display);
        text = buffers.inner;
    }
    // An empty bare value would let the next attribute be taken as the value: in "class={{.C}}
    // id=x", HTML would read "id=x" as the class.
    if (text.empty() && plan.startsUnquotedValue) text = kFilterFailed;
    // The HTML layer comes last because the browser undoes it first: the script value "a", quotes
    // included, is written as &#34;a&#34; and reaches the script with its quotes restored.
    if (plan.quoting == AttrQuoting::Quoted)
        AppendHtmlEscaped(out, text);
    else
        AppendUnquotedAttrEscaped(out, text);
}

}  // namespace orlix::tmpl
