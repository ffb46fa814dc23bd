// The spreadsheet report page: keeps programmes and items, previews their
// SQL and runs a programme for a period.
#include <charconv>
#include <ctime>

#include "internal/core/clock.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/contas_repository.h"
#include "internal/repository/programacao_repository.h"
#include "internal/server/sessions/login_language.h"
#include "internal/server/render/page_value.h"
#include "internal/server/programmes/relatorio_download.h"
#include "internal/server/programmes/relatorio_handlers.h"
#include "internal/reports/programmes/relatorio_run.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {

using models::Programacao;
using models::ProgramacaoItem;
using reports::ArquivosSugeridos;
using reports::ExecutarRelatorio;
using reports::RelatorioResultado;
using repository::ProgramacaoRepository;

// A whole decimal number; 0 for anything else ("12abc", "", "1.5").
int64_t WholeNumber(std::string_view text) {
    int64_t v = 0;
    // from_chars accepts no leading blank or "+", and a number too large sets ec, so " 5" and "+5"
    // give 0 as well. "-5" does give -5, which is why callers test for a positive number.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() ? v : 0;
}

// What the rest of the request needs from the address or form, read once. k is 0 when no usable
// number came; TratarAlteracoes may change it after saving a new programme.
struct Contexto {
    std::string lang;
    bool modal = false;
    int64_t k = 0;  // the selected programme
};

Contexto LerContexto(const Request& req) {
    Contexto c;
    c.lang = req.user.Lang.empty() ? "pt" : req.user.Lang;
    c.modal = req.FormValue("modal") == "1";
    // The address wins over the form. The form is read only when the address has no number at all:
    // an unreadable one there gives 0 without a second try.
    std::string numero = req.Query("programacao_numero");
    if (numero.empty()) numero = req.PostForm("programacao_numero");
    c.k = WholeNumber(numero);
    return c;
}

// Redirects go through this address so that the selected programme and the modal mode survive a
// change.
std::string PaginaDoPrograma(const Contexto& c) {
    return "/relatorios?programacao_numero=" + std::to_string(c.k) + (c.modal ? "&modal=1" : "");
}

// A change that failed is told on the page it returns to: the code travels in
// the address and is also the dictionary key of the text shown.
constexpr std::string_view kFalhaParam = "falha";
// A code passed to ComFalha must also stand in this list, otherwise TextoDaFalha shows nothing for
// it.
constexpr std::string_view kFalhas[] = {"program_save_failed", "program_item_save_failed", "program_delete_failed"};

std::string ComFalha(std::string pagina, const Status& st, std::string_view codigo) {
    // A true Status means success and leaves the address as it is. On failure "/relatorios" gains
    // "?falha=..." and "/relatorios?modal=1" gains "&falha=...".
    if (st) return pagina;
    return pagina + (pagina.find('?') == std::string::npos ? "?" : "&") + std::string(kFalhaParam) + "=" +
           std::string(codigo);
}

// The text of a failure code from the address; nothing for an unknown code.
std::string TextoDaFalha(const Request& req, const std::string& lang) {
    // The address can hold any text, so the code is compared with the known ones before it serves
    // as a dictionary key.
    const std::string codigo = req.Query(std::string(kFalhaParam));
    for (std::string_view conhecido : kFalhas)
        if (codigo == conhecido) return i18n::T(lang, codigo);
    return "";
}

std::string Juntar(const std::vector<std::string>& valores) {
    std::string out;
    // The comma depends on out being non-empty, so empty values at the start leave no trace: ""
    // and "3" give "3", while "3" and "7" give "3,7".
    for (const auto& v : valores) out += (out.empty() ? "" : ",") + v;
    return out;
}

// The repeated check-box field, else its plain form.
std::string Codigos(const Request& req, const std::string& campo) {
    auto valores = req.FormValues(campo + "[]");
    if (valores.empty()) valores = req.FormValues(campo);
    return Juntar(valores);
}

// The programme number comes from k, not from a field of the item form, so the item is stored
// under the programme selected in this request. A missing or unreadable item number becomes 0.
ProgramacaoItem ItemDoFormulario(const Request& req, int64_t k) {
    auto texto = [&](const char* campo) { return TrimSpace(req.PostForm(campo)); };
    ProgramacaoItem i;
    i.ProgramacaoNumero = k;
    i.Item = WholeNumber(texto("item"));
    i.DescricaoItem = texto("descricao_item");
    i.CampoTabela = texto("campo_tabela");
    i.CondDtMovIni = texto("cond_dt_mov_ini");
    i.CondDtMovFim = texto("cond_dt_mov_fim");
    i.CondDtOcorIni = texto("cond_dt_ocor_ini");
    i.CondDtOcorFim = texto("cond_dt_ocor_fim");
    // Several ticked boxes end up in one text field, separated by commas.
    i.PlanoDeContas = Codigos(req, "plano_de_contas");
    i.Contas = Codigos(req, "contas");
    i.PosicaoDataInicialPlanilha = texto("posicao_data_inicial_planilha");
    i.PosicaoDataFinalPlanilha = texto("posicao_data_final_planilha");
    i.PosicaoResultadoPlanilha = texto("posicao_resultado_planilha");
    i.PastaPlanilha = texto("pasta_planilha");
    i.Confirmacao = texto("confirmacao");
    i.NumeroDocumento = texto("numerodocumento");
    i.Historico = texto("historico");
    return i;
}

