/*
 * Builds the select lists for ledger entries and turns their rows into Fluxo values by column
 * position. One column text serves both the plain table select and the listing select, which
 * appends chart and box columns after it, so the two readers share the same first eighteen
 * positions. The order of the select list and the indexes in the readers must therefore change
 * together. Codes and amounts are converted strictly: the first one that cannot be read ends the
 * row with an error.
 */
#include "internal/repository/fluxo_row.h"

#include <charconv>
#include <cmath>

#include "internal/repository/fluxo_filters.h"

namespace orlix::repository {
namespace {

using models::Fluxo;

// Numeric columns of old files can hold texts; a text that is a number reads
// as that number, any other text makes the row unreadable.
Expected<double> RealAt(const db::Row& row, int i) {
    auto cell = row.Value(i);
    switch (cell.type) {
        case db::Cell::Type::Null: return 0.0;
        case db::Cell::Type::Integer: return static_cast<double>(cell.integer);
        case db::Cell::Type::Real: return cell.real;
        default: break;
    }
    double v = 0;
    const char* b = cell.text.data();
    const char* e = b + cell.text.size();
    auto [p, ec] = std::from_chars(b, e, v);
    // The whole text must be consumed: "12,50" parses as 12 and stops at the comma, so the row
    // fails instead of showing a wrong amount. An empty text fails too; only a null reads as 0.
    if (ec != std::errc() || p != e)
        return Error("converting \"" + cell.text + "\" of column " + std::string(row.Name(i)) + " to a number");
    return v;
}

// A text must be a plain integer here: "12" reads as 12, while "12.0" stops at the point and
// fails.
Expected<int64_t> IntAt(const db::Row& row, int i) {
    auto cell = row.Value(i);
    switch (cell.type) {
        case db::Cell::Type::Null: return int64_t{0};
        case db::Cell::Type::Integer: return cell.integer;
        default: break;
    }
    // A real counts only when it is whole: 12.0 reads as 12, while 12.5 falls through to the error
    // below.
    if (cell.type == db::Cell::Type::Real && cell.real == std::trunc(cell.real)) return static_cast<int64_t>(cell.real);
    int64_t v = 0;
    const char* b = cell.text.data();
    const char* e = b + cell.text.size();
    auto [p, ec] = std::from_chars(b, e, v);
    if (cell.type != db::Cell::Type::Text || ec != std::errc() || p != e)
        return Error("converting \"" + row.Text(i) + "\" of column " + std::string(row.Name(i)) + " to an integer");
    return v;
}

// The stored deletion mark is kept as it is; its meaning comes from the one
// rule in DeletedCondition, evaluated here once so no page re-decides it.
const std::string& TableColumns() {
    // A column added here moves the positions 18 to 21 that ReadListingRowInto reads.
    static const std::string columns =
        "f.codigofluxo, COALESCE(f.codigocontas, 0) as codigocontas, f.datamovimento, "
        "COALESCE(f.numerodocumento, '') as numerodocumento, COALESCE(f.historico, '') as historico, "
        "COALESCE(f.codigoplanodecontas, 0) as codigoplanodecontas, COALESCE(f.valorentrada, 0) as valorentrada, "
        "COALESCE(f.valorsaida, 0) as valorsaida, f.dataocorrencia, f.datacadastro, "
        "COALESCE(f.confirmacao, 0) as confirmacao, f.observacao, f.usuario, f.dataatualizacao, f.datainclusao, "
        "COALESCE(f.excluido, '0') as excluido, f.conta, CASE WHEN " +
        DeletedCondition() + " THEN 1 ELSE 0 END as deleted";
    return columns;
}

// On an error the entry stays half filled, with the fields before the failing column already
// overwritten, so a caller that reuses its storage must not show it.
Status ReadTableColumns(const db::Row& row, Fluxo& f) {
    f.CodigoFluxo = TRY(IntAt(row, 0));
    f.CodigoContas = TRY(IntAt(row, 1));
    row.TextInto(2, f.DataMovimento);
    row.TextInto(3, f.NumeroDocumento);
    row.TextInto(4, f.Historico);
    f.CodigoPlanoContas = TRY(IntAt(row, 5));
    f.ValorEntrada = TRY(RealAt(row, 6));
    f.ValorSaida = TRY(RealAt(row, 7));
    row.TextInto(8, f.DataOcorrencia);
    row.TextInto(9, f.DataCadastro);
    f.Confirmacao = TRY(IntAt(row, 10));
    row.TextInto(11, f.Observacao);
    row.TextInto(12, f.Usuario);
    row.TextInto(13, f.DataAtualizacao);
    row.TextInto(14, f.DataInclusao);
    row.TextInto(15, f.Excluido);
    row.TextInto(16, f.Conta);
    f.Deleted = row.Int(17) != 0;
    return Ok();
}

}  // namespace

const std::string& TableColumnsSelect() {
    static const std::string sql = "SELECT " + TableColumns() + " FROM fluxo f";
    return sql;
}

// The table text is put into the SQL as it stands, so it must come from the program and not from
// user input, and it must carry the alias f that the columns use. It varies by call, so only the
// column part is kept.
std::string ListingSelectFrom(std::string_view table) {
    static const std::string columns = "SELECT " + TableColumns() +
                                       ", COALESCE(p.Descricao, '') as descricao_plano, "
                                       "COALESCE(p.CorFundo, '#ffffff') as cor_fundo_plano, "
                                       "COALESCE(p.Mnemonico, '') as mnemonico_plano, "
                                       "COALESCE(c.descricao, '') as descricao_conta FROM ";
    return columns + std::string(table) + std::string(core::kJoinChartLine) + std::string(core::kJoinBox);
}

Expected<Fluxo> ReadTableRow(const db::Row& row) {
    Fluxo f;
    TRY(ReadTableColumns(row, f));
    return f;
}

Status ReadListingRowInto(const db::Row& row, Fluxo& f) {
    TRY(ReadTableColumns(row, f));
    row.TextInto(18, f.DescricaoPlano);
    row.TextInto(19, f.CorFundoPlano);
    row.TextInto(20, f.MnemonicoPlano);
    f.Cont = f.MnemonicoPlano;
    row.TextInto(21, f.DescricaoConta);
    f.CaixaNome = f.DescricaoConta;
    // The query supplies neither of these; without the reset, a reused entry could carry over the
    // mark and balance it held before.
    f.IsSaldoRow = false;
    f.SaldoLinha = 0;
    return Ok();
}

Expected<Fluxo> ReadListingRow(const db::Row& row) {
    Fluxo f;
    TRY(ReadListingRowInto(row, f));
    return f;
}

}  // namespace orlix::repository
