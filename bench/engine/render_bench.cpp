// Rendering a ledger-sized page: 100 rows of 14 cells, each cell passed
// through a formatter function, with data attributes and a script value.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "internal/web/engine/template.h"

namespace {

using namespace orlix::tmpl;

// Stands in for the money/date formatters: a little string work per call.
Value FormatCell(std::span<const Value> args) {
    // The page passes the language first and the cell value second; a call with fewer arguments
    // gives empty text instead of reading past the span.
    if (args.size() < 2) return Value("");
    const Value& v = args[1];
    if (v.IsNumber()) {
        char buf[32];
        // Two decimals are forced, so 99.9 becomes R$ 99.90.
        std::snprintf(buf, sizeof buf, "R$ %.2f", v.AsFloat());
        return Value(std::string(buf));
    }
    // Text takes the language as a prefix: the title becomes pt:Ledger.
    return Value(args[0].AsString() + ":" + v.ToDisplay());
}

// Inside the range the cells reach the language through $, the root value, because the row records
// have no Lang field. The else branch serves an empty list, and its colspan has to follow the
// number of cells in a row.
constexpr const char* kPage = R"page(<!DOCTYPE html>
<html lang="{{.Lang}}"><head><title>{{fmt .Lang "Ledger"}}</title></head><body>
<table class="grid"><tbody>
{{- range $idx, $b := .Items}}
<tr class="row-mov{{if eq $b.Excluido "1"}} row-excluido{{end}}" data-codigofluxo="{{$b.CodigoFluxo}}" data-historico="{{$b.Historico}}" data-valorentrada="{{$b.ValorEntrada}}"{{if $b.CorFundoPlano}} style="background-color: {{$b.CorFundoPlano}}"{{end}} onclick="selectRow({{$idx}}, {{$b.CodigoFluxo}})">
  <td>{{fmt $.Lang $b.CaixaNome}}</td><td>{{fmt $.Lang $b.DataMovimento}}</td><td>{{fmt $.Lang $b.NumeroDocumento}}</td>
  <td>{{fmt $.Lang $b.Historico}}</td><td>{{fmt $.Lang $b.Cont}}</td><td>{{fmt $.Lang $b.ValorEntrada}}</td>
  <td>{{fmt $.Lang $b.ValorSaida}}</td><td>{{fmt $.Lang $b.DataOcorrencia}}</td><td>{{fmt $.Lang $b.Confirmacao}}</td>
  <td>{{fmt $.Lang $b.SaldoLinha}}</td><td>{{fmt $.Lang $b.CodigoFluxo}}</td><td>{{fmt $.Lang $b.Usuario}}</td>
  <td>{{fmt $.Lang $b.DataCadastro}}</td><td>{{fmt $.Lang $b.DataAtualizacao}}</td>
</tr>
{{- else}}<tr><td colspan="14">none</td></tr>{{end}}
</tbody></table>
<script>var pagina = {{.Pagina}}; var lang = "{{.Lang}}";</script>
</body></html>)page";

// Field names have to match their spelling in kPage. The index varies the rows so that both
// outcomes of each if occur: of 100 rows, 10 are marked excluded and 34 have a background colour.
// Odd rows carry 1234.56 as income, even ones 99.9 as expense.
Value Row(int i) {
    auto text = [](const char* s) { return Value(s); };
    return Value::MakeRecord({
        {"CodigoFluxo", "codigofluxo", Value(1000 + i)},
        {"CaixaNome", "caixanome", text("Caixa Principal")},
        {"DataMovimento", "datamovimento", text("2024-03-15 10:30:00")},
        {"NumeroDocumento", "numerodocumento", Value("NF-" + std::to_string(i))},
        {"Historico", "historico", text("Pagamento de fornecedor <Açúcar & Cia>")},
        {"Cont", "cont", text("FORN")},
        {"ValorEntrada", "valorentrada", Value(i % 2 ? 1234.56 : 0.0)},
        {"ValorSaida", "valorsaida", Value(i % 2 ? 0.0 : 99.9)},
        {"DataOcorrencia", "dataocorrencia", text("2024-03-20 00:00:00")},
        {"Confirmacao", "confirmacao", Value(i % 2)},
        {"SaldoLinha", "saldolinha", Value(10000.0 - i * 12.5)},
        {"Usuario", "usuario", text("admin")},
        {"DataCadastro", "datacadastro", text("2024-03-15 10:31:02")},
        {"DataAtualizacao", "dataatualizacao", text("2024-03-16 08:00:00")},
        {"Excluido", "excluido", text(i % 10 == 0 ? "1" : "0")},
        {"CorFundoPlano", "", text(i % 3 == 0 ? "#fde68a" : "")},
    });
}

void BM_RenderLedgerPage(benchmark::State& state) {
    FuncMap funcs{{"fmt", FormatCell}};
    // Parsing happens once, ahead of the loop, so the timing leaves it out; a page that fails to
    // parse ends the benchmark before any iteration.
    auto page = Template::Parse("index.html", kPage, funcs);
    if (!page) {
        state.SkipWithError(page.error().message.c_str());
        return;
    }
    List rows;
    for (int i = 0; i < 100; ++i) rows.push_back(Row(i));
    Value data = Value::MakeMap({{"Lang", "pt"}, {"Pagina", 1}, {"Items", Value::MakeList(std::move(rows))}});
    std::string out;
    for (auto _ : state) {
        // Emptying the string keeps its buffer in practice, so later iterations don't pay for
        // growing it again.
        out.clear();
        auto st = page->Execute(data, out);
        if (!st) state.SkipWithError(st.error().message.c_str());
        // Keeps the compiler from treating the rendered text as unused work.
        benchmark::DoNotOptimize(out.data());
    }
    // Every iteration renders the same data, so the size left by the last one stands for them all.
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RenderLedgerPage)->Unit(benchmark::kMicrosecond);

}  // namespace
