/*
 * Compares the codes used by the entries in an import file with the codes that will exist once the
 * import is done, and reports those that match nothing. The file's records are streamed and only
 * the wanted columns kept; the known side is a set built from the database, the file or both.
 * Codes are compared as text, and a failed read ends the check with its error.
 */
#include "internal/import/import_codes.h"

#include <algorithm>
#include <set>

#include "internal/repository/contas_repository.h"
#include "internal/repository/fluxo_import_values.h"
#include "internal/import/import_source.h"

namespace orlix::importer {
namespace {

using CodeSet = std::set<std::string>;

std::string Code(std::string_view cell) {
    // An empty cell and "0" both come out empty, which ReadCodes takes as no code at all.
    std::string code(repository::import_values::CleanCell(cell));
    return code == "0" ? std::string() : code;
}

// Where each wanted column sits in the header (npos when absent).
std::vector<size_t> Positions(const std::vector<std::string>& header, const std::vector<std::string>& wanted) {
    std::vector<size_t> at(wanted.size(), std::string::npos);
    for (size_t i = 0; i < header.size(); ++i)
        for (size_t w = 0; w < wanted.size(); ++w)
            if (repository::import_values::Lower(repository::import_values::TrimSpace(header[i])) == wanted[w]) at[w] = i;
    return at;
}

// The codes of the named columns over every record of a table in the file.
Expected<std::vector<std::vector<std::string>>> ReadCodes(const std::string& file, const std::string& table,
                                                          const std::vector<std::string>& columns) {
    auto source = TRY(OpenLegacyTable(file, table));
    auto at = Positions(source.header, columns);
    std::vector<std::vector<std::string>> codes(columns.size());
    auto next = source.records();
    for (;;) {
        const repository::ImportRecord* record = TRY(next());
        if (!record) break;
        for (size_t c = 0; c < columns.size(); ++c) {
            // Covers two cases at once: a column absent from the header, whose position is npos,
            // and a record too short to reach it.
            if (at[c] >= record->size()) continue;
            std::string code = Code((*record)[at[c]]);
            if (!code.empty()) codes[c].push_back(std::move(code));
        }
    }
    return codes;
}

bool Has(const std::vector<std::string>& tables, const char* name) {
    return std::find(tables.begin(), tables.end(), name) != tables.end();
}

// Codes a table will hold after the import.
Expected<CodeSet> KnownCodes(repository::ContasRepository* contas, const std::string& file, const std::vector<std::string>& tables, bool replace,
                             const char* table, const char* column) {
    CodeSet known;
    // Database codes are left out only when replacing and the file brings this table; a replace
    // without the table still counts them.
    if (!(replace && Has(tables, table))) {
        if (std::string_view(table) == "contas") {
            for (const auto& c : TRY(contas->GetTodasContas(true))) known.insert(std::to_string(c.CodigoContas));
        } else {
            for (const auto& p : TRY(contas->GetPlanos())) known.insert(std::to_string(p.CodigoPlanoDeContas));
        }
    }
    if (Has(tables, table)) {
        auto own = TRY(ReadCodes(file, table, {column}));
        // ReadCodes returns one list per requested column even if the header lacks it, so own[0]
        // exists.
        known.insert(own[0].begin(), own[0].end());
    }
    return known;
}

void Unknown(const std::vector<std::string>& used, const CodeSet& known, std::vector<std::string>& out) {
    // Reports each code once, in order of first use: 5, 9, 5, 7 with 7 known gives 5, 9.
    CodeSet seen;
    for (const auto& code : used)
        if (!known.count(code) && seen.insert(code).second) out.push_back(code);
}

}  // namespace

Expected<UnmatchedCodes> FindUnmatchedCodes(repository::ContasRepository* contas, const std::string& file, const std::vector<std::string>& tables,
                                            bool replace) {
    UnmatchedCodes out;
    // Without entries there is nothing to check, and KnownCodes needs a non-null repository; both
    // cases give an empty result.
    if (!Has(tables, "fluxo") || !contas) return out;
    // The order of the names here fixes the meaning of used[0] and used[1] below.
    auto used = TRY(ReadCodes(file, "fluxo", {"codigocontas", "codigoplanodecontas"}));
    Unknown(used[0], TRY(KnownCodes(contas, file, tables, replace, "contas", "codigocontas")), out.caixas);
    Unknown(used[1], TRY(KnownCodes(contas, file, tables, replace, "planodecontas", "codigoplanodecontas")), out.planos);
    return out;
}

}  // namespace orlix::importer
