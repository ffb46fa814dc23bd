/*
 * Runs a report programme for a period: sums every item, writes the sums and dates into the
 * programme's template, and saves the workbook under a stamped name. ExecutarRelatorio drives the
 * stages and returns at the first one that cannot go on, with the reason in ErroConsulta. Results
 * of earlier stages stay in the returned value, so a report may carry both a success text and an
 * error. The workbook itself is returned too, whether or not it could be saved.
 */
#include <filesystem>

#include "internal/server/relatorio_run.h"
#include "internal/server/static_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "internal/i18n/format.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/programacao_repository.h"
#include "internal/server/open_file.h"

namespace orlix::server {
namespace {

using repository::ProgramacaoRepository;

// Every item's sum, in item order; the first failure ends the run with the
// message naming that item.
Expected<std::vector<RegistroItem>> CalcularItens(ProgramacaoRepository& repo, const RelatorioPedido& p) {
    // All or nothing: when one item fails, the sums already made are dropped, so no workbook is
    // filled with part of the figures.
    std::vector<RegistroItem> registros;
    for (const auto& item : p.itens) {
        auto sql = ProgramacaoRepository::MontarItemSQL(p.dataInicial, p.dataFinal, item, p.restrito);
        auto soma = repo.ExecuteItemSQL(sql);
        if (!soma)
            return Error(i18n::T(p.lang, "query_item_execution_error",
                                 {{"item", std::to_string(item.Item)},
                                  {"prog", std::to_string(p.prog.Numero)},
                                  {"msg", soma.error().message}}));
        registros.push_back({item, *soma});
    }
    return registros;
}

// The item's sheet, created when the workbook lacks it.
std::string AbaDoItem(xlsx::Workbook& planilha, const models::ProgramacaoItem& item) {
    std::string aba = item.PastaPlanilha;
    if (aba.empty()) {
        // An item that names no sheet goes to the workbook's first one, or to "Sheet1" if there is
        // none.
        auto nomes = planilha.SheetNames();
        aba = nomes.empty() ? "Sheet1" : nomes.front();
    }
    // Several items may share a sheet; the check keeps a sheet from being added again for each of
    // them.
    if (!planilha.HasSheet(aba)) (void)planilha.AddSheet(aba);
    return aba;
}

// A reference the workbook rejects is skipped: one mistyped cell should not
// cost the user the rest of the report.
void PreencherCelulas(xlsx::Workbook& planilha, const std::vector<RegistroItem>& registros, const RelatorioPedido& p) {
    // The dates are the same for all items, so they are formatted once. They are written as text
    // in the reader's language, while the result goes in as a number.
    const std::string inicial = i18n::FormatDate(p.lang, p.dataInicial, false);
    const std::string final_ = i18n::FormatDate(p.lang, p.dataFinal, false);
    for (const auto& r : registros) {
        const auto& item = r.Item;
        std::string aba = AbaDoItem(planilha, item);
        // An empty position means the item does not print that value; the three positions are
        // independent of each other.
        if (!item.PosicaoDataInicialPlanilha.empty())
            (void)planilha.SetText(aba, item.PosicaoDataInicialPlanilha, inicial);
        if (!item.PosicaoDataFinalPlanilha.empty()) (void)planilha.SetText(aba, item.PosicaoDataFinalPlanilha, final_);
        if (!item.PosicaoResultadoPlanilha.empty())
            (void)planilha.SetNumber(aba, item.PosicaoResultadoPlanilha, r.Resultado);
    }
}

Status SalvarEmSaida(const xlsx::Workbook& planilha, const std::string& pasta, const std::string& caminho) {
    // Private to the user, as the data is.
    if (!repository::files::MakeDirs(pasta)) return Error("não foi possível criar a pasta " + pasta);
    return planilha.SaveFile(caminho);
}

}  // namespace

std::string NomeArquivoSaida(int64_t numero, const std::tm& agora) {
    char stamp[32];
    // The stamp takes 15 characters: eight for the day, "_" and six for the time. It is exact to
    // the second, so two runs of one programme within the same second get the same name.
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &agora);
    return "relatorio_" + std::to_string(numero) + "_" + stamp + ".xlsx";
}

RelatorioResultado ExecutarRelatorio(ProgramacaoRepository& repo, const std::string& dataDir,
                                     const RelatorioPedido& p) {
    RelatorioResultado out;
    // Checked before any query runs. Only emptiness is tested here, not whether the text is a
    // date.
    if (p.dataInicial.empty() || p.dataFinal.empty()) {
        out.ErroConsulta = i18n::T(p.lang, "fill_dates_required");
        return out;
    }
    auto registros = CalcularItens(repo, p);
    if (!registros) {
        out.ErroConsulta = registros.error().message;
        return out;
    }
    const std::string quantos = std::to_string(registros->size());
    // Set before the template is looked at, so the user learns that the sums succeeded even when a
    // later stage fails.
    out.ResultadoConsulta = "OK: " + quantos + " itens calculados com sucesso.";

    if (p.prog.NomeArquivoXLS.empty()) {
        out.ErroConsulta = i18n::T(p.lang, "program_no_template_configured");
        return out;
    }
    auto planilha = AbrirModelo(dataDir, p.prog.NomeArquivoXLS, p.restrito);
    if (!planilha) {
        out.ErroConsulta = i18n::T(p.lang, "could_not_generate_spreadsheet", {{"msg", planilha.error().message}});
        return out;
    }
    PreencherCelulas(*planilha, *registros, p);

    const std::string nome = NomeArquivoSaida(p.prog.Numero, p.agora);
    // restrito is turned round into the administrator flag. OutputUrl below must receive the same
    // flag, or the link would not belong to the folder the file was saved in.
    const std::string pasta = OutputFolder(dataDir, !p.restrito);
    const std::string caminho = pasta + "/" + nome;
    // When saving fails, ArquivoGerado and CaminhoSalvo stay empty and nothing is opened, but the
    // workbook is still handed back.
    if (SalvarEmSaida(*planilha, pasta, caminho)) {
        out.ArquivoGerado = OutputUrl(nome, !p.restrito);
        out.CaminhoSalvo = caminho;
        if (p.abrirExcel) {
            (void)OpenFileInOS(caminho);
            out.ResultadoConsulta = "OK: " + quantos + " itens calculados. Planilha aberta no Excel/Editor padrão.";
        }
    }
    // Moved out last, because the save above still reads it.
    out.Planilha = std::move(*planilha);
    return out;
}

}  // namespace orlix::server
