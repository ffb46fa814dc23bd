// Contextual escaping: hostile values in every context the pages use, the
// kinds of values in scripts, and the filters for URLs, styles and names.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "internal/web/engine/template.h"

namespace orlix::tmpl {
namespace {

using testing::Render;

// Binds one value to the key V of a map, renders it through small templates and compares the whole
// output with literal text. The context table crosses fixed text before and after the action with
// one list of hostile strings; the other tests hand rows of label, source, value and expected
// output to a shared runner. RenderValue sits under both paths and relies on Render to turn a
// parse or run-time failure into text starting with ERROR, so a refused template shows as a
// mismatch. Rows share no rendering state, since a template is parsed afresh for each one.
std::string RenderValue(std::string_view source, const Value& v, const FuncMap& funcs = {}) {
    return Render(source, Value::MakeMap({{"V", v}}), funcs);
}

constexpr std::array<const char*, 8> kHostile = {
    "<script>alert(1)</script>",
    "\"><img src=x onerror=alert(1)>",
    "javascript:alert(1)",
    "</script>",
    "'",
    "\"\\",
    "Açúcar ção €",
    "a\u2028b",
};

// Each row: the text before and after {{.V}}, then the expected output
// between them for each hostile value, in the order of kHostile.
struct ContextRow {
    // Puts the parser into the context under test, for example inside the open quote after href=.
    // It is also part of the expected output, so it must hold text that the engine copies
    // unchanged.
    const char* before;
    const char* after;
    // Must have as many entries as kHostile. A row with too few strings still compiles, but the
    // rest become null pointers, and appending one of those to a std::string is undefined.
    std::array<const char*, 8> expected;
};

// Rows with the same rules repeat the same strings, so the differences are what matters. An
// unquoted attribute also encodes blanks and equals signs, as &#32; and &#61;. At the start of a
// URL, javascript:alert(1) becomes #ZgotmplZ, but after ?q= it is only encoded, to
// javascript%3Aalert%281%29, and a slash there turns into %2F. A bare script value brings its own
// quotes, while one inside a script string does not. In styles all eight strings are replaced,
// even the harmless accented text.
const ContextRow kContextRows[] = {
    {"<p>", "</p>",
     {"&lt;script&gt;alert(1)&lt;/script&gt;",
      "&#34;&gt;&lt;img src=x onerror=alert(1)&gt;",
      "javascript:alert(1)",
      "&lt;/script&gt;",
      "&#39;",
      "&#34;\\",
      "Açúcar ção €",
      "a\u2028b"}},
    {"<title>", "</title>",
     {"&lt;script&gt;alert(1)&lt;/script&gt;",
      "&#34;&gt;&lt;img src=x onerror=alert(1)&gt;",
      "javascript:alert(1)",
      "&lt;/script&gt;",
      "&#39;",
      "&#34;\\",
      "Açúcar ção €",
      "a\u2028b"}},
    {"<textarea>", "</textarea>",
     {"&lt;script&gt;alert(1)&lt;/script&gt;",
      "&#34;&gt;&lt;img src=x onerror=alert(1)&gt;",
      "javascript:alert(1)",
      "&lt;/script&gt;",
      "&#39;",
      "&#34;\\",
      "Açúcar ção €",
      "a\u2028b"}},
    {"<p title=\"", "\">",
     {"&lt;script&gt;alert(1)&lt;/script&gt;",
      "&#34;&gt;&lt;img src=x onerror=alert(1)&gt;",
      "javascript:alert(1)",
      "&lt;/script&gt;",
      "&#39;",
      "&#34;\\",
      "Açúcar ção €",
      "a\u2028b"}},
    {"<p title='", "'>",
     {"&lt;script&gt;alert(1)&lt;/script&gt;",
      "&#34;&gt;&lt;img src=x onerror=alert(1)&gt;",
      "javascript:alert(1)",
      "&lt;/script&gt;",
      "&#39;",
      "&#34;\\",
      "Açúcar ção €",
      "a\u2028b"}},
    {"<p title=", "></p>",
     {"&lt;script&gt;alert(1)&lt;/script&gt;",
      "&#34;&gt;&lt;img&#32;src&#61;x&#32;onerror&#61;alert(1)&gt;",
      "javascript:alert(1)",
      "&lt;/script&gt;",
      "&#39;",
      "&#34;\\",
      "Açúcar&#32;ção&#32;€",
      "a\u2028b"}},
    {"<a href=\"", "\">",
     {"%3Cscript%3Ealert%281%29%3C/script%3E",
      "%22%3E%3Cimg%20src=x%20onerror=alert%281%29%3E",
      "#ZgotmplZ",
      "%3C/script%3E",
      "%27",
      "%22%5C",
      "A%C3%A7%C3%BAcar%20%C3%A7%C3%A3o%20%E2%82%AC",
      "a%E2%80%A8b"}},
    {"<a href=\"/find?q=", "\">",
     {"%3Cscript%3Ealert%281%29%3C%2Fscript%3E",
      "%22%3E%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E",
      "javascript%3Aalert%281%29",
      "%3C%2Fscript%3E",
      "%27",
      "%22%5C",
      "A%C3%A7%C3%BAcar%20%C3%A7%C3%A3o%20%E2%82%AC",
      "a%E2%80%A8b"}},
    {"<img src=\"", "\">",
     {"%3Cscript%3Ealert%281%29%3C/script%3E",
      "%22%3E%3Cimg%20src=x%20onerror=alert%281%29%3E",
      "#ZgotmplZ",
      "%3C/script%3E",
      "%27",
      "%22%5C",
      "A%C3%A7%C3%BAcar%20%C3%A7%C3%A3o%20%E2%82%AC",
      "a%E2%80%A8b"}},
    {"<form action=\"", "\">",
     {"%3Cscript%3Ealert%281%29%3C/script%3E",
      "%22%3E%3Cimg%20src=x%20onerror=alert%281%29%3E",
      "#ZgotmplZ",
      "%3C/script%3E",
      "%27",
      "%22%5C",
      "A%C3%A7%C3%BAcar%20%C3%A7%C3%A3o%20%E2%82%AC",
      "a%E2%80%A8b"}},
    {"<b onclick=\"show(", ")\">",
     {"&#34;\\u003cscript\\u003ealert(1)\\u003c\\/script\\u003e&#34;",
      "&#34;\\u0022\\u003e\\u003cimg src=x onerror=alert(1)\\u003e&#34;",
      "&#34;javascript:alert(1)&#34;",
      "&#34;\\u003c\\/script\\u003e&#34;",
      "&#34;\\u0027&#34;",
      "&#34;\\u0022\\\\&#34;",
      "&#34;Açúcar ção €&#34;",
      "&#34;a\\u2028b&#34;"}},
    {"<b onclick=\"show('", "')\">",
     {"\\u003cscript\\u003ealert(1)\\u003c\\/script\\u003e",
      "\\u0022\\u003e\\u003cimg src=x onerror=alert(1)\\u003e",
      "javascript:alert(1)",
      "\\u003c\\/script\\u003e",
      "\\u0027",
      "\\u0022\\\\",
      "Açúcar ção €",
      "a\\u2028b"}},
    {"<script>var v = ", ";</script>",
     {"\"\\u003cscript\\u003ealert(1)\\u003c\\/script\\u003e\"",
      "\"\\u0022\\u003e\\u003cimg src=x onerror=alert(1)\\u003e\"",
      "\"javascript:alert(1)\"",
      "\"\\u003c\\/script\\u003e\"",
      "\"\\u0027\"",
      "\"\\u0022\\\\\"",
      "\"Açúcar ção €\"",
      "\"a\\u2028b\""}},
    {"<script>var v = \"", "\";</script>",
     {"\\u003cscript\\u003ealert(1)\\u003c\\/script\\u003e",
      "\\u0022\\u003e\\u003cimg src=x onerror=alert(1)\\u003e",
      "javascript:alert(1)",
      "\\u003c\\/script\\u003e",
      "\\u0027",
      "\\u0022\\\\",
      "Açúcar ção €",
      "a\\u2028b"}},
    {"<script>var v = '", "';</script>",
     {"\\u003cscript\\u003ealert(1)\\u003c\\/script\\u003e",
      "\\u0022\\u003e\\u003cimg src=x onerror=alert(1)\\u003e",
      "javascript:alert(1)",
      "\\u003c\\/script\\u003e",
      "\\u0027",
      "\\u0022\\\\",
      "Açúcar ção €",
      "a\\u2028b"}},
    {"<script>var v = `", "`;</script>",
     {"\\u003cscript\\u003ealert(1)\\u003c\\/script\\u003e",
      "\\u0022\\u003e\\u003cimg src=x onerror=alert(1)\\u003e",
      "javascript:alert(1)",
      "\\u003c\\/script\\u003e",
      "\\u0027",
      "\\u0022\\\\",
      "Açúcar ção €",
      "a\\u2028b"}},
    {"<p style=\"color: ", "\">",
     {"ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ"}},
    {"<style>p { color: ", " }</style>",
     {"ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ",
      "ZgotmplZ",}},
};

TEST(EscapeTest, HostileValuesInEveryContext) {
    for (const ContextRow& row : kContextRows) {
        for (size_t i = 0; i < kHostile.size(); ++i) {
            // The first operand has to be a std::string, because two char pointers cannot be
            // added.
            std::string source = std::string(row.before) + "{{.V}}" + row.after;
            // All pairs fail at the same source line, so the trace is what tells which template
            // and value went wrong.
            SCOPED_TRACE(source + " with " + kHostile[i]);
            // EXPECT rather than ASSERT lets the remaining pairs run after a mismatch.
            EXPECT_EQ(RenderValue(source, Value(kHostile[i])), std::string(row.before) + row.expected[i] + row.after);
        }
    }
}

// The other test files define their own Case in the same named namespace. The unnamed namespace
// keeps the types apart when the tests are linked into one program.
struct Case {
    const char* label;
    const char* source;
    // The kind matters as much as the content: in a script, Value(42) renders as a number, while
    // text with the same digits would be quoted.
    Value value;
    const char* expected;
};

// The functions go along because names are resolved at parse time; a source that calls toJson is
// refused without them.
void RunCases(const std::vector<Case>& cases, const FuncMap& funcs = {}) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": " + c.source);
        // One side is a std::string, so this compares contents and not pointers.
        EXPECT_EQ(RenderValue(c.source, c.value, funcs), c.expected);
    }
}

