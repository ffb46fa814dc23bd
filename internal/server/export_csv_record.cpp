/*
 * Turns ledger entries into CSV text, appended to a string the caller owns. AppendCsvRecord lays
 * out an entry's values in the column order of CsvHeaderRecord and passes each through
 * AppendCsvField, which alone decides about quoting. Nothing is kept between calls, so the caller
 * may empty the string between records.
 */
#include <cstdio>

#include "internal/server/export_csv.h"

namespace orlix::server {
namespace {

// Leading white space a spreadsheet would silently drop unless quoted.
bool BeginsWithBlank(std::string_view s) {
    if (s.empty()) return false;
    // Unsigned, because where char is signed the byte 0xC2 would be negative and never equal the
    // 0xC2 tested below.
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') return true;
    // U+0085 and U+00A0 in UTF-8.
    return c == 0xC2 && s.size() > 1 && (static_cast<unsigned char>(s[1]) == 0x85 || static_cast<unsigned char>(s[1]) == 0xA0);
}

std::string Money(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

// These twelve names follow the order of the fields array in AppendCsvRecord; a column added or
// moved in one must change in the other.
std::string_view CsvHeaderRecord() {
    return "Caixa,Data Movimento,Documento,Historico,Conta,Entrada,Saida,Data Ocorrencia,Status,Usuario,"
           "Data Cadastro,Data Atualizacao\n";
}

void AppendCsvField(std::string& out, std::string_view field) {
    bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos || BeginsWithBlank(field);
    if (!quote) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        // Doubles an inner quote: a"b is written as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendCsvRecord(std::string& out, const models::Fluxo& f) {
    const std::string fields[] = {f.CaixaNome,
                                  f.DataMovimento,
                                  f.NumeroDocumento,
                                  f.Historico,
                                  f.Cont,
                                  Money(f.ValorEntrada),
                                  Money(f.ValorSaida),
                                  f.DataOcorrencia,
                                  std::to_string(f.Confirmacao),
                                  f.Usuario,
                                  f.DataCadastro,
                                  f.DataAtualizacao};
    bool first = true;
    for (const auto& field : fields) {
        if (!first) out += ',';
        first = false;
        AppendCsvField(out, field);
    }
    out += '\n';
}

}  // namespace orlix::server
