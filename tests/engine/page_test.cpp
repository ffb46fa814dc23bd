// A page fragment in the shape the ledger page takes: rows with data
// attributes, a row colour, a click handler, a status branch, an empty-list
// message and a script fed with JSON; hostile texts stay inert everywhere.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_util.h"

namespace orlix::tmpl {
namespace {

// Renders one table fragment and compares the entire page text, so escaping in attributes,
// handlers, cells and JSON is checked together with the whitespace left by the trim markers. Fluxo
// builds the rows, PageFuncs supplies the two functions the source calls, and each test passes a
// map with Lang and Items to Render.
constexpr const char* kRows = R"page(<table>
{{- range $idx, $b := .Items}}
<tr class="row-mov" data-codigofluxo="{{$b.CodigoFluxo}}" data-historico="{{$b.Historico}}"
    {{- if and $b.CorFundoPlano (ne $b.CorFundoPlano "#ffffff")}} style="background-color: {{$b.CorFundoPlano}}"{{end}}
    ondblclick="abrir({{$idx}}, '{{$b.Historico}}')">
  <td>{{$b.Historico}}</td><td>{{if eq $b.Confirmacao 1}}{{T $.Lang "cleared"}}{{else}}{{T $.Lang "open"}}{{end}}</td>
</tr>
{{- else}}
<tr><td colspan="14">{{T .Lang "no_records_found"}}</td></tr>
{{- end}}
</table>
<script>var itens = {{toJson .Items}}; var lang = "{{.Lang}}";</script>)page";

// T returns its second argument, the message key, in brackets, so the output shows which key a
// branch asked for. toJson has to mark its text as SafeJs, or the array would arrive as a quoted
// string.
FuncMap PageFuncs() {
    return {
        {"T", [](std::span<const Value> a) { return Value(a.size() > 1 ? "[" + a[1].AsString() + "]" : ""); }},
        {"toJson", [](std::span<const Value> a) { return Value::SafeJs(a.empty() ? "[]" : a[0].ToJson()); }},
    };
}

// The plan colour has no JSON name, so templates can read it but the script's array leaves it out.
Value Fluxo(int64_t codigo, const char* historico, const char* cor, int64_t confirmacao) {
    return Value::MakeRecord({
        {"CodigoFluxo", "codigofluxo", Value(codigo)},
        {"Historico", "historico", Value(historico)},
        {"CorFundoPlano", "", Value(cor)},
        {"Confirmacao", "confirmacao", Value(confirmacao)},
    });
}

TEST(PageTest, LedgerRowsStayInert) {
    Value data = Value::MakeMap({
        {"Lang", "pt"},
        {"Items", Value::MakeList({Fluxo(1, "Açúcar & café", "#fde68a", 1),
                                   Fluxo(2, "x'); alert(1); ('</script>", "red;x:url(y)", 0)})},
    });
    // The raw strings need the page delimiter because the handler ends in a parenthesis and a
    // quote, which would close a plain one.
    EXPECT_EQ(testing::Render(kRows, data, PageFuncs()), R"page(<table>
<tr class="row-mov" data-codigofluxo="1" data-historico="Açúcar &amp; café" style="background-color: #fde68a"
    ondblclick="abrir( 0 , 'Açúcar \u0026 café')">
  <td>Açúcar &amp; café</td><td>[cleared]</td>
</tr>
<tr class="row-mov" data-codigofluxo="2" data-historico="x&#39;); alert(1); (&#39;&lt;/script&gt;" style="background-color: ZgotmplZ"
    ondblclick="abrir( 1 , 'x\u0027); alert(1); (\u0027\u003c\/script\u003e')">
  <td>x&#39;); alert(1); (&#39;&lt;/script&gt;</td><td>[open]</td>
</tr>
</table>
<script>var itens = [{"codigofluxo":1,"historico":"Açúcar \u0026 café","confirmacao":1},{"codigofluxo":2,"historico":"x'); alert(1); ('\u003c/script\u003e","confirmacao":0}]; var lang = "pt";</script>)page");
}

// The else branch of range keeps the outer dot, so .Lang still resolves there.
TEST(PageTest, EmptyListShowsTheMessage) {
    Value data = Value::MakeMap({{"Lang", "pt"}, {"Items", Value::MakeList({})}});
    EXPECT_EQ(testing::Render(kRows, data, PageFuncs()), R"page(<table>
<tr><td colspan="14">[no_records_found]</td></tr>
</table>
<script>var itens = []; var lang = "pt";</script>)page");
}

}  // namespace
}  // namespace orlix::tmpl