TEST(EscapeTest, SafeKindsPassOnlyWhereTheyAreSafe) {
    RunCases({
        {"html in text", "<p>{{.V}}</p>", Value::SafeHtml("<b>x</b>"), "<p><b>x</b></p>"},
        {"html in attribute", "<p title=\"{{.V}}\">", Value::SafeHtml("<b>"), "<p title=\"&lt;b&gt;\">"},
        {"html in textarea", "<textarea>{{.V}}</textarea>", Value::SafeHtml("</textarea>"),
         "<textarea>&lt;/textarea&gt;</textarea>"},
        {"html in script", "<script>v = {{.V}}</script>", Value::SafeHtml("<b>"), "<script>v = \"\\u003cb\\u003e\"</script>"},
        {"js in script", "<script>var d = {{.V}};</script>", Value::SafeJs("{\"a\":[1]}"),
         "<script>var d = {\"a\":[1]};</script>"},
        {"js in handler", "<b onclick=\"f({{.V}})\">", Value::SafeJs("{\"a\":'x'}"),
         "<b onclick=\"f({&#34;a&#34;:&#39;x&#39;})\">"},
        {"js inside a script string", "<script>s = \"{{.V}}\"</script>", Value::SafeJs("\"x\""),
         "<script>s = \"\\u0022x\\u0022\"</script>"},
        {"js in text", "<p>{{.V}}</p>", Value::SafeJs("a<b"), "<p>a&lt;b</p>"},
    });
}

