// Templates that must be refused when parsed, with the file name and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/web/engine/template.h"

namespace orlix::tmpl {
namespace {

// Parses templates without running them and checks the error text, which starts with the file name
// and a line counted from 1. ParseError registers one function, known, and turns success into
// "<parsed>", so a template that is wrongly accepted shows up as a mismatch. Most tests pass
// tables to RunCases, which compares the whole message or just its start; the nesting test
// generates its sources and calls ParseError directly.
std::string ParseError(std::string_view source) {
    FuncMap funcs{{"known", [](std::span<const Value>) { return Value(); }}};
    auto page = Template::Parse("index.html", source, funcs);
    return page ? "<parsed>" : page.error().message;
}

struct Case {
    const char* label;
    const char* source;
    const char* message;  // the whole message, or its start when it ends in "..."
};

void RunCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": " + c.source);
        std::string expected = c.message;
        std::string got = ParseError(c.source);
        // The size check keeps a bare "..." from shrinking to an empty prefix, which would match
        // whatever message came back.
        if (expected.size() > 3 && expected.ends_with("...")) {
            expected.resize(expected.size() - 3);
            // substr stops at the end of a shorter message, so that case fails the comparison and
            // does not throw. The full message is printed because the comparison shows only the
            // cut part.
            EXPECT_EQ(got.substr(0, expected.size()), expected) << got;
        } else {
            EXPECT_EQ(got, expected);
        }
    }
}

// Escaping depends on the surrounding markup, so all paths through a block must end in the same
// context. An if without else has the skipped path as its second branch: in title="{{if
// .X}}">{{end}} only one path closes the quote. A range body may repeat, so it must also end where
// it began. The line reported is that of the block's opening action.
TEST(ParseErrorTest, ContextsThatDoNotAgree) {
    // In the slash row the branch decides the meaning: after a the slash divides, while after + it
    // would start a regular expression.
    RunCases({
        {"if branches", "<p>\n<a {{if .X}}href=\"{{.U}}\"{{else}}title=\"x{{end}}\">",
         "index.html:2: {{if}} branches end in different contexts (in tag vs in attribute value inside a "
         "double-quoted attribute)"},
        {"if without else leaves a quote open", "\n\n<p title=\"{{if .X}}\">{{end}}\">",
         "index.html:3: {{if}} branches end in different contexts..."},
        {"else if branch", "{{if .A}}<b>{{else if .B}}<i {{else}}<u>{{end}}",
         "index.html:1: {{if}} branches end in different contexts..."},
        {"with branches", "{{with .A}}<script>{{end}}", "index.html:1: {{with}} branches end in different contexts..."},
        {"range body", "x\n{{range .L}}<a href=\"{{.}}{{end}}",
         "index.html:2: {{range}} body ends in a different context than it starts in..."},
        {"range else", "{{range .L}}x{{else}}<a href=\"{{end}}\">",
         "index.html:1: {{range}} branches end in different contexts..."},
        {"url attribute name chosen by a branch", "<a {{if .X}}href{{else}}title{{end}}=\"{{.U}}\">",
         "index.html:1: {{if}} branches end in different contexts..."},
        {"ambiguous slash before an action", "<script>\nx = a {{if .X}}+{{end}} / {{.N}}</script>",
         "index.html:2: cannot escape action: '/' could start a division or a regular expression"},
        {"nested template literal", "<script>t = `${ `{{.X}}` }`</script>",
         "index.html:1: cannot escape action: nested template literals in script are not supported"},
    });
}

TEST(ParseErrorTest, UnclosedAndStrayBlocks) {
    RunCases({
        {"unclosed if", "a\n\n{{if .X}}\nb", "index.html:3: unclosed {{if}}: no matching {{end}}"},
        {"unclosed else if", "{{if .X}}{{else if .Y}}", "index.html:1: unclosed {{if}}: no matching {{end}}"},
        {"unclosed range", "\n{{range .L}}{{.}}", "index.html:2: unclosed {{range}}: no matching {{end}}"},
        {"unclosed range else", "{{range .L}}{{else}}", "index.html:1: unclosed {{range}}: no matching {{end}}"},
        {"unclosed with", "{{with .X}}", "index.html:1: unclosed {{with}}: no matching {{end}}"},
        {"unclosed inner block", "{{if .X}}{{range .L}}{{end}}", "index.html:1: unclosed {{if}}: no matching {{end}}"},
        {"stray end", "a\n{{end}}", "index.html:2: unexpected {{end}}"},
        {"stray else", "{{else}}", "index.html:1: unexpected {{else}}"},
        {"else after else", "{{if .X}}{{else}}{{else}}{{end}}", "index.html:1: {{else}} after the final {{else}}"},
        {"else with in if", "{{if .X}}{{else with .Y}}{{end}}",
         "index.html:1: unexpected with after {{else}} in {{if}}"},
        {"end with tokens", "{{if .X}}{{end .X}}", "index.html:1: unexpected tokens after {{end}}"},
        {"missing condition", "{{if}}{{end}}", "index.html:1: missing condition in {{if}}"},
        {"missing range value", "{{range $e :=}}{{end}}", "index.html:1: missing value in {{range}}"},
        {"unsupported action", "{{range .L}}{{break}}{{end}}", "index.html:1: {{break}} is not supported"},
    });
}

