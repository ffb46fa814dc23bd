#include <filesystem>

#include "internal/reports/programmes/relatorio_run.h"
#include "internal/reports/output_folder.h"

#include <sys/stat.h>

#include <cerrno>

#include "internal/i18n/format.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/programacao_repository.h"
#include "internal/desktop/open_file.h"

namespace orlix::reports {
namespace {

using repository::ProgramacaoRepository;

// Every item's sum, in item order; the first failure ends the run with the
// message naming that item.
Expected<std::vector<RegistroItem>> CalcularItens(ProgramacaoRepository& repo, const RelatorioPedido& p) {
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
        auto nomes = planilha.SheetNames();
        aba = nomes.empty() ? "Sheet1" : nomes.front();
    }
    if (!planilha.HasSheet(aba)) (void)planilha.AddSheet(aba);
    return aba;
}

// The cell a user's reference names. Spreadsheets write absolute references
// with dollar signs ("$B$2"); here every reference is a single cell, so
// "$B$2" means B2.
std::string EnderecoDaCelula(std::string_view ref) {
    std::string out;
    for (char c : ref)
        if (c != '$') out += c;
    return out;
}

// A reference the workbook rejects is skipped, so one mistyped cell does not
// cost the user the rest of the report, but it is reported: the run must not
// say "OK" over a figure it never wrote. The messages, one per bad cell.
std::vector<std::string> PreencherCelulas(xlsx::Workbook& planilha, const std::vector<RegistroItem>& registros,
                                          const RelatorioPedido& p) {
    const std::string inicial = i18n::FormatDate(p.lang, p.dataInicial, false);
    const std::string final_ = i18n::FormatDate(p.lang, p.dataFinal, false);
    std::vector<std::string> erros;
    for (const auto& r : registros) {
        const auto& item = r.Item;
        std::string aba = AbaDoItem(planilha, item);
        auto anotar = [&](const std::string& ref, const Status& st) {
            if (!st)
                erros.push_back(
                    i18n::T(p.lang, "invalid_cell_reference", {{"item", std::to_string(item.Item)}, {"ref", ref}}));
        };
        if (const auto& ref = item.PosicaoDataInicialPlanilha; !ref.empty())
            anotar(ref, planilha.SetText(aba, EnderecoDaCelula(ref), inicial));
        if (const auto& ref = item.PosicaoDataFinalPlanilha; !ref.empty())
            anotar(ref, planilha.SetText(aba, EnderecoDaCelula(ref), final_));
        if (const auto& ref = item.PosicaoResultadoPlanilha; !ref.empty())
            anotar(ref, planilha.SetNumber(aba, EnderecoDaCelula(ref), r.Resultado));
    }
    return erros;
}

Status SalvarEmSaida(const xlsx::Workbook& planilha, const std::string& pasta, const std::string& caminho) {
    // Private to the user, as the data is.
    if (!repository::files::MakeDirs(pasta)) return Error("não foi possível criar a pasta " + pasta);
    return planilha.SaveFile(caminho);
}

}  // namespace

std::string NomeArquivoSaida(int64_t numero, const std::tm& agora) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &agora);
    return "relatorio_" + std::to_string(numero) + "_" + stamp + ".xlsx";
}

RelatorioResultado ExecutarRelatorio(ProgramacaoRepository& repo, const std::string& dataDir,
                                     const RelatorioPedido& p) {
    RelatorioResultado out;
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
    out.ResultadoConsulta = i18n::T(p.lang, "items_calculated_ok", {{"count", quantos}});

    if (p.prog.NomeArquivoXLS.empty()) {
        out.ErroConsulta = i18n::T(p.lang, "program_no_template_configured");
        return out;
    }
    auto planilha = AbrirModelo(dataDir, p.prog.NomeArquivoXLS, p.restrito);
    if (!planilha) {
        out.ErroConsulta = xlsx::IsTooLarge(planilha.error())
                               ? i18n::T(p.lang, "template_too_large", {{"name", p.prog.NomeArquivoXLS}})
                               : i18n::T(p.lang, "could_not_generate_spreadsheet", {{"msg", planilha.error().message}});
        return out;
    }
    if (auto erros = PreencherCelulas(*planilha, *registros, p); !erros.empty()) {
        for (const auto& e : erros) out.ErroConsulta += (out.ErroConsulta.empty() ? "" : " ") + e;
    }

    const std::string nome = NomeArquivoSaida(p.prog.Numero, p.agora);
    const std::string pasta = OutputFolder(dataDir, !p.restrito);
    const std::string caminho = pasta + "/" + nome;
    if (SalvarEmSaida(*planilha, pasta, caminho)) {
        out.ArquivoGerado = OutputUrl(nome, !p.restrito);
        out.CaminhoSalvo = caminho;
        if (p.abrirExcel) {
            (void)desktop::OpenFileInOS(caminho);
            out.ResultadoConsulta = i18n::T(p.lang, "items_calculated_opened", {{"count", quantos}});
        }
    }
    out.Planilha = std::move(*planilha);
    return out;
}

}  // namespace orlix::reports
