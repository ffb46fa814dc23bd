#include <cstdio>

#include "internal/i18n/i18n.h"
#include "internal/server/ledger/export_csv.h"
#include "internal/import/import_csv_columns.h"

namespace orlix::server {
namespace {

// Leading white space a spreadsheet would silently drop unless quoted.
bool BeginsWithBlank(std::string_view s) {
    if (s.empty()) return false;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') return true;
    // U+0085 and U+00A0 in UTF-8.
    return c == 0xC2 && s.size() > 1 && (static_cast<unsigned char>(s[1]) == 0x85 || static_cast<unsigned char>(s[1]) == 0xA0);
}

std::string Money(double v, const CsvForm& form) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string out = buf;
    if (form.decimalComma)
        for (char& c : out)
            if (c == '.') c = ',';
    return out;
}

// A stored date ("YYYY-MM-DD HH:MM:SS", its RFC 3339 form or a bare day) as
// the form writes it; the time only with withTime and when there is one.
// Anything else is written as it is.
std::string Date(std::string_view text, bool withTime, const CsvForm& form) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::string(text);
    std::string day = form.dayFirst ? std::string(text.substr(8, 2)) + "/" + std::string(text.substr(5, 2)) + "/" +
                                          std::string(text.substr(0, 4))
                                    : std::string(text.substr(0, 10));
    if (withTime && text.size() >= 19 && (text[10] == ' ' || text[10] == 'T')) day += " " + std::string(text.substr(11, 8));
    return day;
}

// A spreadsheet opening the file runs a cell that starts like a formula
// (a shared file could then fetch or compute things the user never asked
// for). Free text written by users gets a leading apostrophe there, which
// spreadsheets take as "this is text"; the import drops leading apostrophes
// again, so the file reads back the same. Amounts and codes are written by
// the program itself and stay numbers (negative amounts keep their sign).
std::string Text(const std::string& text) {
    if (text.empty()) return text;
    switch (text[0]) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r': return "'" + text;
        default: return text;
    }
}

const char* Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

CsvForm CsvFormFor(std::string_view lang) {
    if (lang == "en") return {"en", ',', false, false};
    return {lang == "es" ? "es" : "pt", ';', true, true};
}

std::string CsvHeaderRecord(const CsvForm& form) {
    std::string out = "\xEF\xBB\xBF";
    bool first = true;
    for (const auto& c : importer::LedgerCsvColumns()) {
        if (!first) out += form.separator;
        first = false;
        AppendCsvField(out, i18n::T(form.lang, c.key), form.separator);
    }
    return out + "\n";
}

void AppendCsvField(std::string& out, std::string_view field, char separator) {
    const char special[] = {separator, '"', '\r', '\n', '\0'};
    bool quote = field.find_first_of(special) != std::string_view::npos || BeginsWithBlank(field);
    if (!quote) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendCsvRecord(std::string& out, const models::Fluxo& f, const CsvForm& form) {
    const std::string fields[] = {std::to_string(f.CodigoFluxo),
                                  std::to_string(f.CodigoContas),
                                  Text(f.CaixaNome),
                                  Date(f.DataMovimento, false, form),
                                  Text(f.NumeroDocumento),
                                  Text(f.Historico),
                                  std::to_string(f.CodigoPlanoContas),
                                  Text(f.Cont),
                                  Money(f.ValorEntrada, form),
                                  Money(f.ValorSaida, form),
                                  Date(f.DataOcorrencia, false, form),
                                  Flag(f.Confirmacao == 1),
                                  Flag(f.Deleted),
                                  Text(f.Usuario),
                                  Date(f.DataCadastro, true, form),
                                  Date(f.DataAtualizacao, true, form)};
    bool first = true;
    for (const auto& field : fields) {
        if (!first) out += form.separator;
        first = false;
        AppendCsvField(out, field, form.separator);
    }
    out += '\n';
}

}  // namespace orlix::server