// The change requests of the page; each answers with a redirect, which names
// the failure when the change could not be written.
bool TratarAlteracoes(Server& s, const Request& req, Response& res, Contexto& c) {
    // The first matching request is handled and the others are not looked at, so one request makes
    // at most one change. Returning true means the response is complete. Because the answer is a
    // redirect, reloading the page does not repeat the change.
    ProgramacaoRepository& repo = *s.ProgRepo;
    // Deleting changes data: a plain link (GET) must not do it.
    if (std::string item = req.Query("delete_item"); req.IsPost() && !item.empty() && c.k > 0) {
        Status st = Ok();
        // A number that is unreadable or below 1 deletes nothing; st stays Ok, and the redirect
        // carries no failure.
        if (int64_t n = WholeNumber(item); n > 0) st = repo.DeleteProgramacaoItem(c.k, n);
        Redirect(res, ComFalha(PaginaDoPrograma(c), st, "program_item_save_failed"));
        return true;
    }
    if (req.IsPost() && req.PostForm("salvar_programacao") == "1") {
        Programacao p{WholeNumber(req.PostForm("numero_programacao")), TrimSpace(req.PostForm("nome_programacao")),
                      TrimSpace(req.PostForm("descricao_programacao")), TrimSpace(req.PostForm("nome_arquivo_xls"))};
        auto numero = repo.SaveProgramacao(p);
        // Must happen before the redirect, because PaginaDoPrograma builds the address from c.k.
        // An existing programme keeps the number the request came with.
        if (numero && p.Numero < 1) c.k = *numero;  // open the new one
        Redirect(res, ComFalha(PaginaDoPrograma(c), numero ? Ok() : Status(numero.error()), "program_save_failed"));
        return true;
    }
    if (req.IsPost() && req.PostForm("salvar_programacao_item") == "1") {
        Status st = repo.SaveProgramacaoItem(ItemDoFormulario(req, c.k));
        Redirect(res, ComFalha(PaginaDoPrograma(c), st, "program_item_save_failed"));
        return true;
    }
    if (std::string excluir = req.Query("excluir_programacao"); req.IsPost() && !excluir.empty()) {
        Status st = Ok();
        if (int64_t n = WholeNumber(excluir); n > 0) st = repo.DeleteProgramacao(n);
        // Returns to the bare list, since the selected programme may be the one just deleted. The
        // modal flag is therefore added by hand.
        Redirect(res, ComFalha(c.modal ? "/relatorios?modal=1" : "/relatorios", st, "program_delete_failed"));
        return true;
    }
    return false;
}

// Builds text for reading; nothing is executed here. Each item gets a "--" heading line and its
// statement, with a blank line between items, and restrito is passed on as it is for the run.
std::string SqlGerado(const Programacao& p, const std::vector<ProgramacaoItem>& itens, const std::string& ini,
                      const std::string& fim, bool restrito) {
    std::string out;
    for (const auto& item : itens) {
        if (!out.empty()) out += "\n\n";
        out += "-- Prog " + std::to_string(p.Numero) + " - Item " + std::to_string(item.Item) + " - " +
               item.DescricaoItem + "\n";
        out += ProgramacaoRepository::MontarItemSQL(ini, fim, item, restrito).Display;
    }
    return out;
}

// Lets the page render when a query fails: the failure becomes an empty list, which the caller
// cannot tell from a list without rows.
template <class T>
std::vector<T> OrEmpty(Expected<std::vector<T>> v) {
    return v ? std::move(*v) : std::vector<T>{};
}

struct Selecao {
    std::optional<Programacao> prog;  // none when the number names no programme
    std::vector<ProgramacaoItem> itens;
};

// Items are loaded only once the programme is found, so prog without a value always goes with an
// empty itens. A k of 0 or less does not reach the repository.
Selecao Selecionar(ProgramacaoRepository& repo, int64_t k) {
    Selecao sel;
    if (k <= 0) return sel;
    if (auto p = repo.GetProgramacaoByNumero(k)) {
        sel.prog = std::move(*p);
        sel.itens = OrEmpty(repo.GetProgramacaoItems(k));
    }
    return sel;
}

