// One programme item as one aggregate statement over fluxo. Both forms are
// built side by side from the same pieces so they cannot drift apart: the
// display form shows values inline, the executable form binds them.
#include <array>
#include <string>

#include "internal/core/ascii.h"
#include "internal/core/clock.h"
#include "internal/core/money.h"
#include "internal/db/search_text.h"
#include "internal/repository/fluxo_filters.h"
#include "internal/repository/programacao_repository.h"

namespace orlix::repository {
namespace {

using models::ProgramacaoItem;

constexpr std::array<std::string_view, 5> kOperators = {">=", "<=", ">", "<", "="};

std::string_view SumExpression(std::string_view campo) {
    if (campo == "valorsaida") return "valorsaida";
    if (campo == "valorentrada-valorsaida") return "valorentrada - valorsaida";
    if (campo == "valorsaida-valorentrada") return "valorsaida - valorentrada";
    return "valorentrada";
}

bool IsOperator(std::string_view op) {
    for (auto known : kOperators)
        if (op == known) return true;
    return false;
}

std::vector<std::string> SplitCodes(std::string_view list) {
    std::vector<std::string> codes;
    while (true) {
        size_t comma = list.find(',');
        std::string_view piece = core::TrimAsciiSpace(list.substr(0, comma));
        if (!piece.empty()) codes.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return codes;
}

std::string Quoted(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// The conditions in both forms, collected in order.
class Conditions {
public:
    explicit Conditions(ItemSQL& out) : out_(out) {}

    void AddFixed(std::string_view text) { Add(std::string(text), std::string(text)); }

    // A calendar-day comparison on a date-and-time column. A day's stored
    // texts run from the bare "D" to anything before the next day ("D
    // 10:00:00", "DT10:00:00"), so each operator is phrased on [D, next day)
    // (core::FromDay and friends); the column stays bare so its index still
    // serves. A bound that is no day is compared as typed.
    void AddDay(std::string_view column, std::string_view op, std::string_view date, std::string_view marker) {
        const auto day = core::ParseIsoDay(date.substr(0, 10));
        const std::string col(column);
        if (!day) {
            AddComparison(col, std::string(op), std::string(date), marker, date.empty());
            return;
        }
        const std::string first = core::IsoDay(*day), next = core::IsoDay(core::AddDays(*day, 1));
        if (op == "=") {
            AddComparison(col, ">=", first, marker, false);
            AddComparison(col, "<", next, marker, false);
        } else if (op == "<=" || op == ">") {
            AddComparison(col, op == "<=" ? "<" : ">=", next, marker, false);
        } else {
            AddComparison(col, std::string(op), first, marker, false);
        }
    }

    void AddCodes(std::string_view column, const std::vector<std::string>& codes) {
        std::string shown, marks;
        for (const auto& code : codes) {
            if (!marks.empty()) shown += ", ", marks += ", ";
            shown += code;
            marks += "?";
            out_.Args.emplace_back(code);
        }
        std::string lead = std::string(column) + " IN (";
        Add(lead + shown + ")", lead + marks + ")");
    }

    // A search condition with one "?", shown with its value in place.
    void AddSearch(db::TextCondition cond) {
        std::string display = cond.sql;
        display.replace(display.find('?'), 1, Quoted(cond.arg));
        Add(std::move(display), cond.sql);
        out_.Args.emplace_back(std::move(cond.arg));
    }
    void AddText(std::string_view column, std::string_view op, const std::string& value) {
        std::string lead = std::string(column) + " " + std::string(op) + " ";
        Add(lead + Quoted(value), lead + "?");
        out_.Args.emplace_back(value);
    }

private:
    void AddComparison(const std::string& column, const std::string& op, const std::string& value,
                       std::string_view marker, bool showMarker) {
        const std::string lead = column + " " + op + " ";
        Add(lead + (showMarker ? std::string(marker) : Quoted(value)), lead + "?");
        out_.Args.emplace_back(value);
    }

    void Add(std::string display, std::string executable) {
        const char* joint = first_ ? "WHERE " : "\n  AND ";
        first_ = false;
        out_.Display += joint + display;
        out_.Executable += joint + executable;
    }

    ItemSQL& out_;
    bool first_ = true;
};

void AddDateConditions(Conditions& c, const ProgramacaoItem& item, std::string_view ini, std::string_view fim) {
    struct DateRule {
        std::string_view column;
        const std::string& op;
        std::string_view date;
        std::string_view marker;
    };
    const DateRule rules[] = {
        {"datamovimento", item.CondDtMovIni, ini, ":data_inicial"},
        {"datamovimento", item.CondDtMovFim, fim, ":data_final"},
        {"dataocorrencia", item.CondDtOcorIni, ini, ":data_inicial"},
        {"dataocorrencia", item.CondDtOcorFim, fim, ":data_final"},
    };
    for (const auto& r : rules)
        if (IsOperator(r.op)) c.AddDay(r.column, r.op, r.date, r.marker);
}

}  // namespace

ItemSQL ProgramacaoRepository::MontarItemSQL(std::string_view dataInicial, std::string_view dataFinal,
                                             const ProgramacaoItem& item, bool restrito) {
    ItemSQL out;
    // The statement shown sums the figures as the user thinks of them; the
    // one that runs sums whole cents, exact however many entries it adds.
    const std::string_view sum = SumExpression(item.CampoTabela);
    out.Display = "SELECT\n    COALESCE(SUM(" + std::string(sum) + "), 0) AS soma\nFROM fluxo\n";
    out.Executable = "SELECT\n    COALESCE(" + core::SqlCentsSum(sum) + ", 0) AS soma\nFROM fluxo\n";

    Conditions c(out);
    c.AddFixed(LiveCondition(""));  // the ledger's own rules, for the unaliased table
    if (restrito) c.AddFixed(VisibleBoxCondition(""));
    AddDateConditions(c, item, dataInicial, dataFinal);
    if (auto codes = SplitCodes(item.PlanoDeContas); !codes.empty()) c.AddCodes("codigoplanodecontas", codes);
    if (auto codes = SplitCodes(item.Contas); !codes.empty()) c.AddCodes("codigocontas", codes);
    if (!item.Confirmacao.empty()) c.AddText("confirmacao", "=", item.Confirmacao);
    if (!item.NumeroDocumento.empty()) c.AddSearch(db::EqualsText("numerodocumento", item.NumeroDocumento));
    if (!item.Historico.empty()) c.AddSearch(db::ContainsText("historico", item.Historico));

    out.Display += ";";
    out.Executable += ";";
    return out;
}

Expected<double> ProgramacaoRepository::ExecuteItemSQL(const ItemSQL& sql) {
    core::Money soma;
    auto lease = holder_.Use();
    TRY(lease->Query(sql.Executable, sql.Args, [&](const db::Row& r) -> Status {
        soma = r.Cents(0);
        return Ok();
    }));
    return soma.ToStored();
}

}  // namespace orlix::repository
