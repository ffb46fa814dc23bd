// The cell conversions and the header matching of the legacy import.
#include <gtest/gtest.h>

#include "internal/repository/fluxo_import.h"

namespace orlix::repository {
namespace {

// "null", "int:1", "real:0", "text:abc": the value and the kind it is bound as.
std::string Show(const db::Arg& v) {
    // The kinds are tried in turn, and the last line takes whatever is left as a string. std::get
    // throws if the value holds some other kind, so a new kind of Arg needs its own line here.
    if (std::holds_alternative<std::nullptr_t>(v)) return "null";
    if (auto* i = std::get_if<int64_t>(&v)) return "int:" + std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return "real:" + std::to_string(*d);
    return "text:" + std::get<std::string>(v);
}

// Money and dates come back as text in a normal form, and only flags become integers. In the money
// cases with a comma, dots are dropped and the comma becomes the decimal point: "1.234.567,89"
// gives 1234567.89, and "1,234.56" gives 1.23456.
TEST(NormalizeValueForDb, ConvertsByColumnKind) {
    struct Case {
        // Slashed dates are read day first. A two-digit year of 70 becomes 1970 and 69 becomes
        // 2069. Text without exactly three slashed parts, such as "5/3", is left as it came.
        const char* cell;
        const char* type;
        // The name can decide where the type does not: "ValorExtra" is money and "DataBaixa" a
        // date although both are VARCHAR(20). Case in the name does not matter.
        const char* name;
        // Includes the kind, so a flag stored as the text "1" instead of the integer 1 would fail.
        const char* want;
    } cases[] = {
        // money: by declared type or by a name beginning with "valor"
        {"R$ 1.234,56", "FLOAT", "valorentrada", "text:1234.56"},
        {"12,5", "FLOAT", "valorsaida", "text:12.5"},
        {"$300", "FLOAT", "valorsaida", "text:300"},
        {"1,234.56", "FLOAT", "valorsaida", "text:1.23456"},
        {"1.234.567,89", "DOUBLE", "saldo", "text:1234567.89"},
        {"3,2", "REAL", "preco", "text:3.2"},
        {"R$  7,00 ", "VARCHAR(20)", "ValorExtra", "text:7.00"},
        // dates: by declared type (DATE or TIME) or a name beginning with "data"
        {"05/03/2024", "DATETIME", "datamovimento", "text:2024-03-05"},
        {"5/3/24 14:30", "DATETIME", "datacadastro", "text:2024-03-05 14:30"},
        {"1/2/70", "DATETIME", "dataocorrencia", "text:1970-02-01"},
        {"1/2/69", "DATETIME", "dataocorrencia", "text:2069-02-01"},
        {"29/02/2024 00:00:00", "DATETIME", "datamovimento", "text:2024-02-29 00:00:00"},
        {"5/3/24  14:30 extra", "TIMESTAMP", "quando", "text:2024-03-05 14:30"},
        {"2024-03-05 10:00:00", "DATETIME", "datamovimento", "text:2024-03-05 10:00:00"},
        {"5/3", "DATETIME", "datamovimento", "text:5/3"},
        {"1/2/3/2024", "DATETIME", "datamovimento", "text:1/2/3/2024"},
        {"ontem cedo", "DATE", "dia", "text:ontem cedo"},
        {"05/03/2024", "VARCHAR(20)", "DataBaixa", "text:2024-03-05"},
        {"05/03/2024", "DATETIME", "valordata", "text:2024-03-05"},  // the date rule comes first
        // flags: BOOL types and the column "excluido"
        {"Sim", "BOOLEAN", "mostrar", "int:1"},
        {"TRUE", "BOOLEAN", "mostrar", "int:1"},
        {"1", "BOOLEAN", "administrador", "int:1"},
        {"S", "CHAR(1)", "excluido", "int:1"},
        {"N", "CHAR(1)", "Excluido", "int:0"},
        {"nao", "BOOLEAN", "mostrar", "int:0"},
        {"False", "BOOLEAN", "mostrar", "int:0"},
        {"0", "BOOLEAN", "mostrar", "int:0"},
        {"talvez", "BOOLEAN", "mostrar", "text:talvez"},
        // anything else stays as it came
        {"05/03/2024", "VARCHAR(20)", "numerodocumento", "text:05/03/2024"},
        {" 1,5 ", "VARCHAR(200)", "historico", "text: 1,5 "},
        {"S", "VARCHAR(1)", "tipo", "text:S"},
    };
    for (const auto& c : cases) {
        // Several cells occur more than once with different types, so the trace needs all three
        // inputs to point to one case.
        SCOPED_TRACE(std::string(c.cell) + " | " + c.type + " | " + c.name);
        EXPECT_EQ(Show(normalizeValueForDb(c.cell, c.type, c.name)), c.want);
    }
}

TEST(MatchHeader, MatchesTrimmedLowerCasedNamesWithoutQuotesOrBrackets) {
    std::vector<ColumnInfo> columns = {
        {"codigofluxo", "INTEGER", true},
        {"historico", "VARCHAR(200)", false},
        {"valorentrada", "FLOAT", false},
        {"CodigoPlanoDeContas", "INTEGER", false},
    };
    std::vector<std::string> header = {
        "\"CodigoFluxo\"", "CentroCusto", "[Historico]", "  valorEntrada  ", "codigoplanodecontas", "'[x]'", "",
    };
    // "CentroCusto", "'[x]'" and the empty name match no column and are dropped without an error.
    auto got = MatchHeader(header, columns);
    struct Want {
        // The position in the file's header, not in the result. It jumps from 0 to 2 because the
        // unmatched "CentroCusto" sits at 1, and cells are picked from a record by this number.
        size_t index;
        // The name is given in the table's own spelling: the header's "codigoplanodecontas" comes
        // back as "CodigoPlanoDeContas".
        const char* column;
        const char* type;
        bool pk;
    } want[] = {
        {0, "codigofluxo", "INTEGER", true},
        {2, "historico", "VARCHAR(200)", false},
        {3, "valorentrada", "FLOAT", false},
        {4, "CodigoPlanoDeContas", "INTEGER", false},
    };
    // Fatal, because the loop below uses the same index for both lists and would run past the end
    // of want.
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].column);
        EXPECT_EQ(got[i].SourceIndex, want[i].index);
        EXPECT_EQ(got[i].DbColName, want[i].column);
        EXPECT_EQ(got[i].ColType, want[i].type);
        EXPECT_EQ(got[i].IsPK, want[i].pk);
    }
}

TEST(ImportTableName, AcceptsOnlyTheFourTablesInAnyCaseAndPadding) {
    // A refusal would show up as "-", which is no table's name.
    EXPECT_EQ(ImportTableName(" FLUXO ").value_or("-"), "fluxo");
    EXPECT_EQ(ImportTableName("PlanoSubContas").value_or("-"), "planosubcontas");
    // Names have to match in full after trimming: "fluxo;" is refused, not cut down to "fluxo",
    // and the empty name is refused too.
    for (const char* refused : {"usuarios", "configuracoes", "", "fluxo;", "sqlite_master"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(ImportTableName(refused));
    }
}

}  // namespace
}  // namespace orlix::repository
