#include "internal/i18n/i18n.h"
#include "internal/server/ledger/export_csv.h"
#include "internal/import/import_csv_columns.h"

namespace orlix::server {
namespace {

using i18n::CsvAmount;
using i18n::CsvDate;
using i18n::CsvText;

const char* Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

std::string CsvHeaderRecord(const CsvForm& form) {
    std::string out(i18n::kCsvByteOrderMark);
    bool first = true;
    for (const auto& c : importer::LedgerCsvColumns()) {
        if (!first) out += form.separator;
        first = false;
        AppendCsvField(out, i18n::T(form.lang, c.key), form.separator);
    }
    return out + "\n";
}

void AppendCsvRecord(std::string& out, const models::Fluxo& f, const CsvForm& form) {
    const std::string fields[] = {std::to_string(f.CodigoFluxo),
                                  std::to_string(f.CodigoContas),
                                  CsvText(f.CaixaNome),
                                  CsvDate(f.DataMovimento, false, form),
                                  CsvText(f.NumeroDocumento),
                                  CsvText(f.Historico),
                                  std::to_string(f.CodigoPlanoContas),
                                  CsvText(f.Cont),
                                  CsvAmount(f.ValorEntrada, form),
                                  CsvAmount(f.ValorSaida, form),
                                  CsvDate(f.DataOcorrencia, false, form),
                                  Flag(f.Confirmacao == 1),
                                  Flag(f.Deleted),
                                  CsvText(f.Usuario),
                                  CsvDate(f.DataCadastro, true, form),
                                  CsvDate(f.DataAtualizacao, true, form)};
    bool first = true;
    for (const auto& field : fields) {
        if (!first) out += form.separator;
        first = false;
        AppendCsvField(out, field, form.separator);
    }
    out += '\n';
}

}  // namespace orlix::server