TEST(EscapeTest, ToJsonResultIsInsertedUnchangedInScripts) {
    // The result has to be SafeJs, as plain text would be inserted as a quoted script string. The
    // empty check comes first because args[0] on an empty span is undefined.
    FuncMap funcs{{"toJson", [](std::span<const Value> args) {
                       return Value::SafeJs(args.empty() ? "[]" : args[0].ToJson());
                   }}};
    // Each entry holds the name used by templates, the name used in JSON, and the value. Senha has
    // no JSON name and is missing from both expected outputs, which keeps it out of the page's
    // scripts.
    Value user = Value::MakeRecord({{"Login", "login", Value("ana</script>")},
                                    {"Senha", "", Value("hash")},
                                    {"Admin", "admin", Value(true)}});
    RunCases({{"record", "<script>var u = {{toJson .V}};</script>", user,
               "<script>var u = {\"login\":\"ana\\u003c/script\\u003e\",\"admin\":true};</script>"},
              {"record as plain value", "<script>var u = {{.V}};</script>", user,
               "<script>var u = {\"login\":\"ana\\u003c/script\\u003e\",\"admin\":true};</script>"}},
             funcs);
}

// Numbers, booleans and null get a blank on each side so they cannot merge with their neighbours:
// y-{{.V}} with -3 gives y- -3, where y--3 would be read as a decrement. Lists and maps have their
// own brackets and need no blanks, and neither does a number inside a quoted string.
TEST(EscapeTest, ScriptValuesByKind) {
    const Value list = Value::MakeList({Value("a"), Value(1), Value(0.5)});
    RunCases({
        {"int", "<script>x = {{.V}};</script>", Value(42), "<script>x =  42 ;</script>"},
        {"negative", "<script>x = y-{{.V}};</script>", Value(-3), "<script>x = y- -3 ;</script>"},
        {"float", "<script>x = {{.V}};</script>", Value(12.5), "<script>x =  12.5 ;</script>"},
        {"bool", "<script>x = {{.V}};</script>", Value(true), "<script>x =  true ;</script>"},
        {"null", "<script>x = {{.V}};</script>", Value(), "<script>x =  null ;</script>"},
        {"list", "<script>x = {{.V}};</script>", list, "<script>x = [\"a\",1,0.5];</script>"},
        {"map", "<script>x = {{.V}};</script>", Value::MakeMap({{"k", Value("</script>")}}),
         "<script>x = {\"k\":\"\\u003c/script\\u003e\"};</script>"},
        {"list in handler", "<b onclick=\"f({{.V}})\">", list, "<b onclick=\"f([&#34;a&#34;,1,0.5])\">"},
        {"number in handler string", "<b onclick=\"f('{{.V}}')\">", Value(7), "<b onclick=\"f('7')\">"},
    });
}

