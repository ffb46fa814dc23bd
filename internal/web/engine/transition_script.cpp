// Context steps inside script, style and URL text.
#include <algorithm>
#include <array>

#include "internal/web/engine/transition.h"

namespace orlix::tmpl {
namespace {

bool IsJsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsJsIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Words after which a "/" starts a regular expression.
bool IsRegexpPrecedingKeyword(std::string_view word) {
    static constexpr std::array<std::string_view, 14> kWords = {
        "break", "case",   "continue", "delete", "do",     "else", "finally",
        "in",    "instanceof", "return", "throw", "try", "typeof", "void"};
    for (auto w : kWords)
        if (w == word) return true;
    return false;
}

// Jumps to the next character that can change the state and first judges the code before it,
// because that code tells what a "/" there means. Braces matter only inside a ${...}, where the
// matching "}" leads back to the template literal.
std::string_view JsCodeStep(Context& c, std::string_view s) {
    std::string_view specials = c.templateDepth > 0 ? "\"'`/{}" : "\"'`/";
    size_t i = s.find_first_of(specials);
    c.jsCtx = NextJsCtx(s.substr(0, i), c.jsCtx);
    if (i == std::string_view::npos) return {};
    char ch = s[i];
    std::string_view rest = s.substr(i + 1);
    switch (ch) {
        case '"': c.state = State::JsDqStr; return rest;
        case '\'': c.state = State::JsSqStr; return rest;
        case '`':
            // templateDepth is a single counter and could not remember two open literals, so an
            // inner backtick is refused.
            if (c.templateDepth > 0) {
                c = ErrorContext("nested template literals in script are not supported");
                return {};
            }
            c.state = State::JsTmplLit;
            return rest;
        case '{':
            ++c.templateDepth;
            c.jsCtx = JsCtx::Regexp;
            return rest;
        case '}':
            // "${" sets the depth to 1, so in `${ {a: 1}.a }` it goes 1, 2, 1, 0, and only the
            // last "}" returns to the literal.
            if (--c.templateDepth == 0) c.state = State::JsTmplLit;
            c.jsCtx = JsCtx::Regexp;
            return rest;
        default: break;
    }
    // A slash: comment, regular expression or division.
    if (!rest.empty() && rest[0] == '/') {
        c.state = State::JsLineCmt;
        return rest.substr(1);
    }
    if (!rest.empty() && rest[0] == '*') {
        c.state = State::JsBlockCmt;
        return rest.substr(1);
    }
    switch (c.jsCtx) {
        case JsCtx::Regexp: c.state = State::JsRegexp; break;
        case JsCtx::DivOp: c.jsCtx = JsCtx::Regexp; break;
        // Reached when the incoming context was Unknown and only white space, or nothing, stands
        // before the slash; any code there would have settled it in NextJsCtx.
        case JsCtx::Unknown:
            c = ErrorContext("'/' could start a division or a regular expression");
            return {};
    }
    return rest;
}

std::string_view JsQuotedStep(Context& c, std::string_view s) {
    char quote = c.state == State::JsDqStr ? '"' : '\'';
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == quote) {
            c.state = State::Js;
            // A finished string is a value, so a slash after it divides. templateDepth is not
            // touched, as the string may stand inside a ${...}.
            c.jsCtx = JsCtx::DivOp;
            return s.substr(i + 1);
        }
    }
    return {};
}

// Only an unescaped backtick or "${" leaves the literal; a lone "$" is text. A substitution starts
// where an operand is expected, hence Regexp.
std::string_view JsTemplateStep(Context& c, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == '`') {
            c.state = State::Js;
            c.jsCtx = JsCtx::DivOp;
            return s.substr(i + 1);
        } else if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '{') {
            c.state = State::Js;
            c.jsCtx = JsCtx::Regexp;
            c.templateDepth = 1;
            return s.substr(i + 2);
        }
    }
    return {};
}

std::string_view JsRegexpStep(Context& c, std::string_view s) {
    // Inside [...] a slash is an ordinary character: in /[/]x/ the second slash is skipped and the
    // third ends the expression. Flags after it are then read as code, as an identifier, which
    // still gives DivOp.
    bool inClass = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char ch = s[i];
        if (ch == '\\') {
            ++i;
        } else if (ch == '[') {
            inClass = true;
        } else if (ch == ']') {
            inClass = false;
        } else if (ch == '/' && !inClass) {
            c.state = State::Js;
            c.jsCtx = JsCtx::DivOp;
            return s.substr(i + 1);
        }
    }
    return {};
}

std::string_view JsLineCommentStep(Context& c, std::string_view s) {
    size_t i = s.find_first_of("\n\r");
    // U+2028 and U+2029 end a line too.
    size_t sep = std::min(s.find("\xE2\x80\xA8"), s.find("\xE2\x80\xA9"));
    // npos is the largest size_t, so a separator that was not found never wins. Both separators
    // take 3 bytes in UTF-8.
    if (sep < i) {
        c.state = State::Js;
        return s.substr(sep + 3);
    }
    if (i == std::string_view::npos) return {};
    c.state = State::Js;
    return s.substr(i + 1);
}

