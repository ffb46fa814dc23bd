#pragma once
// Running a spreadsheet report programme: every item's sum for a period,
// written with the period's dates into the cells of the programme's workbook
// template, saved as a new workbook in the output folder `saida`.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "internal/models/records.h"
#include "internal/workbook/workbook.h"

namespace orlix::repository {
class ProgramacaoRepository;
}

namespace orlix::reports {

struct RelatorioPedido {
    models::Programacao prog;
    std::vector<models::ProgramacaoItem> itens;  // in item order
    std::string dataInicial;                     // YYYY-MM-DD
    std::string dataFinal;
    std::string lang;         // for the messages and the date cells
    bool restrito = false;    // the user is no administrator
    bool abrirExcel = false;  // open the saved workbook on the desktop
    std::tm agora{};          // local time, names the output file
};

// An item with its computed sum.
struct RegistroItem {
    models::ProgramacaoItem Item;
    double Resultado = 0;
};

struct RelatorioResultado {
    std::string ErroConsulta;
    std::string ResultadoConsulta;
    std::string ArquivoGerado;  // "/saida/<file>" once saved
    std::string CaminhoSalvo;   // the saved file on disk
    // The filled workbook, present once the cells were written (whether or
    // not it could be saved): the download is made from it.
    std::optional<xlsx::Workbook> Planilha;
};

RelatorioResultado ExecutarRelatorio(repository::ProgramacaoRepository& repo, const std::string& dataDir,
                                     const RelatorioPedido& pedido);

// The template a programme names: the file in the data directory (a relative
// name is taken from there; when no such file exists, the name's last
// element), else the built-in template of that name, else a new empty
// workbook. Fails only when a file found cannot be read as a workbook.
// confinado: an ordinary user's run, which only reads templates inside the
// data folder (a path elsewhere counts as an unknown name).
Expected<xlsx::Workbook> AbrirModelo(const std::string& dataDir, const std::string& nomeArquivo,
                                     bool confinado = false);

// True when target, after following links, lies inside folder.
bool DentroDaPasta(const std::string& folder, const std::string& target);

// relatorio_<number>_<YYYYMMDD>_<HHMMSS>.xlsx
std::string NomeArquivoSaida(int64_t numero, const std::tm& agora);

// Built-in template names and the .xls/.xlsx files of the data directory,
// each once, sorted.
std::vector<std::string> ArquivosSugeridos(const std::string& dataDir);

}  // namespace orlix::reports
