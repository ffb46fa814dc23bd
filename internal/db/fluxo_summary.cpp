#include "internal/db/fluxo_summary.h"

#include <chrono>
#include <fmt/format.h>

#include "internal/core/ledger_rules.h"
#include "internal/core/log.h"

namespace orlix::db {
namespace {

// Raised whenever a key expression or the layout changes: a file with another
// number has its summary rebuilt when opened.
constexpr int64_t kSummaryVersion = 2;

constexpr std::string_view kTriggers[] = {"fluxo_resumo_inclui", "fluxo_resumo_altera", "fluxo_resumo_exclui"};

// Declared as in fluxo, so the codes keep the same affinity and compare with
// the filters' arguments exactly as the ledger's columns do.
constexpr std::string_view kCreateTable = R"(CREATE TABLE fluxo_resumo (
    mes TEXT,
    codigocontas INTEGER,
    codigoplanodecontas INTEGER,
    confirmado INTEGER NOT NULL,
    situacao INTEGER NOT NULL,
    quantidade INTEGER NOT NULL,
    entradas INTEGER NOT NULL,
    saidas INTEGER NOT NULL,
    positivas_qtd INTEGER NOT NULL,
    positivas INTEGER NOT NULL
))";

std::string Col(std::string_view t, std::string_view name) { return std::string(t) + std::string(name); }

std::string Confirmed(std::string_view t) {
    const std::string c = Col(t, "confirmacao");
    return "(CASE WHEN " + c + " = 1 THEN 1 WHEN " + c + " = 0 OR " + c + " IS NULL THEN 0 ELSE 2 END)";
}

std::string State(std::string_view t) {
    return "(CASE WHEN " + core::DeletedCondition(t) + " THEN 1 WHEN " + core::LiveCondition(t) + " THEN 0 ELSE 2 END)";
}

// Whole cents of one amount as the ledger's sums take it (NULL adds nothing).
std::string RowCents(std::string_view t, std::string_view column) {
    return "COALESCE(ROUND(" + Col(t, column) + " * 100), 0)";
}

// Entries with a positive exit, and their exits: the ABC curve counts only those.
std::string PositiveExit(std::string_view t) {
    return "(CASE WHEN " + Col(t, "valorsaida") + " > 0 THEN 1 ELSE 0 END)";
}
std::string PositiveExitCents(std::string_view t) {
    return "(CASE WHEN " + Col(t, "valorsaida") + " > 0 THEN " + RowCents(t, "valorsaida") + " ELSE 0 END)";
}

// The summary row of the entry named by `t` ("NEW." or "OLD.").
std::string KeyMatch(std::string_view t) {
    return "mes IS " + SummaryMonth(Col(t, "datamovimento")) + " AND codigocontas IS " + Col(t, "codigocontas") +
           " AND codigoplanodecontas IS " + Col(t, "codigoplanodecontas") + " AND confirmado = " + Confirmed(t) +
           " AND situacao = " + State(t);
}

std::string AddRow(std::string_view t) {
    return "INSERT INTO fluxo_resumo (mes, codigocontas, codigoplanodecontas, confirmado, situacao, quantidade, "
           "entradas, saidas, positivas_qtd, positivas) SELECT " +
           SummaryMonth(Col(t, "datamovimento")) + ", " + Col(t, "codigocontas") + ", " +
           Col(t, "codigoplanodecontas") + ", " + Confirmed(t) + ", " + State(t) +
           ", 0, 0, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM fluxo_resumo WHERE " + KeyMatch(t) +
           ");\n"
           "UPDATE fluxo_resumo SET quantidade = quantidade + 1, entradas = entradas + " +
           RowCents(t, "valorentrada") + ", saidas = saidas + " + RowCents(t, "valorsaida") +
           ", positivas_qtd = positivas_qtd + " + PositiveExit(t) + ", positivas = positivas + " +
           PositiveExitCents(t) + " WHERE " + KeyMatch(t) + ";\n";
}

std::string RemoveRow(std::string_view t) {
    return "UPDATE fluxo_resumo SET quantidade = quantidade - 1, entradas = entradas - " + RowCents(t, "valorentrada") +
           ", saidas = saidas - " + RowCents(t, "valorsaida") + ", positivas_qtd = positivas_qtd - " + PositiveExit(t) +
           ", positivas = positivas - " + PositiveExitCents(t) + " WHERE " + KeyMatch(t) +
           ";\nDELETE FROM fluxo_resumo WHERE quantidade = 0 AND " + KeyMatch(t) + ";\n";
}

// Edits that touch none of the summed columns (history, notes, user) leave
// the summary alone.
std::string TriggersSql() {
    return "CREATE TRIGGER fluxo_resumo_inclui AFTER INSERT ON fluxo BEGIN\n" + AddRow("NEW.") +
           "END;\n"
           "CREATE TRIGGER fluxo_resumo_altera AFTER UPDATE OF datamovimento, codigocontas, codigoplanodecontas, "
           "confirmacao, excluido, valorentrada, valorsaida ON fluxo BEGIN\n" +
           RemoveRow("OLD.") + AddRow("NEW.") +
           "END;\n"
           "CREATE TRIGGER fluxo_resumo_exclui AFTER DELETE ON fluxo BEGIN\n" +
           RemoveRow("OLD.") + "END;\n";
}

