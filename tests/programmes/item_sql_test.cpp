// The two forms of an item's sum: the display text users read, and the
// executable text whose values are all bound, never written into it. What
// the executable form adds up is checked on rows (ItemSums), not by its text.
#include <gtest/gtest.h>

#include "prog_fixture.h"

namespace orlix::progtest {
namespace {

using models::ProgramacaoItem;
using repository::ItemSQL;
using repository::ProgramacaoRepository;

constexpr const char* kLive = "(excluido = 0 OR excluido = '0' OR excluido = 'N' OR excluido IS NULL)";

// Sets one text field, chosen by pointer to member, and leaves the rest at their defaults, so a
// sum can be tied to that single condition.
ProgramacaoItem With(std::string ProgramacaoItem::*field, const std::string& value) {
    ProgramacaoItem item;
    item.*field = value;
    return item;
}

// The default period is January 2026, and the dates only reach the statement when the item carries
// a date operator. An item without one gives the same text whatever ini and fim hold.
ItemSQL Build(const ProgramacaoItem& item, const std::string& ini = "2026-01-01", const std::string& fim = "2026-01-31",
              bool restrito = false) {
    return ProgramacaoRepository::MontarItemSQL(ini, fim, item, restrito);
}

// The conditions after the fixed head, in both forms.
std::string Conditions(const std::string& text) {
    // The first "WHERE " is the outer one, so the subquery in the restriction rule doesn't shift
    // the cut. Without any match the whole text comes back, and a failed comparison then prints
    // the full statement.
    auto at = text.find("WHERE ");
    return at == std::string::npos ? text : text.substr(at);
}

// Flattens the bound values to text in binding order. A value bound as anything but a string turns
// into "<?>", so comparing with a list of plain strings also checks that codes and dates are bound
// as text.
std::vector<std::string> ArgTexts(const db::Args& args) {
    std::vector<std::string> out;
    for (const auto& a : args) out.push_back(std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : "<?>");
    return out;
}

// Fills one field of every kind of condition that the sample needs and pins layout, order and
// arguments together. The "<=" on 2026-01-31 becomes "<" on 2026-02-01, and that shifted day is
// also what gets bound.
TEST(MontarItemSQL, SampleItemGivesTheNineLineStatement) {
    ProgramacaoItem item;
    item.CampoTabela = "valorentrada";
    item.CondDtOcorIni = ">=";
    item.CondDtOcorFim = "<=";
    item.PlanoDeContas = "1,2,3";
    item.Contas = "1,2,3,4";
    item.Confirmacao = "1";
    ItemSQL sql = Build(item);
    EXPECT_EQ(sql.Display,
              "SELECT\n"
              "    COALESCE(SUM(valorentrada), 0) AS soma\n"
              "FROM fluxo\n"
              "WHERE (excluido = 0 OR excluido = '0' OR excluido = 'N' OR excluido IS NULL)\n"
              "  AND dataocorrencia >= '2026-01-01'\n"
              "  AND dataocorrencia < '2026-02-01'\n"
              "  AND codigoplanodecontas IN (1, 2, 3)\n"
              "  AND codigocontas IN (1, 2, 3, 4)\n"
              "  AND confirmacao = '1';");
    // Arguments follow the order of the conditions in the text: two dates, three plan codes, four
    // box codes, then the confirmation. A condition moved without its arguments would bind values
    // to the wrong columns.
    EXPECT_EQ(ArgTexts(sql.Args),
              (std::vector<std::string>{"2026-01-01", "2026-02-01", "1", "2", "3", "1", "2", "3", "4", "1"}));
}

// The field name can't be bound, so it is matched against four accepted spellings and never copied
// into the text. Everything else falls back to valorentrada, including the empty string and
// "VALORSAIDA", because the match is case-sensitive.
TEST(MontarItemSQL, AmountExpressionFollowsCampoTabela) {
    // The statement shown sums the figures; the one that runs sums cents.
    struct Case {
        std::string campo, sum;
    } cases[] = {
        {"valorentrada", "valorentrada"},
        {"", "valorentrada"},
        {"VALORSAIDA", "valorentrada"},
        {"valorsaida", "valorsaida"},
        {"valorentrada-valorsaida", "valorentrada - valorsaida"},
        {"valorsaida-valorentrada", "valorsaida - valorentrada"},
        {"valorentrada); DROP TABLE fluxo; --", "valorentrada"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.campo);
        ProgramacaoItem item;
        item.CampoTabela = c.campo;
        ItemSQL sql = Build(item);
        // With no other field set, only the live-entry condition remains, and it binds nothing.
        const std::string tail = "\nFROM fluxo\nWHERE " + std::string(kLive) + ";";
        EXPECT_EQ(sql.Display, "SELECT\n    COALESCE(SUM(" + c.sum + "), 0) AS soma" + tail);
        EXPECT_TRUE(sql.Args.empty());
    }
}

// Operators are rewritten as bounds on whole days, so a time of day stored in the column can't
// push a row out. For 2026-01-01, "<=" becomes "< 2026-01-02" and ">" becomes ">= 2026-01-02". The
// Ini fields compare with the first date and the Fim fields with the last. An operator outside the
// five known ones drops its condition, even " >" with a leading space.
TEST(MontarItemSQL, EachDateOperatorAndFieldOrOmitted) {
    struct Case {
        std::string ProgramacaoItem::*field;
        std::string op;
        std::string display;  // "" when the condition is dropped
    } cases[] = {
        {&ProgramacaoItem::CondDtMovIni, ">=", "datamovimento >= '2026-01-01'"},
        {&ProgramacaoItem::CondDtMovIni, "<=", "datamovimento < '2026-01-02'"},
        {&ProgramacaoItem::CondDtMovIni, ">", "datamovimento >= '2026-01-02'"},
        {&ProgramacaoItem::CondDtMovIni, "<", "datamovimento < '2026-01-01'"},
        {&ProgramacaoItem::CondDtMovIni, "=", "datamovimento >= '2026-01-01'\n  AND datamovimento < '2026-01-02'"},
        {&ProgramacaoItem::CondDtMovFim, "<", "datamovimento < '2026-01-31'"},
        {&ProgramacaoItem::CondDtOcorIni, ">", "dataocorrencia >= '2026-01-02'"},
        {&ProgramacaoItem::CondDtOcorFim, "=", "dataocorrencia >= '2026-01-31'\n  AND dataocorrencia < '2026-02-01'"},
        {&ProgramacaoItem::CondDtMovIni, "=>", ""},
        {&ProgramacaoItem::CondDtMovFim, "==", ""},
        {&ProgramacaoItem::CondDtOcorIni, " >", ""},
        {&ProgramacaoItem::CondDtOcorFim, "<>", ""},
        {&ProgramacaoItem::CondDtOcorFim, "", ""},
        {&ProgramacaoItem::CondDtMovIni, "; DELETE FROM fluxo", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.op + "' -> " + c.display);
        ProgramacaoItem item;
        item.*c.field = c.op;
        ItemSQL sql = Build(item);
        // A dropped condition must leave no argument behind either, or the count of placeholders
        // and of values would differ.
        if (c.display.empty()) {
            EXPECT_EQ(Conditions(sql.Display), std::string("WHERE ") + kLive + ";");
            EXPECT_TRUE(sql.Args.empty());
            continue;
        }
        EXPECT_EQ(Conditions(sql.Display), std::string("WHERE ") + kLive + "\n  AND " + c.display + ";");
        // Equality spans one day with a lower and an upper bound, so it binds two dates where the
        // other operators bind one.
        EXPECT_EQ(sql.Args.size(), c.op == "=" ? 2u : 1u);
    }
}

// An empty date has no following day to move to, so the operator is shown as chosen: ">" stays ">"
// and "<=" stays "<=", each against a named marker. With real dates the same two would read ">="
// and "<" on the next day.
TEST(MontarItemSQL, EmptyDatesShowAsMarkers) {
    ProgramacaoItem item;
    item.CondDtMovIni = ">=";
    item.CondDtMovFim = "<";
    item.CondDtOcorIni = ">";
    item.CondDtOcorFim = "<=";
    ItemSQL sql = Build(item, "", "");
    EXPECT_EQ(Conditions(sql.Display), std::string("WHERE ") + kLive +
                                           "\n  AND datamovimento >= :data_inicial"
                                           "\n  AND datamovimento < :data_final"
                                           "\n  AND dataocorrencia > :data_inicial"
                                           "\n  AND dataocorrencia <= :data_final;");
    // Only one date missing: the other still shows quoted.
    sql = Build(item, "2026-03-01", "");
    EXPECT_NE(sql.Display.find("datamovimento >= '2026-03-01'"), std::string::npos);
    EXPECT_NE(sql.Display.find("datamovimento < :data_final"), std::string::npos);
}

// Lists are split at commas, each piece is trimmed and blank pieces vanish, so " 3, , 5 " gives 3
// and 5. A list with nothing left, such as " , ,", adds no condition at all, because an empty IN
// () would match no row.
TEST(MontarItemSQL, CodeListsAreTrimmedAndEmptyPiecesDropped) {
    struct Case {
        std::string plano, contas, display;
        std::vector<std::string> args;
    } cases[] = {
        {" 3, , 5 ", "", "codigoplanodecontas IN (3, 5)", {"3", "5"}},
        {"", "4", "codigocontas IN (4)", {"4"}},
        {" , ,", "", "", {}},
        {"7", " 1 ,2", "codigoplanodecontas IN (7)\n  AND codigocontas IN (1, 2)", {"7", "1", "2"}},
        {"1) OR (1=1", "", "codigoplanodecontas IN (1) OR (1=1)", {"1) OR (1=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plano + " / " + c.contas);
        ProgramacaoItem item;
        item.PlanoDeContas = c.plano;
        item.Contas = c.contas;
        ItemSQL sql = Build(item);
        std::string want = std::string("WHERE ") + kLive + (c.display.empty() ? "" : "\n  AND " + c.display) + ";";
        EXPECT_EQ(Conditions(sql.Display), want);
        EXPECT_EQ(ArgTexts(sql.Args), c.args);
        // "1) OR (1=1" holds no comma and stays a single piece. It shows up verbatim in the
        // display text, while the executable text must not contain it, since there it is one bound
        // value.
        EXPECT_EQ(sql.Executable.find("OR (1=1"), std::string::npos);
    }
}

// Document and history values are folded before use, so "NF'10" is bound as "nf'10" and "água" as
// "agua". Quote doubling belongs to the display literal alone: a doubled quote in a bound value
// would be searched for as two characters. The history value gets its % signs as part of the
// argument.
TEST(MontarItemSQL, TextValuesQuotedWithQuotesDoubledInDisplayOnly) {
    ProgramacaoItem item;
    item.Confirmacao = "0";
    item.NumeroDocumento = "NF'10";
    item.Historico = "copo d'água";
    ItemSQL sql = Build(item);
    EXPECT_EQ(Conditions(sql.Display), std::string("WHERE ") + kLive +
                                           "\n  AND confirmacao = '0'"
                                           "\n  AND fold(numerodocumento) = 'nf''10'"
                                           "\n  AND fold(historico) LIKE '%copo d''agua%' ESCAPE '\\';");
    EXPECT_EQ(ArgTexts(sql.Args), (std::vector<std::string>{"0", "nf'10", "%copo d'agua%"}));
}

// The rule stands between the live-entry condition and the item's own conditions, and it holds no
// bound value. Rows with a null or zero box stay visible, as do boxes whose administrador is null
// or zero.
TEST(MontarItemSQL, RestrictionAddsTheReservedBoxRuleSecond) {
    ProgramacaoItem item;
    item.CondDtMovIni = ">=";
    std::string rule =
        "(codigocontas IS NULL OR codigocontas = 0 OR codigocontas IN (SELECT codigocontas FROM contas WHERE "
        "administrador IS NULL OR administrador = 0))";
    for (bool restrito : {false, true}) {
        SCOPED_TRACE(restrito);
        ItemSQL sql = Build(item, "2026-01-01", "2026-01-31", restrito);
        std::string want = std::string("WHERE ") + kLive + (restrito ? "\n  AND " + rule : "") +
                           "\n  AND datamovimento >= '2026-01-01';";
        EXPECT_EQ(Conditions(sql.Display), want);
    }
}

// Whatever the item and the request hold, the executable text depends only
// on which conditions are present: every value travels as an argument.
TEST(MontarItemSQL, ExecutableTextCarriesNoValue) {
    // Builds items that all have the same conditions, whatever v holds. The plan list repeats v,
    // so it gives two pieces for any v without a comma, and the hostile text has none. A comma in
    // it would change the number of placeholders and make the comparison meaningless.
    auto shaped = [](const std::string& v) {
        ProgramacaoItem item;
        item.CampoTabela = "valorsaida";
        item.CondDtMovIni = ">=";
        item.CondDtOcorFim = "<";
        item.PlanoDeContas = v + "," + v;
        item.Contas = v;
        item.Confirmacao = v;
        item.NumeroDocumento = v;
        item.Historico = v;
        return item;
    };
    std::string hostile = "1'); DROP TABLE fluxo; --";
    // The dates are hostile as well, so text that isn't a date at all has to travel as an argument
    // too.
    ItemSQL bad = Build(shaped(hostile), hostile, "' OR '1'='1");
    ItemSQL plain = Build(shaped("9"), "2026-01-01", "2026-01-31");
    EXPECT_EQ(bad.Executable, plain.Executable);
    EXPECT_EQ(bad.Args.size(), plain.Args.size());
    EXPECT_EQ(bad.Executable.find("DROP"), std::string::npos);
    // The display text does show the typed value, which proves that the hostile input got as far
    // as the builder.
    EXPECT_NE(bad.Display.find("DROP"), std::string::npos);
}

// Runs the executable form against real rows, each test starting from an empty ledger.
class ItemSums : public ProgDb {};

// An item without conditions ignores the period, so the 2020 entry counts and empty dates change
// nothing: 100 + 20 + 3 = 123. The entries marked "S" and "1" are big enough to show at once if
// either slipped in.
TEST_F(ItemSums, BareItemSumsEntriesOfEveryLiveEntry) {
    Add({.entrada = 100});
    Add({.entrada = 20, .excluido = "0"});
    Add({.data = "2020-05-05 08:00:00", .entrada = 3});
    Add({.entrada = 1000, .excluido = "S"});
    Add({.entrada = 1000, .excluido = "1"});
    EXPECT_EQ(Sum({}), 123);
    EXPECT_EQ(Sum({}, "", ""), 123);
}

TEST_F(ItemSums, DifferencesAndEmptySelection) {
    Add({.entrada = 100, .saida = 0});
    Add({.entrada = 0, .saida = 30});  // 100 in and 30 out: the differences are +70 and -70
    struct Case {
        std::string campo;
        double want;
    } cases[] = {
        {"valorentrada", 100}, {"valorsaida", 30}, {"valorentrada-valorsaida", 70}, {"valorsaida-valorentrada", -70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.campo);
        ProgramacaoItem item;
        item.CampoTabela = c.campo;
        EXPECT_EQ(Sum(item), c.want);
    }
    // No row has this document, so SUM yields NULL and COALESCE turns it into 0 instead of a
    // missing result.
    ProgramacaoItem none;
    none.NumeroDocumento = "nenhum";
    EXPECT_EQ(Sum(none), 0);
}

// Dates compare as calendar days: the period's last day counts in full.
TEST_F(ItemSums, DatesCompareAsCalendarDays) {
    Add({.data = "2026-01-01 00:00:00", .entrada = 1});
    Add({.data = "2026-01-15 10:00:00", .entrada = 10});
    Add({.data = "2026-01-31 09:00:00", .entrada = 100});
    Add({.data = "2026-02-01 09:00:00", .entrada = 1000});
    Add({.data = "2026-01-20", .entrada = 10000});  // a bare day is on its day too
    struct Case {
        std::string ini, fim;
        double want;
    } cases[] = {
        {">=", "<=", 10111},  // both ends' days in full
        {">", "<", 10010},    // both ends' days out
        {"=", "", 1},         // the start day
        {"", "=", 100},       // the end day, whatever the hour
        {"", ">", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini + " " + c.fim);
        // Add writes the same moment into both date columns unless told otherwise, so the same
        // case and total serve the movement and the occurrence conditions.
        ProgramacaoItem mov;
        mov.CondDtMovIni = c.ini;
        mov.CondDtMovFim = c.fim;
        EXPECT_EQ(Sum(mov), c.want);
        ProgramacaoItem ocor;
        ocor.CondDtOcorIni = c.ini;
        ocor.CondDtOcorFim = c.fim;
        EXPECT_EQ(Sum(ocor), c.want);
    }
    ProgramacaoItem exact;
    exact.CondDtMovIni = "=";
    // The end date can be empty because no Fim operator is set. The stored value has no time part
    // and still has to match its day.
    EXPECT_EQ(Sum(exact, "2026-01-20", ""), 10000);
    EXPECT_EQ(Sum(exact, "2026-01-31 18:00:00", ""), 100);  // a day with a time still means that day
}

// The movement falls in December and the occurrence in January. The occurrence conditions find the
// row, giving 5, while a movement condition from 1 January on finds none, giving 0.
TEST_F(ItemSums, OccurrenceDateIsNotTheMovementDate) {
    Add({.data = "2025-12-20 10:00:00", .entrada = 5, .ocorrencia = "2026-01-10 10:00:00"});
    ProgramacaoItem item;
    item.CondDtOcorIni = ">=";
    item.CondDtOcorFim = "<=";
    EXPECT_EQ(Sum(item), 5);
    item = {};
    item.CondDtMovIni = ">=";
    EXPECT_EQ(Sum(item), 0);
}

// Again one power of ten per row, so 11 means the rows with plans 3 and 5. The rows are paired to
// expose loose matching: "NF-1" beside "NF-10" for a prefix match, and "x_y" beside "xzy" for an
// underscore taken as a wildcard, which would give 110 instead of 10.
TEST_F(ItemSums, CodesConfirmationDocumentAndHistory) {
    Add({.entrada = 1,
         .plano = int64_t{3},
         .confirmacao = int64_t{1},
         .documento = "NF-1",
         .historico = "Copo d'água"});
    Add({.entrada = 10, .plano = int64_t{5}, .confirmacao = int64_t{0}, .documento = "NF-10", .historico = "x_y"});
    Add({.entrada = 100, .caixa = int64_t{2}, .plano = int64_t{4}, .confirmacao = nullptr, .historico = "xzy"});
    struct Case {
        std::string label;
        ProgramacaoItem item;
        double want;
    } cases[] = {
        {"codes with blanks", With(&ProgramacaoItem::PlanoDeContas, " 3, , 5 "), 11},
        {"boxes", With(&ProgramacaoItem::Contas, "2"), 100},
        {"confirmed", With(&ProgramacaoItem::Confirmacao, "1"), 1},
        {"open leaves out NULL", With(&ProgramacaoItem::Confirmacao, "0"), 10},
        {"document is whole, case ignored", With(&ProgramacaoItem::NumeroDocumento, "nf-1"), 1},
        {"history with a quote, case and accents ignored", With(&ProgramacaoItem::Historico, "COPO D'ÁGUA"), 1},
        {"history without the accent", With(&ProgramacaoItem::Historico, "copo d'agua"), 1},
        {"underscore is itself", With(&ProgramacaoItem::Historico, "x_y"), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Sum(c.item), c.want);
    }
}

// Only box 5 is reserved, so the restriction takes 10 off 111. The row without a box survives
// because the rule accepts NULL explicitly; a bare IN would drop it.
TEST_F(ItemSums, RestrictionHidesReservedBoxesOnly) {
    AddBox(1, false);
    AddBox(5, true);
    Add({.entrada = 1, .caixa = int64_t{1}});
    Add({.entrada = 10, .caixa = int64_t{5}});
    Add({.entrada = 100, .caixa = nullptr});
    EXPECT_EQ(Sum({}, "2026-01-01", "2026-01-31", false), 111);
    EXPECT_EQ(Sum({}, "2026-01-01", "2026-01-31", true), 101);
}

// Hands over a statement naming a column that fluxo doesn't have. The failure must come back as an
// error that names the column, not as a sum of 0, which would look like an empty selection.
TEST_F(ItemSums, StatementThatCannotRunIsAnError) {
    auto v = repo_->ExecuteItemSQL({"", "SELECT COALESCE(SUM(nada), 0) AS soma FROM fluxo;", {}});
    ASSERT_FALSE(v);
    EXPECT_NE(v.error().message.find("nada"), std::string::npos) << v.error().message;
}

}  // namespace
}  // namespace orlix::progtest