// The scheme is checked only where the value begins the URL. After the fixed text /contas/ the
// same javascript: value is merely encoded, and in /a/b:c the slash before the colon makes it a
// path. A blank before the action does not count as a start, because browsers strip leading
// blanks; they also drop tabs, hence the java\tscript row.
TEST(EscapeTest, UrlsCheckTheSchemeAndEncode) {
    // Outside the query an existing %20 is kept and not turned into %2520. In a query value a&b=c
    // d/é becomes a%26b%3Dc%20d%2F%C3%A9, so it cannot add a second parameter. The ampersand of a
    // full URL is then written as &amp; for the attribute.
    RunCases({
        {"http", "<a href=\"{{.V}}\">", Value("http://example.com/a b?x=1&y=2"),
         "<a href=\"http://example.com/a%20b?x=1&amp;y=2\">"},
        {"https upper case", "<a href=\"{{.V}}\">", Value("HTTPS://x.y/"), "<a href=\"HTTPS://x.y/\">"},
        {"mailto", "<a href=\"{{.V}}\">", Value("mailto:ana@x.com"), "<a href=\"mailto:ana@x.com\">"},
        {"javascript mixed case", "<a href=\"{{.V}}\">", Value("JavaScript:alert(1)"), "<a href=\"#ZgotmplZ\">"},
        {"javascript after blank", "<a href=\"{{.V}}\">", Value(" javascript:alert(1)"), "<a href=\"#ZgotmplZ\">"},
        {"javascript with tab", "<a href=\"{{.V}}\">", Value("java\tscript:alert(1)"), "<a href=\"#ZgotmplZ\">"},
        {"data", "<img src=\"{{.V}}\">", Value("data:text/html,<script>"), "<img src=\"#ZgotmplZ\">"},
        {"colon after slash is a path", "<a href=\"{{.V}}\">", Value("/a/b:c"), "<a href=\"/a/b:c\">"},
        {"existing escapes kept", "<a href=\"{{.V}}\">", Value("/a%20b"), "<a href=\"/a%20b\">"},
        {"value after fixed start", "<a href=\"/contas/{{.V}}\">", Value("javascript:x(1)"),
         "<a href=\"/contas/javascript:x%281%29\">"},
        {"blank before value is not a start", "<a href=\" {{.V}}\">", Value("javascript:x"), "<a href=\" #ZgotmplZ\">"},
        {"query value", "<a href=\"/?q={{.V}}&amp;p=1\">", Value("a&b=c d/é"),
         "<a href=\"/?q=a%26b%3Dc%20d%2F%C3%A9&amp;p=1\">"},
        {"fragment", "<a href=\"#{{.V}}\">", Value("x y"), "<a href=\"#x%20y\">"},
        {"unquoted", "<a href={{.V}}>", Value("/x y"), "<a href=/x%20y>"},
        {"formaction", "<button formaction=\"{{.V}}\">", Value("javascript:x"), "<button formaction=\"#ZgotmplZ\">"},
        {"number", "<a href=\"/p/{{.V}}\">", Value(12), "<a href=\"/p/12\">"},
    });
}

