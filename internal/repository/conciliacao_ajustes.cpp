// What the reconciliation remembers between statements: each box's CSV
// columns and the user's chart-line rules.
#include "internal/repository/conciliacao_repository.h"

namespace orlix::repository {

// Answers an empty optional when the box has no saved row, so a caller can tell "no layout yet"
// from a stored one. The row callback fills the optional, and a failed query leaves through TRY.
Expected<std::optional<bank::CsvLayout>> ConciliacaoRepository::CsvLayoutOf(int64_t codigocontas) {
    auto lease = holder_.Use();
    std::optional<bank::CsvLayout> layout;
    TRY(
        lease->Query("SELECT separador, decimal, cabecalho, col_data, col_descricao, col_valor, col_credito, "
                     "col_debito, col_documento FROM conciliacao_csv_colunas WHERE codigocontas = ?",
                     {codigocontas}, [&](const db::Row& r) {
                         // Reads a one-character setting: the first byte of the stored text, or
                         // the fallback when the text is empty. An empty separador gives ';' and
                         // an empty decimal gives ','.
                         auto first = [&](int i, char fallback) {
                             std::string t = r.Text(i);
                             return t.empty() ? fallback : t[0];
                         };
                         auto column = [&](int i) { return static_cast<int>(r.Int(i)); };
                         // The values go in by position, so the SELECT list and the fields of
                         // CsvLayout must keep the same order.
                         layout = bank::CsvLayout{first(0, ';'), first(1, ','), r.Int(2) != 0, column(3), column(4),
                                                  column(5),     column(6),     column(7),     column(8)};
                         return Ok();
                     }));
    return layout;
}

Status ConciliacaoRepository::SaveCsvLayout(int64_t codigocontas, const bank::CsvLayout& l) {
    auto lease = holder_.Use();
    // OR REPLACE lets the same statement serve a first save and a later change. All nine settings
    // are written each time, so a caller passes the full layout, not just what changed.
    return lease->Exec(
        "INSERT OR REPLACE INTO conciliacao_csv_colunas (codigocontas, separador, decimal, cabecalho, col_data, "
        "col_descricao, col_valor, col_credito, col_debito, col_documento) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {codigocontas, std::string(1, l.separator), std::string(1, l.decimal), int64_t{l.header ? 1 : 0},
         int64_t{l.date}, int64_t{l.description}, int64_t{l.amount}, int64_t{l.credit}, int64_t{l.debit},
         int64_t{l.document}});
}

// Sorting by texto and then id keeps rules with equal text in a fixed order from one call to the
// next.
Expected<std::vector<bank::ChartRule>> ConciliacaoRepository::Rules() {
    auto lease = holder_.Use();
    std::vector<bank::ChartRule> rules;
    TRY(lease->Query("SELECT id, texto, codigoplanodecontas FROM conciliacao_regra ORDER BY texto, id", {},
                     [&](const db::Row& r) {
                         rules.push_back({r.Int(0), r.Text(1), r.Int(2)});
                         return Ok();
                     }));
    return rules;
}

Expected<int64_t> ConciliacaoRepository::AddRule(const std::string& text, int64_t codigoPlano) {
    auto lease = holder_.Use();
    int64_t id = 0;
    // The chart-line check and the insert share one transaction, so the line cannot vanish between
    // them.
    TRY(lease->Transaction([&](db::Connection& conn) -> Status {
        auto plano =
            TRY(conn.QueryInt("SELECT COUNT(*) FROM planodecontas WHERE CodigoPlanoDeContas = ?", {codigoPlano}));
        if (plano == 0) return Error(ErrorCode::InvalidInput, "plano de contas não encontrado");
        TRY(conn.Exec("INSERT INTO conciliacao_regra (texto, codigoplanodecontas) VALUES (?, ?)", {text, codigoPlano}));
        // Read on the same connection right after the insert, before another insert can change it.
        id = conn.LastInsertId();
        return Ok();
    }));
    return id;
}

Status ConciliacaoRepository::DeleteRule(int64_t id) {
    auto lease = holder_.Use();
    return lease->Transaction([&](db::Connection& conn) -> Status {
        TRY(conn.Exec("DELETE FROM conciliacao_regra WHERE id = ?", {id}));
        // A DELETE that matches no row is not an SQL error, so the count of changed rows is what
        // tells an unknown id.
        if (conn.Changes() == 0) return Error(ErrorCode::NotFound, "regra não encontrada");
        return Ok();
    });
}

}  // namespace orlix::repository
