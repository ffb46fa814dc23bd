/*
 * Builds the SQL of six ledger reports and reads their rows one at a time. OpenReport tries the
 * summary's row source for the three summing kinds, falls back to the ledger, and moves the lease
 * and connection into a ReportCursor, which it starts before handing it over. The caller then
 * calls Next until it answers false. Decode reads columns by position and is not told which query
 * ran, so each SELECT list, its summed twin and Decode must change together.
 */
#include "internal/repository/fluxo_report.h"

#include "internal/repository/fluxo_repository.h"
#include "internal/repository/fluxo_sums.h"

namespace orlix::repository {
namespace {

using core::kJoinBox;
using core::kJoinChartLine;

// A sum in whole cents that counts deleted rows as zero and is 0 over no rows.
std::string LiveSum(std::string_view column, std::string_view alias) {
    return LiveCentsSum(column) + " AS " + std::string(alias);
}

// The SELECT lists and orders name the entry f, so a table passed here must keep that alias.
std::string FromAllThree(std::string_view table = "fluxo f") {
    return " FROM " + std::string(table) + std::string(kJoinChartLine) + std::string(kJoinBox);
}

// Every selected entry of a detail report is read, with columns the
// movement-date index does not hold.
std::string DetailFrom(const WhereClause& w, std::string_view orderBy) {
    return FromAllThree(LedgerTable(w, orderBy, LedgerRead::Whole)) + w.WherePart() + " ORDER BY " +
           std::string(orderBy);
}

std::string SinteticoSQL(const WhereClause& w) {
    return "SELECT COALESCE(p.Mnemonico, '') AS mnemonico, p.Descricao AS descricao, " +
           LiveSum("f.valorentrada", "total_entrada") + ", " + LiveSum("f.valorsaida", "total_saida") + FromAllThree() +
           w.WherePart() +
           " GROUP BY p.CodigoPlanoDeContas, p.Mnemonico, p.Descricao ORDER BY p.Descricao ASC, p.CodigoPlanoDeContas "
           "ASC";
}

std::string AnaliticoSQL(const WhereClause& w) {
    // The two codes identify the box and line even when names repeat; -1 marks an entry without
    // one. The entry code last makes the order the same on every run.
    return "SELECT COALESCE(f.datamovimento, '') AS datamovimento, COALESCE(f.numerodocumento, '') AS "
           "numerodocumento, COALESCE(f.historico, '') AS historico, COALESCE(f.valorentrada, 0) AS valorentrada, "
           "COALESCE(f.valorsaida, 0) AS valorsaida, c.descricao AS caixa_nome, "
           "COALESCE(p.Mnemonico, '') AS mnemonico, p.Descricao AS plano_nome, "
           "COALESCE(c.codigocontas, -1) AS caixa_codigo, COALESCE(p.CodigoPlanoDeContas, -1) AS plano_codigo" +
           // Groups are boxes and lines by code, ordered by name: two lines
           // sharing a description stay two whole groups.
           DetailFrom(w,
                      "c.descricao ASC, c.codigocontas ASC, p.Descricao ASC, p.CodigoPlanoDeContas ASC, "
                      "f.datamovimento ASC, f.codigofluxo ASC");
}

std::string ListagemSQL(const WhereClause& w) {
    // Names come before amounts here (columns 5 and 6), unlike AnaliticoSQL (3 and 4), so the two
    // kinds cannot share a branch in Decode.
    return "SELECT COALESCE(f.datamovimento, '') AS datamovimento, COALESCE(f.numerodocumento, '') AS "
           "numerodocumento, COALESCE(f.historico, '') AS historico, c.descricao AS "
           "caixa_nome, p.Descricao AS plano_nome, COALESCE(f.valorentrada, 0) AS "
           "valorentrada, COALESCE(f.valorsaida, 0) AS valorsaida, COALESCE(f.dataocorrencia, '') AS "
           "dataocorrencia, f.confirmacao" +
           DetailFrom(w, "f.datamovimento ASC, f.codigofluxo ASC");
}

// Dated and ordered by dataocorrencia; the movement date is not selected, so Decode leaves it at
// its default.
std::string FluxoFuturoSQL(const WhereClause& w) {
    return "SELECT COALESCE(f.dataocorrencia, '') AS dataocorrencia, COALESCE(f.numerodocumento, '') AS "
           "numerodocumento, COALESCE(f.historico, '') AS historico, c.descricao AS "
           "caixa_nome, p.Descricao AS plano_nome, COALESCE(f.valorentrada, 0) AS "
           "valorentrada, COALESCE(f.valorsaida, 0) AS valorsaida" +
           DetailFrom(w, "f.dataocorrencia ASC, f.codigofluxo ASC");
}

// One row per type, line name and month, such as 2024-03. Grouping uses the raw p.Tipo, so rows
// without a type form their own groups, shown as D and sorted last under DESC. The box table is
// not joined, so `w` must hold no condition on c.
std::string DreSQL(const WhereClause& w) {
    return "SELECT COALESCE(p.Tipo, 'D') AS tipo, p.Descricao AS plano_nome, "
           "strftime('%Y-%m', f.datamovimento) AS mes_ano, " +
           LiveSum("f.valorentrada", "total_entrada") + ", " + LiveSum("f.valorsaida", "total_saida") +
           " FROM fluxo f" + std::string(kJoinChartLine) + w.WherePart() +
           " GROUP BY p.Tipo, p.Descricao, mes_ano ORDER BY p.Tipo DESC, p.Descricao ASC, mes_ano ASC";
}

std::string CurvaAbcSQL(const WhereClause& w) {
    // An empty selection has no WHERE for the amount test to extend, so the test then opens its
    // own.
    return "SELECT p.Descricao AS plano_nome, " + LiveSum("f.valorsaida", "total_saida") + " FROM fluxo f" +
           std::string(kJoinChartLine) + w.WherePart() + (w.Empty() ? " WHERE" : " AND") +
           " f.valorsaida > 0 GROUP BY p.CodigoPlanoDeContas, p.Descricao ORDER BY total_saida DESC, p.Descricao ASC, "
           "p.CodigoPlanoDeContas ASC";
}

// A box or line name; the caller's label when the entry names none.
std::string NameOr(const db::Row& r, int i, const std::string& missing) { return r.IsNull(i) ? missing : r.Text(i); }

// A stored amount to the cent.
core::Money Stored(const db::Row& r, int i) { return core::Money::FromStored(r.Real(i)); }

// Column positions follow the SELECT lists above.
ReportRow Decode(ReportKind kind, const db::Row& r, const ReportLabels& labels) {
    // Fields a kind does not select keep their defaults. Summing reports deliver whole cents, read
    // with Cents; detail reports deliver stored amounts, read with Stored. For 12.34 the first
    // holds 1234 and the second 12.34, so swapping the readers would be wrong a hundredfold.
    ReportRow out;
    switch (kind) {
        case ReportKind::Sintetico:
            out.mnemonico = r.Text(0), out.plano = NameOr(r, 1, labels.noLine), out.entrada = r.Cents(2);
            out.saida = r.Cents(3);
            break;
        case ReportKind::Analitico:
            out.datamovimento = r.Text(0), out.numerodocumento = r.Text(1), out.historico = r.Text(2);
            out.entrada = Stored(r, 3), out.saida = Stored(r, 4), out.caixa = NameOr(r, 5, labels.noBox);
            out.mnemonico = r.Text(6), out.plano = NameOr(r, 7, labels.noLine);
            out.caixaCodigo = r.Int(8), out.planoCodigo = r.Int(9);
            break;
        case ReportKind::Listagem:
            out.datamovimento = r.Text(0), out.numerodocumento = r.Text(1), out.historico = r.Text(2);
            out.caixa = NameOr(r, 3, labels.noBox), out.plano = NameOr(r, 4, labels.noLine);
            out.entrada = Stored(r, 5), out.saida = Stored(r, 6);
            out.dataocorrencia = r.Text(7), out.confirmado = r.Int(8) != 0;
            break;
        case ReportKind::FluxoFuturo:
            out.dataocorrencia = r.Text(0), out.numerodocumento = r.Text(1), out.historico = r.Text(2);
            out.caixa = NameOr(r, 3, labels.noBox), out.plano = NameOr(r, 4, labels.noLine);
            out.entrada = Stored(r, 5), out.saida = Stored(r, 6);
            break;
        case ReportKind::DRE:
            out.tipo = r.Text(0), out.plano = NameOr(r, 1, labels.noLine), out.mes = r.Text(2);
            out.entrada = r.Cents(3), out.saida = r.Cents(4);
            break;
        case ReportKind::CurvaABC: out.plano = NameOr(r, 0, labels.noLine), out.saida = r.Cents(1); break;
    }
    return out;
}

}  // namespace

std::string ReportSQL(ReportKind kind, const WhereClause& where) {
    switch (kind) {
        case ReportKind::Sintetico: return SinteticoSQL(where);
        case ReportKind::Analitico: return AnaliticoSQL(where);
        case ReportKind::Listagem: return ListagemSQL(where);
        case ReportKind::FluxoFuturo: return FluxoFuturoSQL(where);
        case ReportKind::DRE: return DreSQL(where);
        case ReportKind::CurvaABC: return CurvaAbcSQL(where);
    }
    // Reached only by a value outside the cases above; leaving out a default lets the compiler
    // warn when a new kind has no case.
    return ListagemSQL(where);
}

// The same three reports over the summary's row source (fluxo_sums.h), in
// the same columns and order.
namespace {

std::string SummedSum(std::string_view column, std::string_view alias) {
    // SUM gives NULL when it has no non-null value, which COALESCE makes 0; the cast keeps the
    // total an integer for Cents.
    return "COALESCE(CAST(SUM(x." + std::string(column) + ") AS INTEGER), 0) AS " + std::string(alias);
}

std::string FromSource(const SummedSource& source) {
    // The LEFT JOIN keeps source rows that match no line; their name is NULL and Decode shows
    // labels.noLine.
    return " FROM (" + source.Sql + ") x LEFT JOIN planodecontas p ON x.plano = p.CodigoPlanoDeContas";
}

}  // namespace

std::optional<std::string> SummedReportSQL(ReportKind kind, const SummedSource& source) {
    switch (kind) {
        case ReportKind::Sintetico:
            return "SELECT COALESCE(p.Mnemonico, '') AS mnemonico, p.Descricao AS descricao, " +
                   SummedSum("e", "total_entrada") + ", " + SummedSum("sd", "total_saida") + FromSource(source) +
                   " GROUP BY p.CodigoPlanoDeContas, p.Mnemonico, p.Descricao ORDER BY p.Descricao ASC, "
                   "p.CodigoPlanoDeContas ASC";
        case ReportKind::DRE:
            // x.mes is passed through as it is, so the source must give months in the %Y-%m form
            // of DreSQL.
            return "SELECT COALESCE(p.Tipo, 'D') AS tipo, p.Descricao AS plano_nome, x.mes AS mes_ano, " +
                   SummedSum("e", "total_entrada") + ", " + SummedSum("sd", "total_saida") + FromSource(source) +
                   " GROUP BY p.Tipo, p.Descricao, mes_ano ORDER BY p.Tipo DESC, p.Descricao ASC, mes_ano ASC";
        case ReportKind::CurvaABC:
            return "SELECT p.Descricao AS plano_nome, " + SummedSum("ps", "total_saida") + FromSource(source) +
                   " WHERE x.pq > 0 GROUP BY p.CodigoPlanoDeContas, p.Descricao ORDER BY total_saida DESC, "
                   "p.Descricao ASC, p.CodigoPlanoDeContas ASC";
        default: return std::nullopt;
    }
}

ReportCursor::ReportCursor(ReportKind kind, ReportLabels labels, db::Holder::Lease lease, db::Database::Pooled conn)
    : kind_(kind), labels_(std::move(labels)), lease_(std::move(lease)), conn_(std::move(conn)) {}

// This body runs before the members are destroyed, so the statement is released while the
// connection and lease are still held, whatever order they are declared in.
ReportCursor::~ReportCursor() { stmt_ = db::Statement(); }

// Steps to the first row at once, so a failure in preparing, binding or the first step comes back
// from OpenReport. An empty result leaves hasRow_ false and the first Next answers false.
Status ReportCursor::Start(const std::string& sql, const db::Args& args) {
    stmt_ = TRY(conn_->Prepare(sql));
    TRY(stmt_.Bind(args));
    hasRow_ = TRY(stmt_.Step());
    return Ok();
}

bool ReportCursor::Next(ReportRow& row) {
    if (!hasRow_) return false;
    // Decoded before stepping, because Step moves the statement off this row.
    row = Decode(kind_, stmt_.CurrentRow(), labels_);
    auto more = stmt_.Step();
    if (!more) {
        // The row already decoded is still good, so this call answers true; the next one answers
        // false, and failed_ then tells a broken read from a real end.
        failed_ = true;
        failure_ = more.error();
        hasRow_ = false;
    } else {
        hasRow_ = *more;
    }
    return true;
}

Expected<std::unique_ptr<ReportCursor>> FluxoRepository::OpenReport(ReportKind kind,
                                                                    const models::FiltrosFluxo& filtros,
                                                                    const models::SessionUser& user,
                                                                    ReportLabels labels) {
    auto lease = holder_.Use();
    auto conn = lease->Acquire();
    if (!conn) return conn.error();
    std::optional<std::string> summedSql;
    SummedSource source;
    if (kind == ReportKind::Sintetico || kind == ReportKind::DRE || kind == ReportKind::CurvaABC) {
        // An error here ends the call; only an empty answer leads to the ledger query below.
        if (auto summed = TRY(SummedRowSource(**conn, filtros, user))) {
            source = std::move(*summed);
            summedSql = SummedReportSQL(kind, source);
        }
    }
    std::unique_ptr<ReportCursor> cursor(new ReportCursor(kind, std::move(labels), std::move(lease), std::move(*conn)));
    if (summedSql) {
        TRY(cursor->Start(*summedSql, source.Args));
        return cursor;
    }
    // Text and arguments come from the same `where`, so its placeholders and bound values agree in
    // order.
    const auto where = BuildWhereForReports(filtros, user);
    TRY(cursor->Start(ReportSQL(kind, where), where.Bound()));
    return cursor;
}

}  // namespace orlix::repository