// The summary counted afresh from the ledger, in the table's column order.
std::string FreshSummarySql() {
    return "SELECT " + SummaryMonth("datamovimento") + " AS m, codigocontas, codigoplanodecontas, " + Confirmed("") +
           " AS c, " + State("") +
           " AS s, COUNT(*), CAST(TOTAL(ROUND(valorentrada * 100)) AS INTEGER), "
           "CAST(TOTAL(ROUND(valorsaida * 100)) AS INTEGER), SUM(" +
           PositiveExit("") + "), CAST(TOTAL(" + PositiveExitCents("") +
           ") AS INTEGER) FROM fluxo GROUP BY m, codigocontas, "
           "codigoplanodecontas, c, s";
}

}  // namespace

Expected<bool> SummariesCurrent(Connection& conn) {
    std::string sql = "SELECT (SELECT versao FROM fluxo_resumo_versao) = " + std::to_string(kSummaryVersion) +
                      " AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'fluxo' "
                      "AND name IN (";
    for (size_t i = 0; i < std::size(kTriggers); ++i) sql += (i ? ", '" : "'") + std::string(kTriggers[i]) + "'";
    sql += ")) = " + std::to_string(std::size(kTriggers)) +
           " AND EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'fluxo_resumo')"
           " AND EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = '" +
           std::string(kMonthlessIndex) + "')";
    auto v = conn.QueryInt(sql);
    if (!v) return false;  // the version table itself is missing
    return *v == 1;
}

namespace {

Status Rebuild(Connection& conn) {
    std::string script = "DROP TABLE IF EXISTS fluxo_resumo;\nDROP TABLE IF EXISTS fluxo_resumo_versao;\n";
    for (auto name : kTriggers) script += "DROP TRIGGER IF EXISTS " + std::string(name) + ";\n";
    script += std::string(kCreateTable) + ";\n";
    script += "INSERT INTO fluxo_resumo " + FreshSummarySql() + ";\n";
    // The triggers look a row up by its whole key.
    script +=
        "CREATE INDEX idx_fluxo_resumo_chave ON fluxo_resumo(mes, codigocontas, codigoplanodecontas, confirmado, "
        "situacao);\n";
    // The entries without a month are read from the ledger on every summed
    // request; this keeps finding them cheap.
    script += "DROP INDEX IF EXISTS " + std::string(kMonthlessIndex) + ";\n";
    script += "CREATE INDEX " + std::string(kMonthlessIndex) + " ON fluxo(codigofluxo) WHERE NOT " +
              HasSummaryMonth("datamovimento") + ";\n";
    script += TriggersSql();
    script += "CREATE TABLE fluxo_resumo_versao (versao INTEGER NOT NULL);\n";
    script += "INSERT INTO fluxo_resumo_versao VALUES (" + std::to_string(kSummaryVersion) + ");\n";
    return conn.ExecScript(script);
}

}  // namespace

std::span<const std::string_view> SummaryTriggers() { return kTriggers; }

std::string SummaryMonth(std::string_view column) {
    return "(CASE WHEN " + HasSummaryMonth(column) + " THEN substr(" + std::string(column) + ", 1, 7) END)";
}

std::string HasSummaryMonth(std::string_view column) {
    const std::string c(column);
    // The calendar check keeps the key equal to the month the reports group
    // by (strftime), which rolls over or refuses impossible dates.
    return "(typeof(" + c + ") = 'text' AND " + c + " GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-*' AND strftime('%Y-%m', " +
           c + ") IS substr(" + c + ", 1, 7))";
}

// A savepoint rather than BEGIN: the caller may already be inside its own
// transaction (a bulk load that ends by rebuilding).
Status RebuildSummaries(Connection& conn) {
    TRY_WRAP("erro ao reconstruir resumos", conn.Exec("SAVEPOINT resumo"));
    if (auto st = Rebuild(conn); !st) {
        (void)conn.Exec("ROLLBACK TO resumo");  // the rollback's own failure adds nothing to report
        (void)conn.Exec("RELEASE resumo");
        return Wrap("erro ao reconstruir resumos", st.error());
    }
    TRY_WRAP("erro ao reconstruir resumos", conn.Exec("RELEASE resumo"));
    return Ok();
}

// A ledger this large takes about a second per 300,000 entries to count:
// the user is told why the window is late.
constexpr int64_t kAnnouncedRows = 300000;

Status EnsureSummaries(Connection& conn) {
    if (TRY(SummariesCurrent(conn))) return Ok();
    const auto start = std::chrono::steady_clock::now();
    auto rows = conn.QueryInt("SELECT COALESCE(MAX(codigofluxo), 0) FROM fluxo");
    if (rows && *rows >= kAnnouncedRows) PrintLine("Preparando os resumos do fluxo de caixa...");
    TRY(RebuildSummaries(conn));
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (took > 1.0) PrintLine(fmt::format("Resumos do fluxo de caixa prontos em {:.1f} s", took));
    return Ok();
}

Expected<int64_t> SummaryMismatches(Connection& conn) {
    const std::string stored =
        "SELECT mes, codigocontas, codigoplanodecontas, confirmado, situacao, quantidade, entradas, saidas, "
        "positivas_qtd, positivas FROM fluxo_resumo";
    const std::string fresh = FreshSummarySql();
    return conn.QueryInt("SELECT (SELECT COUNT(*) FROM (" + fresh + " EXCEPT " + stored +
                         ")) + (SELECT COUNT(*) FROM (" + stored + " EXCEPT " + fresh + "))");
}

}  // namespace orlix::db