// The item editor: the item asked for when it exists (the editor then opens
// by itself), and the number the editor shows (the next free one for a new
// item).
void AdicionarEdicao(tmpl::Map& data, const std::vector<ProgramacaoItem>& itens, int64_t editar) {
    // Points into itens, which must not change until ToValue has read the item. If a number
    // occurred twice, the last one would win.
    const ProgramacaoItem* edit = nullptr;
    for (const auto& i : itens)
        if (editar >= 1 && i.Item == editar) edit = &i;
    data["EditItem"] = edit ? ToValue(*edit) : tmpl::Value();
    // Relies on the order of the list: items 1, 2 and 5 give 6, so gaps are not filled. An empty
    // list starts at 1.
    int64_t atual = edit ? edit->Item : itens.empty() ? 1 : itens.back().Item + 1;  // items come in order
    data["ItemAtual"] = tmpl::Value(atual);
}

}  // namespace

// Changes are dealt with first, then the page data is gathered, and the report runs last, so that
// its outcome either replaces the page with a download or is added to it.
void handleRelatorios(Server& s, Request& req, Response& res) {
    Contexto c = LerContexto(req);
    if (TratarAlteracoes(s, req, res, c)) return;

    // One flag carries the user's rights through the whole request: the accounts offered, the SQL
    // shown and the run itself depend on it.
    const bool restrito = !models::IsAdmin(req.user);
    ProgramacaoRepository& repo = *s.ProgRepo;
    tmpl::Map data = BasePageData(req);
    data["Lang"] = tmpl::Value(c.lang);
    data["IsModal"] = tmpl::Value(c.modal);
    data["FalhaAlteracao"] = tmpl::Value(TextoDaFalha(req, c.lang));
    data["Programacoes"] = ToValue(OrEmpty(repo.GetProgramacoes()));
    data["Planos"] = ToValue(OrEmpty(s.ContasRepo->GetPlanos()));
    data["Contas"] = ToValue(OrEmpty(s.ContasRepo->GetCaixas(!restrito)));

    auto [prog, itens] = Selecionar(repo, c.k);
    // 0 tells the template that no programme is selected, also when the number asked for does not
    // exist.
    data["ProgramacaoSelecionada"] = tmpl::Value(prog ? prog->Numero : int64_t{0});
    data["Programacao"] = prog ? ToValue(*prog) : tmpl::Value();
    data["Itens"] = ToValue(itens);
    AdicionarEdicao(data, itens, WholeNumber(req.Query("edit_item")));

    const std::string ini = TrimSpace(req.Query("data_inicial")), fim = TrimSpace(req.Query("data_final"));
    data["DataInicial"] = tmpl::Value(ini);
    data["DataFinal"] = tmpl::Value(fim);
    data["SqlGerado"] = tmpl::Value(prog ? SqlGerado(*prog, itens, ini, fim, restrito) : std::string());

    const bool gerar = !req.Query("gerar_relatorio").empty();
    RelatorioResultado run;
    // Without a known programme or without items nothing runs; run keeps its initial values and
    // the page is rendered with them.
    if (gerar && prog && !itens.empty()) {
        // One clock reading serves both the run and the download's name, so the two cannot fall on
        // different days around midnight.
        const std::tm agora = core::LocalNow();
        const bool abrir = req.FormValue("abrir_excel") == "1";
        // The braces fill the request by position. ini and fim are both strings, so swapping them
        // would compile and exchange the two dates.
        run = ExecutarRelatorio(repo, s.DataDir, {*prog, itens, ini, fim, c.lang, restrito, abrir, agora});
        // A download is sent only when the workbook was not to be opened on the server. If there
        // is no workbook or its bytes cannot be made, control falls through to the page, which
        // shows what run reports.
        if (req.Query("baixar_excel") == "1" && !abrir && run.Planilha) {
            if (auto bytes = run.Planilha->SaveBytes())
                return EnviarPlanilha(res, std::move(*bytes), NomeDownload(prog->NomeProgramacao, agora));
        }
    }
    data["ResultadoConsulta"] = tmpl::Value(run.ResultadoConsulta);
    data["ErroConsulta"] = tmpl::Value(run.ErroConsulta);
    data["ArquivoGerado"] = tmpl::Value(run.ArquivoGerado);
    data["ArquivosSugeridos"] = ToValue(ArquivosSugeridos(s.DataDir));
    // Follows the request and not the outcome, so it is set even when nothing was run.
    data["MostrarSqlModal"] = tmpl::Value(gerar);
    RenderPage(s, res, "relatorios.html", tmpl::Value::MakeMap(std::move(data)));
}

}  // namespace orlix::server
