#include "internal/repository/fluxo_import_values.h"

#include <vector>

#include "internal/repository/fluxo_import.h"

namespace orlix::repository {
namespace import_values {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::string ZeroFilled(std::string_view text, size_t width) {
    std::string out;
    if (text.size() < width) out.assign(width - text.size(), '0');
    out += text;
    return out;
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Runs of blanks count as one separator, so "5/3/24  14:30" keeps its time.
std::vector<std::string_view> SplitBlanks(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (auto piece : Split(text, ' '))
        if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

// Two-digit years pivot at 70: 69 is 2069, 70 is 1970.
std::string FullYear(std::string_view year) {
    if (year.size() != 2 || !IsDigit(year[0]) || !IsDigit(year[1])) return std::string(year);
    int value = (year[0] - '0') * 10 + (year[1] - '0');
    return (value < 70 ? "20" : "19") + std::string(year);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

}  // namespace

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

ColumnKind Classify(std::string_view colType, std::string_view colName) {
    std::string name = Lower(colName);
    if (Contains(colType, "DATE") || Contains(colType, "TIME") || StartsWith(name, "data")) return ColumnKind::Date;
    if (Contains(colType, "DOUBLE") || Contains(colType, "FLOAT") || Contains(colType, "REAL") ||
        StartsWith(name, "valor"))
        return ColumnKind::Money;
    if (Contains(colType, "BOOL") || name == "excluido") return ColumnKind::Flag;
    return ColumnKind::Text;
}

std::string_view CleanCell(std::string_view cell) {
    cell = TrimSpace(cell);
    auto isQuote = [](char c) { return c == '"' || c == '\''; };
    while (!cell.empty() && isQuote(cell.front())) cell.remove_prefix(1);
    while (!cell.empty() && isQuote(cell.back())) cell.remove_suffix(1);
    return cell;
}

// Already stored form (YYYY-MM-DD...) stays; day/month/year becomes it. The
// shortest day/month/year text, "1/2/70", has six characters.
std::string NormalizeDate(std::string_view cell) {
    if (cell.size() >= 10 && cell[4] == '-' && cell[7] == '-') return std::string(cell);
    if (cell.size() < 6 || !Contains(cell, "/")) return std::string(cell);
    auto pieces = SplitBlanks(cell);
    if (pieces.empty()) return std::string(cell);
    auto parts = Split(pieces[0], '/');
    if (parts.size() != 3) return std::string(cell);
    std::string out = ZeroFilled(FullYear(parts[2]), 4) + "-" + ZeroFilled(parts[1], 2) + "-" + ZeroFilled(parts[0], 2);
    if (pieces.size() > 1) {
        out += ' ';
        out += pieces[1];
    }
    return out;
}

// Both separators present: the Brazilian way, dots for thousands and a comma
// for decimals.
std::string NormalizeMoney(std::string_view cell) {
    std::string text(cell);
    ReplaceAll(text, "R$", "");
    ReplaceAll(text, "$", "");
    text = std::string(TrimSpace(text));
    bool comma = Contains(text, ",");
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
