/*
 * Writes a repeatable ledger export in which every cell is computed from the row index, so the
 * same row count gives the same bytes. WriteLegacyCsv puts out the heading, then builds one record
 * per index, with Date supplying the date cells.
 */
#include "bench/common/legacy_csv.h"

#include <cstdio>
#include <fstream>

namespace orlix::bench {
namespace {

std::string Date(int64_t i, bool withTime) {
    char buf[32];
    // Days stop at 28, so they are valid in each month; index 30 gives 03/02/2000, and the dates
    // repeat after 10080 rows.
    int day = 1 + i % 28, month = 1 + (i / 28) % 12, year = 2000 + static_cast<int>((i / 336) % 30);
    if (withTime)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", day, month, year, static_cast<int>(i % 24),
                      static_cast<int>(i % 60), static_cast<int>((i * 7) % 60));
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d 00:00:00", day, month, year);
    return buf;
}

}  // namespace

void WriteLegacyCsv(const std::string& path, int64_t rows) {
    std::ofstream out(path, std::ios::binary);
    out << "CodigoContas;CodigoFluxo;DataMovimento;NumeroDocumento;Historico;CodigoPlanoDeContas;ValorEntrada;"
           "ValorSaida;DataOcorrencia;DataCadastro;Confirmacao;Observacao;Usuario;DataAtualizacao;DataInclusao;"
           "Excluido;Conta;CentroCusto\r\n";
    std::string line;
    for (int64_t i = 0; i < rows; ++i) {
        bool income = i % 3 == 0;
        // Cents run from 10 to 99 and so need no padding: index 95 gives 105,15.
        std::string value = std::to_string(10 + i % 99000) + "," + std::to_string(10 + i % 90);
        // Every 50th record, from index 0 on, has a CRLF inside its quoted memo, so the file holds
        // more text lines than records.
        line = std::to_string(1 + i % 4) + ";" + std::to_string(i + 1) + ";" + Date(i, false) + ";\"DOC " +
               std::to_string(i) + "\";\"Lançamento número " + std::to_string(i) + " - fornecedor São João\";" +
               std::to_string(1 + i % 7) + ";" + (income ? value : "0,00") + ";" + (income ? "0,00" : value) + ";" +
               Date(i + 3, false) + ";" + Date(i, true) + ";" + (i % 5 ? "1" : "0") + ";" +
               (i % 50 == 0 ? "\"Conferido.\r\nSegunda linha.\"" : "") + ";\"admin\";" + Date(i, true) + ";" +
               Date(i, true) + ";\"" + (i % 20 ? "N" : "S") + "\";\"Caixa Principal\";\"OPERACIONAL\"\r\n";
        out << line;
    }
}

}  // namespace orlix::bench