// A style value is kept whole or replaced whole by ZgotmplZ; outside quoted CSS strings there is
// no partial escaping. The same lists run in a style attribute and in a style element, so both
// must apply the same rule.
TEST(EscapeTest, StylesAcceptOnlySafeTokens) {
    const char* safe[] = {"#ffffff", "#FDE68A", "12px", "-1.5em", "50%", "red", "sans-serif", "1px solid #ccc", ""};
    // Each entry has a character that could end the value or start something else: a semicolon,
    // colon, parenthesis, brace, slash, backslash, angle bracket or quote. The backslash matters
    // because CSS reads \65 as the letter e.
    const char* unsafe[] = {"red;background:url(x)", "expression(alert(1))", "}", "/* x */", "url(javascript:x)",
                            "\\65xpression", "a:b", "<", "\"x\""};
    for (const char* source : {"<p style=\"color: {{.V}}\">", "<style>p { color: {{.V}} }</style>"}) {
        for (const char* v : safe) {
            SCOPED_TRACE(std::string(source) + " with " + v);
            std::string expected = source;
            // The 6 is the length of {{.V}}. If a source lacked that exact text, find would return
            // npos and replace would throw.
            expected.replace(expected.find("{{.V}}"), 6, v);
            EXPECT_EQ(RenderValue(source, Value(v)), expected);
        }
        for (const char* v : unsafe) {
            SCOPED_TRACE(std::string(source) + " with " + v);
            std::string expected = source;
            expected.replace(expected.find("{{.V}}"), 6, "ZgotmplZ");
            EXPECT_EQ(RenderValue(source, Value(v)), expected);
        }
    }
    // A number in a style gets no blanks around it, unlike in a script, so 12.5 and the fixed px
    // join into one length.
    EXPECT_EQ(RenderValue("<style>p { width: {{.V}}px }</style>", Value(12.5)), "<style>p { width: 12.5px }</style>");
    // Inside a CSS string the value is escaped and not refused. The blank after each hex code ends
    // the escape, so letters that follow cannot be taken for more digits.
    EXPECT_EQ(RenderValue("<style>p::after { content: \"{{.V}}\" }</style>", Value("\"</style><x>")),
              "<style>p::after { content: \"\\22 \\3c \\2f style\\3e \\3c x\\3e \" }</style>");
}

