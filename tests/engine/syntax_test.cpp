// The template language: fields, variables, control structures, builtins,
// literals, calls, pipelines, trimming and run-time failures.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine_test_util.h"
#include "internal/web/engine/template.h"

namespace orlix::tmpl {
namespace {

using testing::Render;

// Renders short templates against one fixed page map and compares the text. PageData supplies
// records, lists, a map and values that count as false; TestFuncs supplies functions that change
// case, echo their arguments, pick an element or throw. RunCases sends each row through Render, so
// run-time failures fit the same tables as ERROR text. Tests that need partial output, a
// default-constructed template or one page shared by threads use Template directly.
Value Item(int id, const char* nome) {
    return Value::MakeRecord({{"Id", "id", Value(id)}, {"Nome", "nome", Value(nome)}});
}

// Tags is listed as b, c, a, so the a1b2c3 expected from range can only come from sorting by key.
// Nope, Nada and Boom must stay absent, because rows use them as missing fields.
Value PageData() {
    return Value::MakeMap({
        {"User", Value::MakeRecord({{"Login", "login", Value("ana")}, {"Lang", "lang", Value("pt")}})},
        {"Items", Value::MakeList({Item(1, "um"), Item(2, "dois"), Item(3, "tres")})},
        {"Tags", Value::MakeMap({{"b", Value(2)}, {"c", Value(3)}, {"a", Value(1)}})},
        {"Empty", Value::MakeList({})},
        {"Count", Value(3)},
        {"Zero", Value(0)},
        {"Ratio", Value(0.0)},
        {"Price", Value(12.5)},
        {"Text", Value("hello")},
        {"Blank", Value("")},
        {"On", Value(true)},
        {"Off", Value(false)},
    });
}

// The functions capture nothing, so the concurrent test can call upper from several threads
// without shared state.
FuncMap TestFuncs() {
    FuncMap funcs;
    funcs["upper"] = [](std::span<const Value> args) {
        std::string s = args.empty() ? "" : args[0].ToDisplay();
        // The inner cast is required: toupper is undefined for negative values, which the bytes of
        // accented letters can be where char is signed.
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return Value(s);
    };
    // Shows the arguments it got, in order.
    funcs["args"] = [](std::span<const Value> args) {
        std::string s = "(";
        // The comma goes before each argument but the first, and a missing value adds no text, so
        // 1, "a", 3 and .Nope give (1,a,3,).
        for (size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + args[i].ToDisplay();
        return Value(s + ")");
    };
    funcs["first"] = [](std::span<const Value> args) {
        return args.empty() || args[0].AsList().empty() ? Value() : args[0].AsList()[0];
    };
    // The return type must be spelled out, because a body that only throws would be deduced as
    // void.
    funcs["boom"] = [](std::span<const Value>) -> Value { throw std::runtime_error("kaput"); };
    return funcs;
}

struct Case {
    const char* label;
    const char* source;
    const char* expected;
};

// The data and functions are built once per table; Render takes both by const reference, so rows
// can share them.
void RunCases(const std::vector<Case>& cases) {
    Value data = PageData();
    FuncMap funcs = TestFuncs();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": " + c.source);
        EXPECT_EQ(Render(c.source, data, funcs), c.expected);
    }
}

// A missing field is not an error: .Nope, .Nope.Deeper and a field of a text all print nothing.
// Inside range the dot moves to the element while $ stays the page map, and = changes a variable
// that := declared earlier.
TEST(SyntaxTest, FieldsAndVariables) {
    RunCases({
        {"field", "{{.Text}}", "hello"},
        {"nested field", "{{.User.Login}}", "ana"},
        {"missing key", "[{{.Nope}}]", "[]"},
        {"field of missing", "[{{.Nope.Deeper}}]", "[]"},
        {"field of text", "[{{.Text.Length}}]", "[]"},
        {"spaces inside action", "{{ .User.Lang }}", "pt"},
        {"root inside range", "{{range .Items}}{{$.User.Lang}}{{.Id}} {{end}}", "pt1 pt2 pt3 "},
        {"root variable alone", "{{$.Count}}", "3"},
        {"declare and assign", "{{$x := .Count}}{{$x}}{{$x = \"z\"}}{{$x}}", "3z"},
        {"declared in loop", "{{range .Items}}{{$n := .Nome}}{{$n}};{{end}}", "um;dois;tres;"},
        {"field of call result", "{{(first .Items).Nome}}", "um"},
        {"field chain on variable", "{{$u := .User}}{{$u.Login}}", "ana"},
    });
}

// The with block moves the dot only for its body. Its else branch still sees the outer dot, which
// is why .Count prints 3 there.
TEST(SyntaxTest, Conditionals) {
    RunCases({
        {"if true", "{{if .On}}yes{{end}}", "yes"},
        {"else if chain", "{{if eq .Count 1}}one{{else if eq .Count 3}}three{{else}}other{{end}}", "three"},
        {"final else", "{{if .Off}}a{{else if .Zero}}b{{else}}c{{end}}", "c"},
        {"zero is false", "{{if .Zero}}yes{{else}}no{{end}}", "no"},
        {"0.0 is false", "{{if .Ratio}}yes{{else}}no{{end}}", "no"},
        {"empty text is false", "{{if .Blank}}yes{{else}}no{{end}}", "no"},
        {"empty list is false", "{{if .Empty}}yes{{else}}no{{end}}", "no"},
        {"missing is false", "{{if .Nope}}yes{{else}}no{{end}}", "no"},
        {"non-empty map is true", "{{if .Tags}}yes{{end}}", "yes"},
        {"with binds dot", "{{with .User}}{{.Login}}{{end}}", "ana"},
        {"with else", "{{with .Nope}}x{{else}}none{{.Count}}{{end}}", "none3"},
    });
}

// With two variables the first takes the index or key; a single variable takes the element. In the
// nested row $j is below $i for the pairs 1,0 then 2,0 then 2,1, which gives 21, 31 and 32.
TEST(SyntaxTest, Ranges) {
    RunCases({
        {"dot is element", "{{range .Items}}{{.Nome}},{{end}}", "um,dois,tres,"},
        {"index and element", "{{range $i, $e := .Items}}{{$i}}={{$e.Nome}};{{end}}", "0=um;1=dois;2=tres;"},
        {"element only", "{{range $e := .Items}}{{$e.Id}}{{end}}", "123"},
        {"map in key order", "{{range $k, $v := .Tags}}{{$k}}{{$v}}{{end}}", "a1b2c3"},
        {"map dot is value", "{{range .Tags}}{{.}}{{end}}", "123"},
        {"else on empty", "{{range .Empty}}x{{else}}empty{{end}}", "empty"},
        {"else on missing", "{{range .Nope}}x{{else}}missing{{end}}", "missing"},
        {"nested with outer variable",
         "{{range $i, $a := .Items}}{{range $j, $b := $.Items}}{{if lt $j $i}}{{$a.Id}}{{$b.Id}} {{end}}{{end}}{{end}}",
         "21 31 32 "},
        {"dot restored after range", "{{range .Items}}{{end}}{{.Count}}", "3"},
    });
}

// The and and or builtins yield the deciding operand, not a boolean: and 1 "x" gives x, and and 0
// "x" gives 0. Operands after it are not evaluated, or boom would turn the row into an error. With
// several arguments eq is true if the first equals one of the others. len counts bytes in a text,
// so "ção" is 5.
TEST(SyntaxTest, ComparisonAndLogic) {
    RunCases({
        {"eq ints", "{{eq .Count 3}}", "true"},
        {"eq int with float", "{{eq .Count 3.0}}", "true"},
        {"eq any of many", "{{eq .Count 1 2 3}} {{eq .Count 4 5}}", "true false"},
        {"eq texts", "{{eq .Text \"hello\"}}", "true"},
        {"eq bools", "{{eq .On true}}", "true"},
        {"ne", "{{ne .Text \"x\"}} {{ne .Count 3}}", "true false"},
        {"lt le gt ge numbers", "{{lt .Count .Price}} {{le 3 3}} {{gt .Price 12}} {{ge 2 3}}", "true true true false"},
        {"order of texts", "{{lt \"abc\" \"abd\"}} {{gt \"b\" \"a\"}}", "true true"},
        {"missing compares unequal", "{{eq .Nope \"x\"}} {{ne .Nope 0}} {{eq .Nope .Nada}}", "false true true"},
        {"missing is not ordered", "{{lt .Nope 1}} {{gt .Nope 1}}", "false false"},
        {"and yields deciding value", "{{and 1 \"x\"}} {{and 0 \"x\"}} {{and .Text .Blank .Count}}", "x 0 "},
        {"or yields deciding value", "{{or \"\" \"y\"}} {{or .Nope 0}} {{or .Count .Boom}}", "y 0 3"},
        {"and stops early", "{{and .Off (boom)}}", "false"},
        {"or stops early", "{{or .On (boom)}}", "true"},
        {"not", "{{not .Zero}} {{not .Items}}", "true false"},
        {"len", "{{len .Items}} {{len .Text}} {{len \"ção\"}} {{len .Tags}} {{len .Nope}}", "3 5 5 3 0"},
    });
}

// A piped value becomes the last argument, so .Text | args "x" 1 gives (x,1,hello). print puts a
// blank only between neighbours that are both not text: "a" 1 2 "b" true becomes a1 2btrue. In the
// first row the raw C++ literal leaves the escapes for the template parser to read.
TEST(SyntaxTest, LiteralsCallsAndPipelines) {
    RunCases({
        {"text escapes", R"({{"a\tb\u00e9\x41\"\\"}})", "a\tbéA&#34;\\"},
        {"raw text", "{{`a\\n{{`}}", "a\\n{{"},
        {"integers", "{{-7}} {{0x1F}} {{+4}}", "-7 31 4"},
        {"decimals", "{{0.0}} {{2.50}} {{1e3}} {{.5}}", "0 2.5 1000 0.5"},
        {"booleans", "{{true}} {{false}}", "true false"},
        {"call with arguments", "{{args 1 \"a\" .Count .Nope}}", "(1,a,3,)"},
        {"bare function as argument", "{{args upper}}", "()"},
        {"parenthesised calls", "{{args (upper \"a\") (len .Items) (eq 1 1)}}", "(A,3,true)"},
        {"pipe is last argument", "{{.Text | args \"x\" 1}}", "(x,1,hello)"},
        {"pipeline chain", "{{.Text | upper | args \"!\"}}", "(!,HELLO)"},
        {"pipe into builtin", "{{.Count | eq 3}} {{.Zero | not}}", "true true"},
        {"pipe inside parens", "{{args (.Text | upper) 2}}", "(HELLO,2)"},
        {"print", "{{print \"a\" 1 2 \"b\" .On}}", "a1 2btrue"},
    });
}

