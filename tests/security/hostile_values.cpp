/*
 * Supplies the hostile strings and decides from a page's text whether one of them took effect.
 * UnescapedFindings splits the body with SplitScripts, because the two halves need different
 * rules: script contents go through InJsCode, which blanks strings, comments and regular
 * expressions and searches the rest, while markup is cut into attributes that are judged by kind.
 * DatabaseErrorTexts uses the same split but reads just the markup. Beyond constant tables there
 * is no shared state. The alert numbers in the values, kAlerts and kMarkupBreakouts have to agree,
 * or a breakout goes unnoticed.
 */
#include "tests/security/hostile_values.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace orlix::testing {
namespace {

std::string Lower(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes above 0x7F become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Each value that could run code carries its own alert(N), so a finding
// names the value that broke out.
const std::vector<std::string> kAlerts = {"alert(1)", "alert(3)", "alert(4)", "alert(5)", "alert(6)", "alert(7)"};

// Raw in the markup, each of these is a new element or a new attribute.
const std::vector<std::string> kMarkupBreakouts = {
    "<script>alert(1)",
    "<img src=x onerror=alert(1)>",
    "onmouseover='alert(3)",
    "onmouseover=\"alert(5)",
};

struct Attribute {
    // The value keeps its entities; CheckAttributes decodes it once, just before judging it.
    std::string tag, name, value;  // tag and name in lower case, value raw
};

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
}

// The attributes of every start tag of the markup (a plain tokenizer: enough
// for the pages this program writes).
std::vector<Attribute> Attributes(const std::string& markup) {
    std::vector<Attribute> out;
    size_t i = 0;
    while ((i = markup.find('<', i)) != std::string::npos) {
        ++i;
        // End tags, comments and a bare "<" have no letter here and are passed over. `i` already
        // stands after the "<", so the next search moves on.
        if (i >= markup.size() || !std::isalpha(static_cast<unsigned char>(markup[i]))) continue;
        size_t nameEnd = i;
        while (nameEnd < markup.size() && IsNameChar(markup[nameEnd])) ++nameEnd;
        std::string tag = Lower(markup.substr(i, nameEnd - i));
        i = nameEnd;
        while (i < markup.size() && markup[i] != '>') {
            if (std::isspace(static_cast<unsigned char>(markup[i])) || markup[i] == '/') {
                ++i;
                continue;
            }
            size_t a = i;
            while (i < markup.size() && !std::isspace(static_cast<unsigned char>(markup[i])) && markup[i] != '=' &&
                   markup[i] != '>')
                ++i;
            Attribute attr{tag, Lower(markup.substr(a, i - a)), ""};
            // An empty name arises when the text at this point starts with "=". Stepping over that
            // character is what keeps the loop from standing still.
            if (attr.name.empty()) {
                ++i;
                continue;
            }
            if (i < markup.size() && markup[i] == '=') {
                ++i;
                if (i < markup.size() && (markup[i] == '"' || markup[i] == '\'')) {
                    char q = markup[i++];
                    size_t end = markup.find(q, i);
                    // A quote that is never closed takes the rest of the markup as its value. The
                    // min below then keeps `i` from passing the end.
                    if (end == std::string::npos) end = markup.size();
                    attr.value = markup.substr(i, end - i);
                    i = std::min(end + 1, markup.size());
                } else {
                    size_t v = i;
                    while (i < markup.size() && !std::isspace(static_cast<unsigned char>(markup[i])) &&
                           markup[i] != '>')
                        ++i;
                    attr.value = markup.substr(v, i - v);
                }
            }
            out.push_back(std::move(attr));
        }
    }
    return out;
}

// Compares with lower-case names, which Attributes delivers.
bool IsUrlAttribute(const std::string& name) {
    return name == "href" || name == "src" || name == "action" || name == "formaction" || name == "xlink:href" ||
           name == "data";
}

void CheckAttributes(const std::string& markup, std::vector<std::string>& findings) {
    for (const Attribute& a : Attributes(markup)) {
        // A browser decodes entities before it uses an attribute, so HTML escaping alone does not
        // protect a string inside a handler. f('&#39;;alert(7);//') decodes to f('';alert(7);//'),
        // where the alert stands outside the string and is reported.
        const std::string decoded = HtmlDecode(a.value);
        const std::string where = "<" + a.tag + " " + a.name + "=...>";
        if (a.name.rfind("on", 0) == 0) {
            for (const auto& alert : kAlerts)
                if (InJsCode(decoded, alert)) findings.push_back(alert + " runs from the handler " + where);
        }
        if (IsUrlAttribute(a.name)) {
            std::string url = Lower(decoded);
            // Browsers ignore leading white space in an address. For a value of nothing but
            // blanks, find_first_not_of returns npos and the erase empties the string.
            url.erase(0, url.find_first_not_of(" \t\r\n"));
            // Matches at the start only: an address that merely contains the text, for example in
            // its query, does not run it. The page's own javascript: links pass unless they begin
            // with alert.
            if (url.rfind("javascript:alert", 0) == 0) findings.push_back("a javascript: address in " + where);
        }
        if (a.name == "style" && Contains(Lower(decoded), "url(javascript:alert(6))"))
            findings.push_back("a style property injected in " + where);
    }
}

// Only the text is folded to lower case, so the prefix has to be lower case already. The length
// test comes first and lets callers pass any index up to the end.
bool HasPrefixAt(const std::string& text, size_t i, const std::string& lowerPrefix) {
    if (i + lowerPrefix.size() > text.size()) return false;
    for (size_t k = 0; k < lowerPrefix.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[i + k])) != lowerPrefix[k]) return false;
    return true;
}

