/*
 * Writes the ledger's CSV text: a header record named from the importer's column table, then one
 * record per entry. The header takes its column order from LedgerCsvColumns, while the records
 * spell theirs out field by field, so adding, removing or moving a column means changing both.
 * Both must also be given the same CsvForm, or their separators could differ.
 */
#include "internal/i18n/i18n.h"
#include "internal/server/ledger/export_csv.h"
#include "internal/import/import_csv_columns.h"

namespace orlix::server {
namespace {

const char* Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

std::string CsvHeaderRecord(const CsvForm& form) {
    // The mark has to be the first bytes of the download, so the header is written once and before
    // any entry.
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
    const char sep = form.separator;
    i18n::AppendCsvInteger(out, f.CodigoFluxo);
    out += sep;
    i18n::AppendCsvInteger(out, f.CodigoContas);
    out += sep;
    i18n::AppendCsvText(out, f.CaixaNome, sep);
    out += sep;
    i18n::AppendCsvDate(out, f.DataMovimento, false, form);
    out += sep;
    i18n::AppendCsvText(out, f.NumeroDocumento, sep);
    out += sep;
    i18n::AppendCsvText(out, f.Historico, sep);
    out += sep;
    i18n::AppendCsvInteger(out, f.CodigoPlanoContas);
    out += sep;
    i18n::AppendCsvText(out, f.Cont, sep);
    out += sep;
    i18n::AppendCsvAmount(out, f.ValorEntrada, form);
    out += sep;
    i18n::AppendCsvAmount(out, f.ValorSaida, form);
    out += sep;
    i18n::AppendCsvDate(out, f.DataOcorrencia, false, form);
    out += sep;
    // Only exactly 1 counts as confirmed; any other stored value is written as "0".
    out += Flag(f.Confirmacao == 1);
    out += sep;
    out += Flag(f.Deleted);
    out += sep;
    i18n::AppendCsvText(out, f.Usuario, sep);
    out += sep;
    i18n::AppendCsvDate(out, f.DataCadastro, true, form);
    out += sep;
    i18n::AppendCsvDate(out, f.DataAtualizacao, true, form);
    out += '\n';
}

}  // namespace orlix::server