// The caller's functions take precedence over builtins; the builtin len would print 0 for the
// missing .X.
TEST(SyntaxTest, CallerFunctionsMayReplaceBuiltins) {
    FuncMap funcs{{"len", [](std::span<const Value>) { return Value("mine"); }}};
    EXPECT_EQ(Render("{{len .X}}", Value(), funcs), "mine");
}

// A trim marker removes all whitespace on its side, newlines included. The dash needs a blank next
// to it, since {{-3}} is a number.
TEST(SyntaxTest, TrimMarkersAndComments) {
    RunCases({
        {"trim both sides", "a  \n {{- .Text -}} \n\t b", "ahellob"},
        {"trim left only", "a  {{- .Text }}  b", "ahello  b"},
        {"dash without space is a number", "a {{-3}} b", "a -3 b"},
        {"comment", "a{{/* note\n on two lines */}}b", "ab"},
        {"trimmed comment", "a \n {{- /* note */ -}} \n b", "ab"},
        {"trim around control", "<ul>\n  {{- range .Items}}\n  <li>{{.Id}}</li>\n  {{- end}}\n</ul>",
         "<ul>\n  <li>1</li>\n  <li>2</li>\n  <li>3</li>\n</ul>"},
    });
}

TEST(SyntaxTest, RunTimeErrorsKeepWhatWasRendered) {
    auto page = Template::Parse("pagina.html", "ab\n{{.Count}}\n{{lt .Text 1}}cd", {});
    ASSERT_TRUE(page) << page.error().message;
    std::string out = "prefix:";
    auto st = page->Execute(PageData(), out);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message, "pagina.html:3: error calling lt: incompatible types for comparison");
    EXPECT_EQ(out, "prefix:ab\n3\n");
}

