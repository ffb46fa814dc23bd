/*
 * Turns the cleaned text cells of a legacy table into values to bind for a SQLite column. Classify
 * picks a column kind from the declared type and the name, and Normalize applies that kind's rule;
 * normalizeValueForDb chains the two for one cell. Neither runs CleanCell, so trimming and
 * unquoting come first. A cell that no rule recognises is kept as text instead of raising an
 * error, and the import tables are a fixed list that names are checked against.
 */
#include "internal/repository/fluxo_import_values.h"

#include <vector>

#include "internal/core/ascii.h"
#include "internal/core/date.h"

#include "internal/repository/fluxo_import.h"

namespace orlix::repository {
namespace import_values {
namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The search resumes after the inserted text, so a replacement is never replaced again. `from`
// must not be empty, since an empty part matches at every position and the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

}  // namespace

std::string Lower(std::string_view text) { return core::AsciiLowered(text); }

std::string_view TrimSpace(std::string_view text) { return core::TrimAsciiSpace(text); }

ColumnKind Classify(std::string_view colType, std::string_view colName) {
    std::string name = Lower(colName);
    // Date is tested first, so a column named data... is a date whatever its type, even REAL. The
    // name prefixes catch columns declared as plain text.
    if (Contains(colType, "DATE") || Contains(colType, "TIME") || StartsWith(name, "data")) return ColumnKind::Date;
    if (Contains(colType, "DOUBLE") || Contains(colType, "FLOAT") || Contains(colType, "REAL") ||
        StartsWith(name, "valor"))
        return ColumnKind::Money;
    if (Contains(colType, "BOOL") || name == "excluido") return ColumnKind::Flag;
    return ColumnKind::Text;
}

std::string_view CleanCell(std::string_view cell) {
    cell = TrimSpace(cell);
    // Quotes need not pair up: "'abc gives abc. Spaces inside them stay.
    auto isQuote = [](char c) { return c == '"' || c == '\''; };
    while (!cell.empty() && isQuote(cell.front())) cell.remove_prefix(1);
    while (!cell.empty() && isQuote(cell.back())) cell.remove_suffix(1);
    return cell;
}

// Already stored form (YYYY-MM-DD...) stays; day/month/year becomes it.
std::string NormalizeDate(std::string_view cell) {
    // The size test guards the two index reads; only the dashes are checked.
    if (cell.size() >= 10 && cell[4] == '-' && cell[7] == '-') return std::string(cell);
    return core::DayMonthYearToStored(cell).value_or(std::string(cell));
}

// Both separators present: the Brazilian way, dots for thousands and a comma
// for decimals.
std::string NormalizeMoney(std::string_view cell) {
    std::string text(cell);
    // R$ goes before $, which would otherwise leave the R behind.
    ReplaceAll(text, "R$", "");
    ReplaceAll(text, "$", "");
    text = std::string(TrimSpace(text));
    bool comma = Contains(text, ",");
    // Dots go before the comma becomes one: 1.234,56 turns into 1234,56 and then 1234.56, while
    // 1234.56 has no comma and keeps its dot.
    if (comma && Contains(text, ".")) ReplaceAll(text, ".", "");
    if (comma) ReplaceAll(text, ",", ".");
    return text;
}

db::Arg Normalize(ColumnKind kind, std::string_view cell) {
    switch (kind) {
        case ColumnKind::Date: return NormalizeDate(cell);
        case ColumnKind::Money: return NormalizeMoney(cell);
        case ColumnKind::Flag: {
            std::string word = Lower(cell);
            if (word == "true" || word == "1" || word == "s" || word == "sim") return int64_t{1};
            if (word == "false" || word == "0" || word == "n" || word == "nao") return int64_t{0};
            return std::string(cell);
        }
        case ColumnKind::Text: break;
    }
    return std::string(cell);
}

}  // namespace import_values

db::Arg normalizeValueForDb(std::string_view value, std::string_view colType, std::string_view colName) {
    return import_values::Normalize(import_values::Classify(colType, colName), value);
}

const std::vector<std::string>& ImportTables() {
    static const std::vector<std::string> tables = {"fluxo", "contas", "planodecontas", "planosubcontas"};
    return tables;
}

std::optional<std::string> ImportTableName(std::string_view name) {
    std::string wanted = import_values::Lower(import_values::TrimSpace(name));
    for (const auto& table : ImportTables())
        if (table == wanted) return wanted;
    return std::nullopt;
}

}  // namespace orlix::repository
