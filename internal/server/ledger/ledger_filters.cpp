/*
 * Reads the ledger's filter and the infinite scroll's position from the URL query. Texts, period
 * bounds and sort columns are copied as sent, while flags, situacao, pagina and the date shortcuts
 * are normalised. The CSV export reads its filter through the same function, so a change here
 * alters the download as well as the page.
 */
#include "internal/server/ledger/ledger_filters.h"

#include <charconv>

#include "internal/server/ledger/ledger_form.h"

namespace orlix::server {
namespace {

bool Flag(const Request& req, const std::string& name) { return req.Query(name) == "1"; }

// "name[]" values, or the plain "name" values when there are none.
std::vector<std::string> ListParam(const Request& req, const std::string& name) {
    // The two spellings are never merged: caixa[]=1&caixa=2 gives only 1.
    auto values = req.QueryValues(name + "[]");
    return values.empty() ? req.QueryValues(name) : values;
}

// The first shortcut found set clears those ranked below it, so week and month together leave only
// the week. CadastradoHoje ranks last and has nothing to clear.
void KeepOneShortcut(models::FiltrosFluxo& f) {
    if (f.AtalhoHoje) {
        f.AtalhoSemana = f.AtalhoMes = f.CadastradoHoje = false;
    } else if (f.AtalhoSemana) {
        f.AtalhoMes = f.CadastradoHoje = false;
    } else if (f.AtalhoMes) {
        f.CadastradoHoje = false;
    }
}

// Unlike IntOrZero, this keeps "unreadable" apart from 0, because a running balance of 0 cents is
// a real position. Empty text, trailing characters, overflow and a leading "+" all give nullopt.
std::optional<int64_t> StrictInt(std::string_view s) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<repository::ShownRow> ReadShownRow(const Request& req) {
    auto code = StrictInt(req.Query("depois_de"));
    auto balance = StrictInt(req.Query("saldo_depois_de"));
    if (!code || !balance) return std::nullopt;
    return repository::ShownRow{*code, *balance};
}

models::FiltrosFluxo ReadFiltrosFluxo(const Request& req) {
    models::FiltrosFluxo f;
    f.Documento = req.Query("documento");
    f.DocumentoNotLike = Flag(req, "documento_not_like");
    f.Historico = req.Query("historico");
    f.HistoricoNotLike = Flag(req, "historico_not_like");
    f.Situacao = req.Query("situacao");
    if (f.Situacao.empty()) f.Situacao = "todos";
    f.PeriodoMovIni = req.Query("periodo_mov_ini");
    f.PeriodoMovFim = req.Query("periodo_mov_fim");
    f.PeriodoCadIni = req.Query("periodo_cad_ini");
    f.PeriodoCadFim = req.Query("periodo_cad_fim");
    f.PeriodoOcoIni = req.Query("periodo_oco_ini");
    f.PeriodoOcoFim = req.Query("periodo_oco_fim");
    f.PeriodoAtuIni = req.Query("periodo_atu_ini");
    f.PeriodoAtuFim = req.Query("periodo_atu_fim");
    f.AtalhoHoje = Flag(req, "atalho_hoje");
    f.AtalhoSemana = Flag(req, "atalho_semana");
    f.AtalhoMes = Flag(req, "atalho_mes");
    f.CadastradoHoje = Flag(req, "cadastrado_hoje");
    f.Caixas = ListParam(req, "caixa");
    f.PlanosContas = ListParam(req, "plano_contas");
    f.MostrarExcluidos = Flag(req, "mostrar_excluidos");
    f.SomenteExcluidos = Flag(req, "somente_excluidos");
    f.SaldoAnterior = Flag(req, "saldo_anterior");
    f.DestacarLinhas = Flag(req, "destacar_linhas");
    f.SortCols = req.Query("sort_cols");
    f.Pagina = std::max<int64_t>(1, IntOrZero(req.Query("pagina")));
    // This must follow the reading of all four shortcut flags, or one read later would survive
    // beside a higher one.
    KeepOneShortcut(f);
    return f;
}

}  // namespace orlix::server