size_t FindNoCase(const std::string& text, const std::string& lowerNeedle, size_t from) {
    for (size_t i = from; i + lowerNeedle.size() <= text.size(); ++i)
        if (HasPrefixAt(text, i, lowerNeedle)) return i;
    return std::string::npos;
}

// After a "/" in JavaScript: a regular expression starts when the last
// significant character cannot end an operand.
bool RegexMayStart(const std::string& code, size_t slash) {
    // Looks backwards for the last character that is not white space. After "a" in "a / b" the
    // slash divides; after "=" or "(", or at the start of the code, it opens a regular expression.
    // A closing bracket ends an operand and so means division.
    size_t p = slash;
    while (p > 0 && std::isspace(static_cast<unsigned char>(code[p - 1]))) --p;
    if (p == 0) return true;
    char c = code[p - 1];
    if (std::string("(,=:[!&|?{};+-*%<>~^").find(c) != std::string::npos) return true;
    for (const char* word : {"return", "typeof", "case", "in", "of"}) {
        size_t n = std::char_traits<char>::length(word);
        // A keyword counts only as a whole word: "return /x/" starts a regular expression,
        // "myreturn /x/" does not, since the character before the match is a name character.
        if (p >= n && code.compare(p - n, n, word) == 0 && (p == n || !IsNameChar(code[p - n - 1]))) return true;
    }
    return false;
}

// Skips a quoted run starting at `i` (the opening quote); returns the index
// after its closing quote.
size_t SkipQuoted(const std::string& code, size_t i) {
    const char q = code[i++];
    while (i < code.size() && code[i] != q) {
        // Steps over the escaped character too, so \" does not end the string. Without this, a
        // correctly escaped value would look like a breakout.
        if (code[i] == '\\') ++i;
        else if (q != '`' && code[i] == '\n') break;  // an unclosed string ends at the line
        ++i;
    }
    // A backslash at the very end can carry `i` past the code; the min brings it back.
    return std::min(i + 1, code.size());
}

size_t SkipRegex(const std::string& code, size_t i) {
    // Inside [...] a slash is an ordinary character, so /[/]/ ends at its last slash. A line break
    // ends the scan, as a regular expression cannot span lines.
    bool inClass = false;
    for (++i; i < code.size() && code[i] != '\n'; ++i) {
        if (code[i] == '\\') ++i;
        else if (code[i] == '[') inClass = true;
        else if (code[i] == ']') inClass = false;
        else if (code[i] == '/' && !inClass) return i + 1;
    }
    return i;
}

}  // namespace

const std::vector<HostileValue>& HostileValues() {
    // Values with NUL or with computed size need std::string constructors: the length 28 covers
    // the whole nul_byte literal, which would otherwise stop after "a". long_text is 102400
    // letters plus 25 characters of script, so the part that could run sits at the far end.
    static const std::vector<HostileValue> values = {
        {"script_element", "<script>alert(1)</script>"},
        {"attribute_breakout", "\"><img src=x onerror=alert(1)>"},
        {"javascript_url", "javascript:alert(1)"},
        {"script_close", "</script>"},
        {"sql_text", "'; DROP TABLE fluxo; --"},
        {"like_percent", "%"},
        {"like_underscore", "_"},
        {"long_text", std::string(100 * 1024, 'x') + "<script>alert(1)</script>"},
        {"invalid_utf8", "\xff\xfe"},
        {"truncated_utf8", "ab\xe2\x82"},
        {"nul_byte", std::string("a\0b<script>alert(1)</script>", 28)},
        {"template_text", "{{.User.Senha}}{{template \"x\"}}{{"},
        {"single_quote_attribute", "x' onmouseover='alert(3)"},
        {"double_quote_script", "\";alert(4);//"},
        {"double_quote_attribute", "\" onmouseover=\"alert(5)"},
        {"css_property", "red;background:url(javascript:alert(6))"},
        {"single_quote_script", "';alert(7);//"},
        {"line_break_header", "x\r\nX-Orlix-Injected: 1"},
    };
    return values;
}