std::string_view BlockCommentStep(Context& c, std::string_view s, State after) {
    size_t i = s.find("*/");
    if (i == std::string_view::npos) return {};
    c.state = after;
    return s.substr(i + 2);
}

// A slash matters here only before "*"; without it, as in "12px/1.5", scanning goes on in Css.
std::string_view CssCodeStep(Context& c, std::string_view s) {
    size_t i = s.find_first_of("\"'/");
    if (i == std::string_view::npos) return {};
    std::string_view rest = s.substr(i + 1);
    switch (s[i]) {
        case '"': c.state = State::CssDqStr; return rest;
        case '\'': c.state = State::CssSqStr; return rest;
        default:
            if (!rest.empty() && rest[0] == '*') {
                c.state = State::CssCmt;
                return rest.substr(1);
            }
            return rest;
    }
}

std::string_view CssQuotedStep(Context& c, std::string_view s) {
    char quote = c.state == State::CssDqStr ? '"' : '\'';
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == quote) {
            c.state = State::Css;
            return s.substr(i + 1);
        }
    }
    return {};
}

// Consumes the whole text at once, since no nested states are tracked in a URL. urlPart only moves
// forward: "/a" gives PreQuery, "/a?b=" gives QueryOrFrag, and nothing here goes back.
std::string_view UrlStep(Context& c, std::string_view s) {
    if (s.find_first_of("?#") != std::string_view::npos) {
        c.urlPart = UrlPart::QueryOrFrag;
    } else if (c.urlPart == UrlPart::None) {
        // Browsers skip leading white space, so only real text moves past the scheme.
        for (char ch : s)
            if (!IsJsSpace(ch)) {
                c.urlPart = UrlPart::PreQuery;
                break;
            }
    }
    return {};
}

}  // namespace

// Judges by the end of the code only. Blank code returns prior, which is how a context carries
// across comments, strings and pieces of text.
JsCtx NextJsCtx(std::string_view code, JsCtx prior) {
    while (!code.empty() && IsJsSpace(code.back())) code.remove_suffix(1);
    if (code.empty()) return prior;
    char last = code.back();
    switch (last) {
        case '+':
        case '-': {
            // "x++ /" divides, "x + /re/" and "x - -/re/" start expressions.
            size_t run = 0;
            while (run < code.size() && code[code.size() - 1 - run] == last) ++run;
            // Pairs are "++" or "--", so an odd run leaves a single operator: "x++" has a run of 2
            // and gives DivOp, while in "x - -" the space cuts the run to 1 and gives Regexp.
            return run % 2 == 1 ? JsCtx::Regexp : JsCtx::DivOp;
        }
        case '.':
            // "1. / 2" divides a number; otherwise "." is followed by a name.
            return code.size() > 1 && code[code.size() - 2] >= '0' && code[code.size() - 2] <= '9' ? JsCtx::DivOp
                                                                                                  : JsCtx::Regexp;
        case ',': case '<': case '>': case '=': case '*': case '%': case '&': case '|': case '^':
        case '?': case '!': case '~': case '(': case '[': case ':': case ';': case '{': case '}':
            return JsCtx::Regexp;
        default: break;
    }
    // ")" and "]" land here, as they end a value in "f(x) / 2"; so does a non-ASCII byte, which
    // may end an identifier.
    if (!IsJsIdentChar(last)) return JsCtx::DivOp;
    size_t start = code.size();
    while (start > 0 && IsJsIdentChar(code[start - 1])) --start;
    // The whole word is compared, so "return" gives Regexp but "myreturn" gives DivOp, as do other
    // names and numbers.
    return IsRegexpPrecedingKeyword(code.substr(start)) ? JsCtx::Regexp : JsCtx::DivOp;
}

// Each step returns the text after what it consumed, or nothing, so the loop ends. The state
// reached, such as an open string or an error from JsCodeStep, is handed back for the caller to go
// on with.
Context AfterContent(Context c, std::string_view s) {
    while (!s.empty()) {
        switch (c.state) {
            case State::Js: s = JsCodeStep(c, s); break;
            case State::JsDqStr:
            case State::JsSqStr: s = JsQuotedStep(c, s); break;
            case State::JsTmplLit: s = JsTemplateStep(c, s); break;
            case State::JsRegexp: s = JsRegexpStep(c, s); break;
            case State::JsLineCmt: s = JsLineCommentStep(c, s); break;
            case State::JsBlockCmt: s = BlockCommentStep(c, s, State::Js); break;
            case State::Css: s = CssCodeStep(c, s); break;
            case State::CssDqStr:
            case State::CssSqStr: s = CssQuotedStep(c, s); break;
            case State::CssCmt: s = BlockCommentStep(c, s, State::Css); break;
            case State::Url: s = UrlStep(c, s); break;
            default: return c;  // attribute and RCDATA text: nothing to track
        }
    }
    return c;
}

}  // namespace orlix::tmpl
