/*
 * Turns the user's sort text into ORDER BY text, or into the same order as separate terms. Each
 * comma-separated item is looked up in a fixed table, and the column name written out is the
 * table's own. OrderTerms parses what BuildOrderBy wrote, not the user's text, so the two cannot
 * disagree.
 */
#include "internal/repository/fluxo_sort.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace orlix::repository {
namespace {

// Keys match exactly, case included. The array size must equal the number of entries: a spare
// empty pair would accept the item "_ASC" and write a term with no column. The column texts must
// hold no comma, since OrderTerms splits on it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kSortKeys = {{
    {"caixa_nome", "c.descricao"},
    {"cont", "p.Mnemonico"},
    {"f.datamovimento", "f.datamovimento"},
    {"f.numerodocumento", "f.numerodocumento"},
    {"f.historico", "f.historico"},
    {"f.valorentrada", "f.valorentrada"},
    {"f.valorsaida", "f.valorsaida"},
    {"f.dataocorrencia", "f.dataocorrencia"},
    {"f.confirmacao", "f.confirmacao"},
    {"f.codigofluxo", "f.codigofluxo"},
    {"f.usuario", "f.usuario"},
    {"f.datacadastro", "f.datacadastro"},
    {"f.dataatualizacao", "f.dataatualizacao"},
}};

// The parts point into `s`, which must outlive them. Empty parts are kept: "a,,b" gives three.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// "column DIR" for an accepted item, "" otherwise.
std::string OrderItem(std::string_view item) {
    // Keys may hold underscores themselves, so the last one separates the direction:
    // "caixa_nome_desc" gives "caixa_nome" and DESC.
    size_t last = item.rfind('_');
    if (last == std::string_view::npos) return {};
    std::string dir = Upper(item.substr(last + 1));
    if (dir != "ASC" && dir != "DESC") return {};
    std::string_view key = item.substr(0, last);
    auto it = std::find_if(kSortKeys.begin(), kSortKeys.end(), [&](const auto& k) { return k.first == key; });
    if (it == kSortKeys.end()) return {};
    return std::string(it->second) + " " + dir;
}

}  // namespace

// A refused item is skipped without affecting the others: "f.historico_desc,foo_ASC" gives
// "f.historico DESC, f.codigofluxo ASC".
std::string BuildOrderBy(std::string_view sortCols) {
    std::string order;
    bool byCode = false;
    if (!sortCols.empty()) {
        for (auto item : Split(sortCols, ',')) {
            std::string accepted = OrderItem(item);
            if (accepted.empty()) continue;
            if (!order.empty()) order += ", ";
            order += accepted;
            byCode = byCode || accepted.starts_with("f.codigofluxo ");
        }
    }
    if (order.empty()) return std::string(kDefaultOrder);
    // The page and its carried balance are two queries; among rows that tie
    // on the user's keys they must still agree on one order, or the running
    // balance jumps between pages.
    if (!byCode) order += ", " + std::string(kTieBreaker);
    return order;
}

std::vector<OrderTerm> OrderTerms(std::string_view sortCols) {
    std::vector<OrderTerm> terms;
    // Kept in a local because the items below are views into it.
    const std::string order = BuildOrderBy(sortCols);
    for (std::string_view item : Split(order, ',')) {
        while (item.starts_with(' ')) item.remove_prefix(1);
        const size_t space = item.rfind(' ');
        terms.push_back({std::string(item.substr(0, space)), item.substr(space + 1) == "DESC"});
        // Every order from BuildOrderBy contains the code, so the terms always end with it.
        if (terms.back().column == "f.codigofluxo") break;
    }
    return terms;
}

}  // namespace orlix::repository