std::string HtmlDecode(const std::string& text) {
    static const std::vector<std::pair<std::string, std::string>> named = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    std::string out;
    // A single pass, in which decoded output is not looked at again: "&amp;lt;" becomes "&lt;",
    // not "<", just as a browser would show it.
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        bool done = false;
        for (const auto& [entity, ch] : named)
            if (text.compare(i, entity.size(), entity) == 0) {
                out += ch;
                i += entity.size();
                done = true;
                break;
            }
        if (done) continue;
        if (i + 2 < text.size() && text[i + 1] == '#') {
            // For "&#x27;" the digits start three characters in, and hexadecimal 27 is 39, the
            // apostrophe; "&#39;" starts two in and gives the same.
            const bool hex = text[i + 2] == 'x' || text[i + 2] == 'X';
            size_t start = i + (hex ? 3 : 2), end = start;
            while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
            if (end > start) {
                long code = std::strtol(text.substr(start, end - start).c_str(), nullptr, hex ? 16 : 10);
                // The needles are plain ASCII, so other characters need no exact decoding and
                // become "?". That also covers zero and numbers too large for strtol, which
                // returns its limit.
                if (code > 0 && code < 128) out += static_cast<char>(code);
                else out += '?';
                i = end < text.size() && text[end] == ';' ? end + 1 : end;
                continue;
            }
        }
        // Reached for an "&" that starts no known entity; it is copied as it stands.
        out += text[i++];
    }
    return out;
}

// For var x="";alert(4);//"; the empty string and the comment are blanked and ";alert(4);"
// remains, so the needle is found. With the quote escaped as \" the string runs on to its real end
// and nothing remains to find.
bool InJsCode(const std::string& code, const std::string& needle) {
    std::string bare;  // the code with strings, comments and regular expressions blanked
    bare.reserve(code.size());
    for (size_t i = 0; i < code.size();) {
        char c = code[i];
        size_t next = i + 1;
        if (c == '"' || c == '\'' || c == '`') next = SkipQuoted(code, i);
        else if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') next = code.find('\n', i);
        else if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
            next = code.find("*/", i + 2);
            if (next != std::string::npos) next += 2;
        } else if (c == '/' && RegexMayStart(code, i)) next = SkipRegex(code, i);
        if (next == std::string::npos) next = code.size();
        // A skipped run leaves one space, so the code on its two sides cannot join into a needle
        // that was not there.
        if (next == i + 1) bare += c;
        else bare += ' ';
        i = next;
    }
    return Contains(bare, needle);
}

SplitPage SplitScripts(const std::string& body) {
    SplitPage page;
    size_t i = 0;
    // Text before `i` has been handed to one of the two halves. Both breaks leave `i` where it
    // was, and the remainder joins the markup after the loop.
    while (i < body.size()) {
        size_t open = FindNoCase(body, "<script", i);
        if (open == std::string::npos) break;
        size_t afterName = open + 7;
        if (afterName < body.size() && IsNameChar(body[afterName])) {  // <scripts> or the like
            page.markup += body.substr(i, afterName - i);
            i = afterName;
            continue;
        }
        size_t tagEnd = body.find('>', afterName);
        if (tagEnd == std::string::npos) break;
        // The start tag stays in the markup, so its attributes are examined like those of other
        // elements.
        page.markup += body.substr(i, tagEnd + 1 - i);
        // The first "</script" ends the element even inside a JavaScript string, as it does in a
        // browser. The script of <script>var a="</script>";</script> is therefore var a=" and the
        // rest falls into the markup.
        size_t close = FindNoCase(body, "</script", tagEnd + 1);
        if (close == std::string::npos) close = body.size();
        page.scripts.push_back(body.substr(tagEnd + 1, close - tagEnd - 1));
        i = close;
        if (i < body.size()) {
            size_t closeEnd = body.find('>', i);
            // The matching end tag goes into neither half. Any "</script" left in the markup is
            // therefore a surplus one, which UnescapedFindings reports.
            i = closeEnd == std::string::npos ? body.size() : closeEnd + 1;
        }
    }
    if (i < body.size()) page.markup += body.substr(i);
    return page;
}

std::vector<std::string> UnescapedFindings(const std::string& body) {
    std::vector<std::string> findings;
    // Searches the whole body, because the split would separate the tag from the alert. It also
    // catches the text inside a script's string.
    if (Contains(body, "<script>alert(1)")) findings.push_back("a raw <script>alert(1) element");
    const SplitPage page = SplitScripts(body);
    // A value that closed a script element early leaves the element's real
    // end tag in the markup.
    if (FindNoCase(page.markup, "</script", 0) != std::string::npos)
        findings.push_back("a </script> outside any script element");
    for (const auto& marker : kMarkupBreakouts)
        if (Contains(page.markup, marker)) findings.push_back("raw markup: " + marker);
    for (const auto& script : page.scripts)
        for (const auto& alert : kAlerts)
            if (InJsCode(script, alert)) findings.push_back(alert + " outside a string in a script element");
    CheckAttributes(page.markup, findings);
    return findings;
}

std::vector<std::string> DatabaseErrorTexts(const std::string& body) {
    static const std::vector<std::string> texts = {
        "no such table", "no such column", "syntax error", "sql logic error", "unrecognized token",
        "incomplete input", "sqlite_", "sqlite3_", "database is locked", "malformed", "erro ao"};
    // The entries of `texts` are lower case to match this. Script contents are left out, so
    // wording in a page's own code does not count.
    const std::string visible = Lower(SplitScripts(body).markup);
    std::vector<std::string> found;
    for (const auto& t : texts)
        if (Contains(visible, t)) found.push_back(t);
    return found;
}

}  // namespace orlix::testing