// Render drops the partial output on failure, so the x before {{boom}} is not expected. An
// exception from a function becomes an error carrying its what() text.
TEST(SyntaxTest, RunTimeErrorMessages) {
    RunCases({
        {"function throws", "x{{boom}}", "ERROR: t.html:1: error calling boom: kaput"},
        {"range over number", "\n\n{{range .Count}}{{end}}", "ERROR: t.html:3: range can't iterate over a value of type int"},
        {"len of number", "{{len .Count}}", "ERROR: t.html:1: error calling len: len of type int"},
        {"ordering bools", "{{lt .On .Off}}", "ERROR: t.html:1: error calling lt: invalid type for comparison"},
        {"eq text with number", "{{eq .Text 1}}", "ERROR: t.html:1: error calling eq: incompatible types for comparison"},
        {"eq on lists", "{{eq .Items .Items}}", "ERROR: t.html:1: error calling eq: non-comparable type"},
    });
}

TEST(SyntaxTest, EmptyTemplateRendersNothing) {
    Template empty;
    std::string out;
    EXPECT_TRUE(empty.Execute(PageData(), out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(empty.Name(), "");
}

// Eight threads render one parsed page 200 times each, so Execute must not change the page or the
// data it reads.
TEST(SyntaxTest, ConcurrentRendersAgree) {
    auto page = Template::Parse("conc.html",
                                "{{range $i, $e := .Items}}<p title=\"{{$e.Nome}}\" onclick=\"f({{$i}})\">"
                                "{{$e.Nome | upper}}</p>{{end}}{{$x := .Count}}{{$x}}",
                                TestFuncs());
    ASSERT_TRUE(page) << page.error().message;
    Value data = PageData();
    std::string expected;
    // This render runs before the threads start and gives them the text to compare with.
    ASSERT_TRUE(page->Execute(data, expected));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                std::string out;
                // Each thread writes to its own string, and only the atomic counter is modified by
                // more than one.
                if (!page->Execute(data, out) || out != expected) ++mismatches;
            }
        });
    // The threads hold references to page, data and expected, so they must finish before these go
    // out of scope; destroying a thread that was not joined would also terminate the program.
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace orlix::tmpl
