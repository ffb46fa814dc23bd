/*
 * Holds the fixed cash boxes and chart lines and writes them to the database. BuildLines joins the
 * two seed tables into one numbered list, which ChartLines builds on first use and keeps;
 * CashBoxes keeps its list the same way. WriteCatalog clears the old rows and inserts both lists.
 * The weights stay in memory, where the entry generator uses them to choose boxes and lines.
 */
#include "catalog.h"

#include <fmt/format.h>

namespace orlix::gen {
namespace {

// The weight is a share of the total over both tables, not a percentage: Fornecedores has 40 of
// 305, about 13% of the entries.
struct LineSeed {
    const char* name;
    const char* mnemonic;
    int weight;
};

// Position decides the code, so the revenues take 1 to 15. A line inserted here shifts the codes
// of all lines after it, expenses included.
constexpr LineSeed kRevenues[] = {
    {"Vendas à Vista", "VVISTA", 40},      {"Vendas a Prazo", "VPRAZO", 30},   {"Serviços Prestados", "SERV", 25},
    {"Receitas Financeiras", "RFIN", 6},    {"Aluguéis Recebidos", "ALUGR", 4}, {"Comissões Recebidas", "COMR", 5},
    {"Juros Recebidos", "JUROSR", 3},       {"Rendimento Aplicações", "RAPL", 4}, {"Venda de Ativos", "VATIVO", 1},
    {"Reembolsos", "REEMB", 3},             {"Consultoria", "CONSUL", 5},      {"Royalties", "ROYAL", 1},
    {"Devolução de Compras", "DEVC", 2},    {"Subvenções", "SUBV", 1},         {"Outras Receitas", "OUTREC", 4},
};

// Codes carry on from the revenues, from 16 to 60.
constexpr LineSeed kExpenses[] = {
    {"Fornecedores", "FORN", 40},          {"Salários", "SAL", 12},             {"Pró-labore", "PROLAB", 3},
    {"FGTS", "FGTS", 3},                   {"INSS", "INSS", 3},                 {"Vale Transporte", "VT", 4},
    {"Vale Refeição", "VR", 4},            {"Aluguel", "ALUG", 3},              {"Condomínio", "COND", 3},
    {"Energia Elétrica", "LUZ", 3},        {"Água e Esgoto", "AGUA", 3},        {"Telefone", "TEL", 3},
    {"Internet", "NET", 3},                {"Material de Escritório", "MATESC", 5}, {"Material de Limpeza", "MATLIM", 3},
    {"Combustível", "COMB", 8},            {"Manutenção de Veículos", "MANVEI", 3}, {"Manutenção Predial", "MANPRE", 2},
    {"Seguros", "SEG", 2},                 {"Contabilidade", "CONTAB", 2},      {"Honorários Advocatícios", "ADV", 1},
    {"Marketing", "MKT", 3},               {"Publicidade", "PUBLI", 2},         {"Fretes", "FRETE", 5},
    {"Impostos Federais", "IMPFED", 4},    {"ICMS", "ICMS", 4},                 {"ISS", "ISS", 3},
    {"IPTU", "IPTU", 1},                   {"Tarifas Bancárias", "TARIF", 6},   {"Juros Pagos", "JUROSP", 2},
    {"Consórcios", "PB", 2},               {"Empréstimos", "EMPR", 2},          {"Software e Licenças", "SOFT", 2},
    {"Equipamentos", "EQUIP", 1},          {"Treinamentos", "TREIN", 1},        {"Viagens", "VIAG", 2},
    {"Alimentação", "ALIM", 4},            {"Uniformes", "UNIF", 1},            {"Brindes", "BRIND", 1},
    {"Doações", "DOAC", 1},                {"Cartório", "CART", 1},             {"Correios", "CORR", 2},
    {"Segurança", "SEGUR", 1},             {"Informática", "INFO", 2},          {"Despesas Diversas", "DIV", 5},
};

// Stops the build when a line is added or removed without updating the total of 15 revenues and 45
// expenses.
static_assert(std::size(kRevenues) + std::size(kExpenses) == 60);

// Lighter shades for revenues, warmer ones for expenses.
std::string Colour(char type, int index) {
    static const char* revenue[] = {"#dcfce7", "#d1fae5", "#e0f2fe", "#ecfccb", "#cffafe"};
    static const char* expense[] = {"#fee2e2", "#ffedd5", "#fef9c3", "#fae8ff", "#f1f5f9", "#fce7f3"};
    // The divisors are the array lengths and must change with them. Revenue code 7 gives index 2,
    // expense code 16 gives index 4; colours repeat within a type.
    return type == 'R' ? revenue[index % 5] : expense[index % 6];
}

std::vector<ChartLine> BuildLines() {
    std::vector<ChartLine> lines;
    // One counter runs through both loops, which keeps the codes unique across the two types.
    int code = 1;
    for (const auto& seed : kRevenues) {
        lines.push_back({code, seed.name, seed.mnemonic, 'R', Colour('R', code), seed.weight});
        ++code;
    }
    for (const auto& seed : kExpenses) {
        lines.push_back({code, seed.name, seed.mnemonic, 'D', Colour('D', code), seed.weight});
        ++code;
    }
    return lines;
}

}  // namespace

const std::vector<CashBox>& CashBoxes() {
    // Built on the first call and kept until the program ends, so callers may hold references to
    // the elements. These weights add up to 100 and can be read as percentages.
    static const std::vector<CashBox> boxes = {
        {1, "Caixa Principal", false, 30},   {2, "Banco do Brasil C/C", false, 20},
        {3, "Itaú C/C", false, 15},           {4, "Bradesco C/C", false, 10},
        {5, "Caixa Econômica C/C", false, 6}, {6, "Santander C/C", false, 5},
        {7, "Caixa Loja 2", false, 6},        {8, "Cartão Corporativo", false, 4},
        {9, "Aplicações Financeiras", true, 2}, {10, "Reserva da Diretoria", true, 2},
    };
    return boxes;
}

const std::vector<ChartLine>& ChartLines() {
    static const std::vector<ChartLine> lines = BuildLines();
    return lines;
}

Status WriteCatalog(db::Connection& conn) {
    // Entries go first because they refer to boxes and chart lines by code. Removing the
    // sqlite_sequence rows restarts the automatic numbering, so the first new entry doesn't
    // continue from the deleted ones.
    for (const char* sql : {"DELETE FROM fluxo", "DELETE FROM contas", "DELETE FROM planodecontas",
                            "DELETE FROM sqlite_sequence WHERE name IN ('fluxo', 'contas')"})
        TRY(conn.Exec(sql));
    // Codes are given explicitly, since entries store box.code and must find the same number in
    // contas.
    for (const auto& box : CashBoxes())
        TRY(conn.Exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (?, ?, ?)",
                      {int64_t{box.code}, box.name, int64_t{box.adminOnly ? 1 : 0}}));
    // The one-character type is bound as text, and each line is stored as visible and not reserved
    // to administrators.
    for (const auto& line : ChartLines())
        TRY(conn.Exec(
            "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, Tipo, CorFundo, Administrador, "
            "mostrar) VALUES (?, ?, ?, ?, ?, 0, 1)",
            {int64_t{line.code}, line.name, line.mnemonic, std::string(1, line.type), line.colour}));
    return Ok();
}

}  // namespace orlix::gen