// Functions and variables are resolved while parsing, so an unknown name fails even inside {{if
// false}}. A variable ends with the block that declared it, which is why $y is undefined after
// {{end}}.
TEST(ParseErrorTest, FunctionsAndVariables) {
    // A piped value counts as an argument: {{1 | lt 1 2}} passes three where lt takes two. A bare
    // builtin used as an argument is a call with no arguments, so {{known len}} fails on len and
    // not on known.
    RunCases({
        {"unknown function", "\n{{nope .X}}", "index.html:2: function \"nope\" not defined"},
        {"unknown function in pipeline", "{{.X | nope}}", "index.html:1: function \"nope\" not defined"},
        {"unknown function in parens", "{{known (nope)}}", "index.html:1: function \"nope\" not defined"},
        {"unknown function in untaken branch", "{{if false}}{{nope}}{{end}}", "index.html:1: function \"nope\" not defined"},
        {"undefined variable", "{{$x}}", "index.html:1: undefined variable \"$x\""},
        {"variable out of scope", "{{if .X}}{{$y := 1}}{{end}}{{$y}}", "index.html:1: undefined variable \"$y\""},
        {"loop variable out of scope", "{{range $e := .L}}{{end}}{{$e}}", "index.html:1: undefined variable \"$e\""},
        {"assign undeclared", "{{$z = 1}}", "index.html:1: undefined variable \"$z\""},
        {"not arity", "{{not 1 2}}", "index.html:1: wrong number of args for not: want 1 got 2"},
        {"eq arity", "{{eq 1}}", "index.html:1: wrong number of args for eq: want at least 2 got 1"},
        {"lt arity after pipe", "{{1 | lt 1 2}}", "index.html:1: wrong number of args for lt: want 2 got 3"},
        {"bare builtin argument", "{{known len}}", "index.html:1: wrong number of args for len: want 1 got 0"},
        {"argument to a field", "{{.X 1}}", "index.html:1: can't give argument to non-function .X"},
        {"pipe into a field", "{{.X | .Y}}", "index.html:1: non executable command in pipeline stage"},
        {"empty action", "{{}}", "index.html:1: missing value for command"},
        {"empty pipeline stage", "{{.X | }}", "index.html:1: missing value for command"},
    });
}

TEST(ParseErrorTest, Lexing) {
    RunCases({
        {"unclosed action", "a\n{{.X", "index.html:2: unclosed action"},
        {"unterminated string", "{{\"abc}}", "index.html:1: unterminated quoted string"},
        {"unterminated raw string", "{{`abc}}", "index.html:1: unterminated raw quoted string"},
        {"bad escape", R"({{"\q"}})", "index.html:1: invalid escape in quoted string"},
        {"bad number", "{{1x}}", "index.html:1: bad number syntax: 1x"},
        {"unexpected character", "{{.A ; .B}}", "index.html:1: unexpected character ';' in action"},
        {"unclosed paren", "{{known (known .A}}", "index.html:1: unclosed left paren"},
        {"stray paren", "{{known .A)}}", "index.html:1: unexpected \")\" in command"},
        {"unclosed comment", "{{/* x }}", "index.html:1: unclosed comment"},
        {"comment not closing the action", "{{/* x */ .A}}", "index.html:1: comment ends before closing delimiter"},
        {"lines counted through comments and raw text", "{{/* a\nb */}}\n{{`x\ny`}}\n{{nope}}",
         "index.html:5: function \"nope\" not defined"},
        {"lines counted inside actions", "{{known\n  .A\n  (nope)}}", "index.html:3: function \"nope\" not defined"},
    });
}

// Input nested too deeply must come back as an ordinary error message. Blocks are accepted 100
// deep and refused at 150, so a changed limit has to stay between those depths for this test to
// pass.
TEST(ParseErrorTest, NestingIsBounded) {
    std::string parens;
    for (int i = 0; i < 200; ++i) parens += "(known ";
    // The closing parentheses match the 200 opened ones, so the depth is the only thing left to
    // complain about.
    parens = "{{known " + parens + std::string(200, ')') + "}}";
    EXPECT_EQ(ParseError(parens), "index.html:1: parentheses nested too deeply");

    std::string blocks;
    for (int i = 0; i < 150; ++i) blocks += "{{if .X}}";
    for (int i = 0; i < 150; ++i) blocks += "{{end}}";
    EXPECT_EQ(ParseError(blocks), "index.html:1: control structures nested too deeply");

    std::string fine;
    // Each pass opens two blocks, so 50 passes nest 100 deep, and the loop below closes both.
    for (int i = 0; i < 50; ++i) fine += "{{range .L}}{{if .X}}";
    for (int i = 0; i < 50; ++i) fine += "{{end}}{{end}}";
    EXPECT_EQ(ParseError(fine), "<parsed>");
}

}  // namespace
}  // namespace orlix::tmpl
