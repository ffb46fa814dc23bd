// Following the document's context through template text: scripts with
// strings, comments and regular expressions, raw-text elements, tags,
// character references in attributes, and branches that rejoin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"

namespace orlix::tmpl {
namespace {

using testing::Render;

// value is what {{.V}} yields when source is rendered, and expected is the entire output, so a
// change in the literal text around the action fails as well.
struct Case {
    const char* label;
    const char* source;
    const char* value;
    const char* expected;
};

// On is true, so {{if .On}} takes its first branch. Nothing else is defined: a range over .L runs
// zero times.
void RunCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": " + c.source);
        EXPECT_EQ(Render(c.source, Value::MakeMap({{"V", Value(c.value)}, {"On", Value(true)}})), c.expected);
    }
}

TEST(ContextTest, ScriptTextDoesNotConfuseTheTracker) {
    // What stands before a slash decides its meaning: after = or return it opens a regular
    // expression, after a name or number it divides. An empty value in a regular expression
    // becomes (?:), because // would start a comment. In a template literal $ and the backtick are
    // escaped, so the value can neither open a substitution nor end the literal, and braces are
    // counted so that the one closing {a: 1} does not end the substitution. </script> ends the
    // element even inside a string, as in HTML.
    RunCases({
        {"comparison and markup in a string", "<script>if (a < b) { s = '</div>'; } x = {{.V}}</script>", "<",
         "<script>if (a < b) { s = '</div>'; } x = \"\\u003c\"</script>"},
        {"quote inside line comment", "<script>// it's\nx = {{.V}}</script>", "a",
         "<script>// it's\nx = \"a\"</script>"},
        {"quote inside block comment", "<script>/* \" */ x = {{.V}}</script>", "a",
         "<script>/* \" */ x = \"a\"</script>"},
        {"escaped quote in string", R"(<script>s = "a\"b"; x = {{.V}}</script>)", "a",
         R"(<script>s = "a\"b"; x = "a"</script>)"},
        {"regexp with quote and slash in class", "<script>r = /['\"/]/; x = {{.V}}</script>", "a",
         "<script>r = /['\"/]/; x = \"a\"</script>"},
        {"division is not a regexp", "<script>x = a / b; y = '{{.V}}'</script>", "'",
         "<script>x = a / b; y = '\\u0027'</script>"},
        {"action in regexp", "<script>r = /^{{.V}}$/</script>", "a.b*(c)", "<script>r = /^a\\.b\\*\\(c\\)$/</script>"},
        {"empty regexp", "<script>r = /{{.V}}/</script>", "", "<script>r = /(?:)/</script>"},
        {"regexp after return", "<script>function f() { return /{{.V}}/ }</script>", "a/b",
         "<script>function f() { return /a\\/b/ }</script>"},
        {"division after number", "<script>x = 4 / {{.V}}</script>", "2", "<script>x = 4 / \"2\"</script>"},
        {"template literal text", "<script>t = `a ${b} {{.V}}`</script>", "${x}`",
         "<script>t = `a ${b} \\u0024{x}\\u0060`</script>"},
        {"template substitution is code", "<script>t = `${ f({{.V}}) }`</script>", "a",
         "<script>t = `${ f(\"a\") }`</script>"},
        {"object braces inside substitution", "<script>t = `${ {a: 1}.a } {{.V}}`</script>", "$",
         "<script>t = `${ {a: 1}.a } \\u0024`</script>"},
        {"upper-case script tag", "<SCRIPT type=\"text/javascript\">v = {{.V}}</SCRIPT>", "a",
         "<SCRIPT type=\"text/javascript\">v = \"a\"</SCRIPT>"},
        {"end tag inside a script string ends the script", "<script>s = \"</script><p>{{.V}}</p>", "<b>",
         "<script>s = \"</script><p>&lt;b&gt;</p>"},
        {"script source is a url", "<script src=\"{{.V}}\"></script>", "javascript:x",
         "<script src=\"#ZgotmplZ\"></script>"},
    });
}

