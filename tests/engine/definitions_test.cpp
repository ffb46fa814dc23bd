// {{define}}, {{template}} and {{block}}: calls, their arguments and
// variables, pages filling a shared layout, escaping for the context of each
// call, and the mistakes refused when parsing or stopped when running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/web/engine/template.h"

namespace orlix::tmpl {
namespace {

// The blocks hold defaults that a page replaces by defining the same names. Outside the define
// there is just a line break, as other text there is refused in a shared file.
constexpr std::string_view kLayout =
    "{{define \"layout\"}}<title>{{block \"title\" .}}Orlix{{end}}</title>\n"
    "<main>{{block \"content\" .}}nothing{{end}}</main>{{end}}\n";

// V holds the characters that the escapers treat differently: angle brackets, both quotes, &, /
// and spaces. There is no X, so {{if .X}} is false, and the leaf has no Kids, which ends the
// recursion over the tree.
Value Data() {
    return Value::MakeMap({
        {"V", Value("<b>'a' & \"b\"</b>")},
        {"Name", Value("ana")},
        {"N", Value(3)},
        {"L", Value::MakeList({Value("x"), Value("y")})},
        {"Tree", Value::MakeMap({{"Name", Value("root")},
                                 {"Kids", Value::MakeList({Value::MakeMap({{"Name", Value("leaf")}})})}})},
    });
}

// Renders `page` with the layout as shared file; failures read "ERROR: ...".
std::string RenderWithLayout(std::string_view page, std::string_view layout = kLayout) {
    std::vector<Template::Source> shared = {{"layout.html", layout}};
    // Errors of the page are reported under page.html and those of the shared source under
    // layout.html, with lines counted within each.
    auto parsed = Template::Parse("page.html", page, {}, shared);
    if (!parsed) return "ERROR: " + parsed.error().message;
    std::string out;
    // Output written before a failure is dropped; the caller sees just the message.
    if (auto st = parsed->Execute(Data(), out); !st) return "ERROR: " + st.error().message;
    return out;
}

struct Case {
    const char* label;
    const char* page;
    const char* expected;
};

void RunCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": " + c.page);
        EXPECT_EQ(RenderWithLayout(c.page), c.expected);
    }
}

// Within a definition both dot and $ are the argument of the call, nil if none is given, and
// variables are its own: "21" is the inner $x, then the outer one, still 1 after the call.
TEST(DefinitionsTest, CallsArgumentsAndVariables) {
    RunCases({
        {"define and call", "{{define \"hi\"}}hi {{.Name}}{{end}}[{{template \"hi\" .}}]", "[hi ana]"},
        {"argument is dot and $", "{{define \"n\"}}{{.}}/{{$}}{{end}}{{template \"n\" .N}}", "3/3"},
        {"no argument is nil", "{{define \"n\"}}[{{.}}]{{end}}{{template \"n\"}}", "[]"},
        {"called in a loop", "{{define \"i\"}}<{{.}}>{{end}}{{range .L}}{{template \"i\" .}}{{end}}", "<x><y>"},
        {"own variables", "{{define \"v\"}}{{$x := 2}}{{$x}}{{end}}{{$x := 1}}{{template \"v\"}}{{$x}}", "21"},
        {"argument from a pipeline", "{{define \"n\"}}{{.}}{{end}}{{template \"n\" len .L}}", "2"},
        {"recursion over a tree",
         "{{define \"node\"}}({{.Name}}{{range .Kids}}{{template \"node\" .}}{{end}}){{end}}{{template \"node\" "
         ".Tree}}",
         "(root(leaf))"},
        {"define anywhere at the top", "{{template \"late\"}}{{define \"late\"}}ok{{end}}", "ok"},
    });
}

// A block defines a template and calls it on the spot. The page's definition of the same name wins
// over the shared default, even when it comes after the call to the layout.
TEST(DefinitionsTest, PagesFillTheLayoutBlocks) {
    RunCases({
        {"layout defaults", "{{template \"layout\" .}}", "<title>Orlix</title>\n<main>nothing</main>"},
        {"page fills blocks",
         "{{template \"layout\" .}}{{define \"title\"}}Caixa {{.Name}}{{end}}{{define "
         "\"content\"}}<p>{{.N}}</p>{{end}}",
         "<title>Caixa ana</title>\n<main><p>3</p></main>"},
        {"block inside a page", "{{block \"b\" .Name}}<i>{{.}}</i>{{end}}", "<i>ana</i>"},
    });
    // The title block lands in <title>: the same value escapes as RCDATA
    // there and as HTML text in <main>.
    EXPECT_EQ(RenderWithLayout("{{template \"layout\" .}}{{define \"title\"}}{{.V}}{{end}}"
                               "{{define \"content\"}}{{.V}}{{end}}"),
              "<title>&lt;b&gt;&#39;a&#39; &amp; &#34;b&#34;&lt;/b&gt;</title>\n"
              "<main>&lt;b&gt;&#39;a&#39; &amp; &#34;b&#34;&lt;/b&gt;</main>");
}