// The value x is fixed text, but a name such as onclick, HREF or style would make the browser read
// it as script, URL or CSS. Such names are replaced in upper or lower case, and so is a name
// containing a blank or an equals sign, which could add a second attribute.
TEST(EscapeTest, AttributeNamesFromValues) {
    RunCases({
        {"plain name", "<p {{.V}}=\"x\">", Value("title"), "<p title=\"x\">"},
        {"data name", "<p {{.V}}=\"x\">", Value("data-id"), "<p data-id=\"x\">"},
        {"event handler", "<p {{.V}}=\"x\">", Value("onclick"), "<p ZgotmplZ=\"x\">"},
        {"url attribute", "<p {{.V}}=\"x\">", Value("HREF"), "<p ZgotmplZ=\"x\">"},
        {"style attribute", "<p {{.V}}=\"x\">", Value("style"), "<p ZgotmplZ=\"x\">"},
        {"injection", "<p {{.V}}>", Value("a onclick=alert(1)"), "<p ZgotmplZ>"},
        {"empty", "<p {{.V}}>", Value(""), "<p ZgotmplZ>"},
    });
}

// An action inside a comment prints nothing, which leaves the two blanks that stood around it. The
// newline ending the script line comment must survive, or x = 1 would become part of the comment.
TEST(EscapeTest, CommentsSwallowActions) {
    RunCases({
        {"html comment", "<!-- {{.V}} -->", Value("-->"), "<!--  -->"},
        {"script line comment", "<script>// {{.V}}\nx = 1</script>", Value("\nalert(1)"), "<script>// \nx = 1</script>"},
        {"script block comment", "<script>/* {{.V}} */</script>", Value("*/alert(1)"), "<script>/*  */</script>"},
        {"style comment", "<style>/* {{.V}} */</style>", Value("*/"), "<style>/*  */</style>"},
    });
}

// Strings holding a NUL are built with an explicit length, since a char pointer would stop at that
// byte. The expected text is split before b because \xBD followed directly by b would be read as
// one longer hex escape.
TEST(EscapeTest, OddCharacters) {
    RunCases({
        {"nul in text", "<p>{{.V}}</p>", Value(std::string("a\0b", 3)), "<p>a\xEF\xBF\xBD" "b</p>"},
        {"nul in attribute", "<p title=\"{{.V}}\">", Value(std::string("\0", 1)), "<p title=\"\xEF\xBF\xBD\">"},
        {"controls in script string", "<script>s = '{{.V}}'</script>", Value(std::string("\r\n\t\x01\x7f", 5)),
         "<script>s = '\\r\\n\\t\\u0001\\u007f'</script>"},
        {"invalid utf-8 in script string", "<script>s = '{{.V}}'</script>", Value(std::string("\xe2\x80")),
         "<script>s = '\\ufffd\\ufffd'</script>"},
        {"unquoted blank and equals", "<p class={{.V}}>", Value("a b=`c`"), "<p class=a&#32;b&#61;&#96;c&#96;>"},
        {"empty unquoted value", "<input value={{.V}} name=x>", Value(""), "<input value=ZgotmplZ name=x>"},
        {"empty quoted value", "<input value=\"{{.V}}\">", Value(""), "<input value=\"\">"},
        {"empty inside unquoted value", "<p class=a{{.V}}>", Value(""), "<p class=a>"},
    });
}

// A data attribute gets neither the scheme check nor percent encoding, even when its name ends in
// href. Only HTML encoding applies, so the blank stays and < becomes &lt;.
TEST(EscapeTest, DataAttributesHoldPlainText) {
    RunCases({
        {"data attribute", "<tr data-historico=\"{{.V}}\" data-href=\"{{.V}}\">", Value("javascript:x y<"),
         "<tr data-historico=\"javascript:x y&lt;\" data-href=\"javascript:x y&lt;\">"},
    });
}

}  // namespace
}  // namespace orlix::tmpl