// "javascript:x" serves as a probe: it passes unchanged as text or in a plain attribute but turns
// into #ZgotmplZ in a URL attribute. Coming out whole after the comment and inside the textarea
// and title, it shows that the href-like text there was not taken for an attribute.
TEST(ContextTest, HtmlStructure) {
    // In a handler the value is escaped twice, first for the script and then for the attribute: a
    // becomes "a", then &#34;a&#34;. A < followed by a space opens no tag.
    RunCases({
        {"comment hides a tag", "<!-- <a href=\" --><p>{{.V}}</p>", "javascript:x",
         "<!-- <a href=\" --><p>javascript:x</p>"},
        {"greater-than inside a quoted value", "<p title=\"a>b\" class=\"{{.V}}\">", "\"",
         "<p title=\"a>b\" class=\"&#34;\">"},
        {"unquoted value ends at tag end", "<p class=a>{{.V}}</p>", "javascript:x", "<p class=a>javascript:x</p>"},
        {"markup in textarea is text", "<textarea><a href=\"{{.V}}\"></textarea>", "javascript:x",
         "<textarea><a href=\"javascript:x\"></textarea>"},
        {"title is text", "<title>{{.V}}</title><a href=\"{{.V}}\">", "javascript:x",
         "<title>javascript:x</title><a href=\"#ZgotmplZ\">"},
        {"spaces around equals", "<a href = \"{{.V}}\">", "javascript:x", "<a href = \"#ZgotmplZ\">"},
        {"attribute without value", "<input disabled onclick=\"f({{.V}})\">", "a",
         "<input disabled onclick=\"f(&#34;a&#34;)\">"},
        {"self-closing tag", "<br/><p>{{.V}}</p>", "<", "<br/><p>&lt;</p>"},
        {"doctype is not a tag", "<!DOCTYPE html><p>{{.V}}</p>", "<", "<!DOCTYPE html><p>&lt;</p>"},
        {"less-than in text", "a < b <p>{{.V}}</p>", "<", "a < b <p>&lt;</p>"},
        {"style element ends", "<style>p { }</style><p>{{.V}}</p>", "x;", "<style>p { }</style><p>x;</p>"},
    });
}

TEST(ContextTest, CharacterReferencesInHandlers) {
    RunCases({
        {"numeric quote", "<b onclick=\"f(&#39;{{.V}}&#39;)\">", "'", "<b onclick=\"f(&#39;\\u0027&#39;)\">"},
        {"named quote", "<b onclick=\"f(&quot;{{.V}}&quot;)\">", "\"",
         "<b onclick=\"f(&quot;\\u0022&quot;)\">"},
        {"single-quoted attribute", "<b onclick='f(\"{{.V}}\")'>", "'", "<b onclick='f(\"\\u0027\")'>"},
        {"unquoted handler", "<b onclick=f({{.V}})>", "a b", "<b onclick=f(&#34;a&#32;b&#34;)>"},
    });
}

// Text after {{end}} is escaped in one way whichever branch ran, so the branches must end in
// contexts that can be merged. A loop body has to lead back to where it began, since it may run
// zero times.
TEST(ContextTest, BranchesThatRejoin) {
    // One URL branch ends in the path and the other in the query, so what follows is encoded
    // strictly enough for both: even : and / become %3A and %2F. Where a literal ? follows the
    // branches, the part is known again.
    RunCases({
        {"boolean attribute", "<input {{if .On}}checked{{end}} value=\"{{.V}}\">", "\"",
         "<input checked value=\"&#34;\">"},
        {"boolean attribute at tag end", "<option value=\"1\" {{if .On}}selected{{end}}>{{.V}}</option>", "<",
         "<option value=\"1\" selected>&lt;</option>"},
        {"whole attribute in branch",
         "<tr {{if .On}}style=\"background-color: {{.V}}\"{{else}}class=\"x\"{{end}}>", "#fde68a",
         "<tr style=\"background-color: #fde68a\">"},
        {"class fragment", "<p class=\"a {{if .On}}b{{else}}c{{end}}\" title=\"{{.V}}\">", "'",
         "<p class=\"a b\" title=\"&#39;\">"},
        {"array built in a loop", "<script>var a = [{{range .L}}{{.}},{{end}}]; var v = {{.V}};</script>", "x",
         "<script>var a = []; var v = \"x\";</script>"},
        {"url branches in different parts", "<a href=\"{{if .On}}/a{{else}}/b?x=1{{end}}{{.V}}\">", "javascript:x/y",
         "<a href=\"/ajavascript%3Ax%2Fy\">"},
        {"url branches then query", "<a href=\"{{if .On}}{{.V}}{{else}}#{{end}}?q={{.V}}\">", "a b",
         "<a href=\"a%20b?q=a%20b\">"},
        {"branches in a script", "<script>var x = {{if .On}}1{{else}}{{.V}}{{end}};</script>", "x",
         "<script>var x = 1;</script>"},
    });
}

}  // namespace
}  // namespace orlix::tmpl