// The same definition, called from different places, escapes for each.
TEST(DefinitionsTest, EachCallEscapesForItsContext) {
    // The body is a bare {{.}}, so differences in the output can come only from the place of the
    // call.
    const std::string v = "{{define \"v\"}}{{.}}{{end}}";
    struct Escaped {
        const char* label;
        std::string page;
        const char* expected;
    };
    // In a query the value is fully percent-encoded, & giving %26 and / giving %2F. A number in
    // script code gets a space on each side so that it can't merge with neighbouring tokens. In an
    // HTML comment nothing is written.
    const std::vector<Escaped> cases = {
        {"text", v + "{{template \"v\" .V}}", "&lt;b&gt;&#39;a&#39; &amp; &#34;b&#34;&lt;/b&gt;"},
        {"quoted attribute", v + "<p title=\"{{template \"v\" .V}}\">",
         "<p title=\"&lt;b&gt;&#39;a&#39; &amp; &#34;b&#34;&lt;/b&gt;\">"},
        {"url attribute", v + "<a href=\"{{template \"v\" \"javascript:alert(1)\"}}\">", "<a href=\"#ZgotmplZ\">"},
        {"url query", v + "<a href=\"/x?q={{template \"v\" .V}}\">",
         "<a href=\"/x?q=%3Cb%3E%27a%27%20%26%20%22b%22%3C%2Fb%3E\">"},
        {"script value", v + "<script>var s = {{template \"v\" .V}};</script>",
         "<script>var s = \"\\u003cb\\u003e\\u0027a\\u0027 \\u0026 \\u0022b\\u0022\\u003c\\/b\\u003e\";</script>"},
        {"script string", v + "<script>var s = '{{template \"v\" .V}}';</script>",
         "<script>var s = '\\u003cb\\u003e\\u0027a\\u0027 \\u0026 \\u0022b\\u0022\\u003c\\/b\\u003e';</script>"},
        {"event handler", v + "<b onclick=\"f({{template \"v\" .N}})\">", "<b onclick=\"f( 3 )\">"},
        {"html comment", v + "<!-- {{template \"v\" .V}} -->x", "<!--  -->x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": " + c.page);
        EXPECT_EQ(RenderWithLayout(c.page), c.expected);
    }
}

// A definition that opens an attribute leaves the caller inside it.
TEST(DefinitionsTest, TheCallContinuesWhereTheDefinitionEnds) {
    // The value lands at the start of a URL, where characters with a meaning in URLs are kept: /
    // stays and & is just written &amp;, unlike in the query case above.
    EXPECT_EQ(RenderWithLayout("{{define \"open\"}}<a href=\"{{end}}{{template \"open\"}}{{.V}}\">"),
              "<a href=\"%3Cb%3E%27a%27%20&amp;%20%22b%22%3C/b%3E\">");
    // The definition may leave its script element open; the page closes it after the call.
    EXPECT_EQ(RenderWithLayout("{{define \"s\"}}<script>var a = {{end}}{{template \"s\"}}{{.N}};</script>"),
              "<script>var a =  3 ;</script>");
}

// message leaves out the "ERROR: " prefix. One that ends in "..." gives just the start of the
// expected text.
struct Refused {
    const char* label;
    const char* page;
    const char* layout;
    const char* message;
};

// The messages carry the file that holds the mistake and the line within it, also for a definition
// reached through a call from the page.
TEST(DefinitionsTest, MistakesAreRefusedWithFileAndLine) {
    // Usable as a C string because the view spans a whole literal, which ends in a NUL.
    const char* layout = kLayout.data();
    // In the slash cases the branch decides what / means: after "a +" it opens a regular
    // expression, after "a" it divides. No single escaping fits both, so the template is refused
    // although X is missing and the branch would not run. Recursion is refused when a template
    // ends in another context than it started in: r begins in text and ends inside a title
    // attribute. A variable set outside a define is not visible inside it.
    const std::vector<Refused> cases = {
        {"no such template", "a\n{{template \"nope\" .}}", layout, "page.html:2: no such template \"nope\""},
        {"name not quoted", "{{template .X}}", layout, "page.html:1: {{template}} needs a template name in quotes"},
        {"define without name", "{{define}}{{end}}", layout, "page.html:1: {{define}} needs a template name in quotes"},
        {"define with a value", "{{define \"a\" .X}}{{end}}", layout, "page.html:1: unexpected .X in {{define}}"},
        {"define inside an action", "{{if .N}}\n{{define \"a\"}}{{end}}{{end}}", layout,
         "page.html:2: {{define}} must be at the top level, outside other actions"},
        {"defined twice in one file", "{{define \"a\"}}{{end}}\n{{define \"a\"}}{{end}}", layout,
         "page.html:2: template \"a\" defined twice"},
        {"unclosed define", "\n{{define \"a\"}}x", layout, "page.html:2: unclosed {{define}}: no matching {{end}}"},
        {"else in define", "{{define \"a\"}}x{{else}}y{{end}}", layout,
         "page.html:1: unexpected {{else}} in {{define}}"},
        {"block without value", "{{block \"b\"}}{{end}}", layout, "page.html:1: missing value in {{block}}"},
        {"caller's variable unseen", "{{$x := 1}}{{define \"a\"}}{{$x}}{{end}}", layout,
         "page.html:1: undefined variable \"$x\""},
        {"text outside definitions in a shared file", "x", "{{define \"a\"}}{{end}}\n<p>stray</p>",
         "layout.html:2: only {{define}}s may stand outside a page"},
        {"parse error in a shared file", "x", "{{define \"a\"}}\n\n{{nope}}{{end}}",
         "layout.html:3: function \"nope\" not defined"},
        {"escaping error inside a definition names its file", "{{template \"a\" .}}",
         "{{define \"a\"}}\n<script>x = a {{if .X}}+{{end}} / {{.N}}</script>{{end}}",
         "layout.html:2: cannot escape action: '/' could start a division or a regular expression"},
        {"recursion that moves the context", "{{define \"r\"}}{{template \"r\"}}<a title=\"{{end}}{{template \"r\"}}",
         layout, "page.html:1: recursive template \"r\" ends in a different context than it starts in..."},
        {"recursion through ever new contexts",
         "{{define \"r\"}}<a title=\"{{template \"r\"}}{{end}}{{template \"r\"}}", layout,
         "page.html:1: templates call each other too deeply"},
        {"call from a comment's broken context", "<script>x = a {{if .X}}+{{end}} / {{template \"layout\"}}</script>",
         layout, "page.html:1: cannot escape action: '/' could start a division or a regular expression"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": " + c.page);
        std::string got = RenderWithLayout(c.page, c.layout);
        std::string expected = std::string("ERROR: ") + c.message;
        if (expected.ends_with("...")) {
            // Drops the three dots, then compares as many characters as are left; the full message
            // is printed on failure because the comparison shows just its start.
            expected.resize(expected.size() - 3);
            EXPECT_EQ(got.substr(0, expected.size()), expected) << got;
        } else {
            EXPECT_EQ(got, expected);
        }
    }
}

// These templates parse without error, so the failures come from Execute and depend on the data: N
// is a number, which range can't walk.
TEST(DefinitionsTest, RunTimeFailuresInsideDefinitions) {
    // The failing line is the definition's, in the file that holds it.
    EXPECT_EQ(RenderWithLayout("{{template \"a\" .}}", "{{define \"a\"}}\n{{range .N}}{{end}}{{end}}"),
              "ERROR: layout.html:2: range can't iterate over a value of type int");
    // Endless recursion stops with an error instead of exhausting the stack.
    std::string endless = RenderWithLayout("{{define \"r\"}}x{{template \"r\" .}}{{end}}{{template \"r\" .}}");
    EXPECT_EQ(endless, "ERROR: page.html:1: templates call each other too deeply");
    // So does recursion that branches: a walk of a binary tree 26 levels
    // deep would make 2^27 calls.
    Value tree;
    // Wraps the tree in 26 levels of two-element lists around a nil value. A full walk makes 1 + 2
    // + ... + 2^26 = 2^27 - 1 calls, about 134 million.
    for (int level = 0; level < 26; ++level) tree = Value::MakeList({tree, tree});
    // Parsed here rather than through RenderWithLayout, which would run the template on Data()
    // instead of this tree.
    auto walk = Template::Parse(
        "page.html", "{{define \"r\"}}{{range .}}{{template \"r\" .}}{{end}}{{end}}{{template \"r\" .}}", {});
    ASSERT_TRUE(walk);
    std::string out;
    auto st = walk->Execute(tree, out);
    ASSERT_FALSE(st);
    // The walk is at most 27 calls deep, so the depth limit does not stop it; the limit on the
    // total number of calls has to.
    EXPECT_EQ(st.error().message, "page.html:1: too many template calls");
}

}  // namespace
}  // namespace orlix::tmpl
