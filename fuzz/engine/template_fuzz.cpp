// Any input is parsed as a page template (with a small shared layout) and,
// when it parses, rendered over a small page of data with a few caller
// functions. Parsing may fail;
// nothing may crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "internal/web/engine/template.h"

namespace {

using namespace orlix::tmpl;

const FuncMap& Funcs() {
    static const FuncMap funcs{
        {"toJson", [](std::span<const Value> a) { return Value::SafeJs(a.empty() ? "[]" : a[0].ToJson()); }},
        {"html", [](std::span<const Value> a) { return Value::SafeHtml(a.empty() ? "" : a[0].ToDisplay()); }},
        {"args", [](std::span<const Value> a) { return Value::MakeList({a.begin(), a.end()}); }},
        {"fmt", [](std::span<const Value> a) { return Value(a.size() > 1 ? a[1].ToDisplay() : ""); }},
    };
    return funcs;
}

const Value& Data() {
    static const Value data = [] {
        Value row = Value::MakeRecord({{"Id", "id", Value(7)},
                                       {"Nome", "nome", Value("</script><b onclick=\"x\">'&")},
                                       {"Valor", "", Value(-12.5)}});
        return Value::MakeMap({
            {"S", Value("\"><img src=x onerror=alert(1)>\u2028")},
            {"U", Value("javascript:alert(1)")},
            {"N", Value(42)},
            {"F", Value(1e21)},
            {"B", Value(true)},
            {"H", Value::SafeHtml("<i>ok</i>")},
            {"J", Value::SafeJs("{\"a\":1}")},
            {"L", Value::MakeList({row, Value("a"), Value(0)})},
            {"M", Value::MakeMap({{"k", row}, {"z", Value()}})},
            {"R", row},
            {"Bad", Value(std::string("\xff\xfe\0", 3))},
        });
    }();
    return data;
}

// A shared file of definitions the input may call and whose blocks it may
// fill, so calls from every context and replaced blocks are reached.
constexpr std::string_view kLayout =
    "{{define \"layout\"}}<title>{{block \"title\" .}}x{{end}}</title>"
    "<a href=\"{{block \"url\" .U}}{{.}}{{end}}\" onclick=\"f({{block \"js\" .N}}{{.}}{{end}})\">"
    "{{block \"body\" .}}{{.S}}{{end}}</a>{{end}}";

size_t Count(std::string_view text, std::string_view word) {
    size_t n = 0;
    for (size_t i = text.find(word); i != std::string_view::npos; i = text.find(word, i + 1)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(bytes), size);
    // Nested loops multiply the output; a handful over three-element lists
    // keeps every run quick without hiding any construct.
    if (size > 8192 || Count(text, "range") > 6) return 0;
    const Template::Source shared[] = {{"layout.html", kLayout}};
    auto page = Template::Parse("fuzz.html", text, Funcs(), shared);
    if (!page) return 0;
    std::string out;
    (void)page->Execute(Data(), out);
    return 0;
}
