/*
 * Holds the fixed list that pairs fluxo columns with header keys, and searches it backwards, from
 * a translated header to the column it names. The lookup shares the list handed out to callers, so
 * an entry changed here also changes what the import recognizes.
 */
#include "internal/import/import_csv_columns.h"

#include "internal/i18n/i18n.h"

namespace orlix::importer {

const std::vector<LedgerCsvColumn>& LedgerCsvColumns() {
    static const std::vector<LedgerCsvColumn> columns = {
        {"codigofluxo", "csv_col_code"},
        {"codigocontas", "csv_col_box_code"},
        {"", "csv_col_box"},
        {"datamovimento", "csv_col_movement_date"},
        {"numerodocumento", "csv_col_document"},
        {"historico", "csv_col_history"},
        {"codigoplanodecontas", "csv_col_line_code"},
        {"", "csv_col_line"},
        {"valorentrada", "csv_col_entry"},
        {"valorsaida", "csv_col_exit"},
        {"dataocorrencia", "csv_col_due_date"},
        {"confirmacao", "csv_col_cleared"},
        {"excluido", "csv_col_deleted"},
        {"usuario", "csv_col_user"},
        {"datacadastro", "csv_col_created"},
        {"dataatualizacao", "csv_col_updated"},
    };
    return columns;
}

std::string ColumnForCsvHeader(std::string_view header) {
    // A header shorter than the mark just compares unequal, since substr stops at the end of the
    // text.
    if (header.substr(0, 3) == "\xEF\xBB\xBF") header.remove_prefix(3);
    for (const auto& c : LedgerCsvColumns()) {
        // Entries that are only shown have no column to fill, so they are never the answer.
        if (c.column.empty()) continue;
        for (const char* lang : {"pt", "en", "es"})
            if (header == i18n::T(lang, c.key)) return std::string(c.column);
    }
    return std::string(header);
}

}  // namespace orlix::importer
