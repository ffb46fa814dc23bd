// Programmes and their items: plain reads and writes, one statement each.
#include <string>

#include "internal/repository/programacao_repository.h"

namespace orlix::repository {
namespace {

using models::Programacao;
using models::ProgramacaoItem;

// Callers append their own clause, ORDER BY for the full list or WHERE for one programme, so the
// text stops after the table name. ReadProgramacao reads these four columns by position; a column
// added or moved here must change there too.
constexpr std::string_view kSelectProgramacao =
    "SELECT numero, nome_programacao, descricao_programacao, nome_arquivo_xls FROM programacao";

// ReadItem takes these 17 columns by position: the two numbers at 0 and 1, then 15 texts at 2 to
// 16. Unlike kSelectProgramacao this statement is complete, and its one placeholder is the
// programme's number.
constexpr std::string_view kSelectItem =
    "SELECT programacao_numero, item, descricao_item, campo_tabela, cond_dt_mov_ini, cond_dt_mov_fim, "
    "cond_dt_ocor_ini, cond_dt_ocor_fim, plano_de_contas, contas, posicao_data_inicial_planilha, "
    "posicao_data_final_planilha, posicao_resultado_planilha, pasta_planilha, confirmacao, numerodocumento, "
    "historico FROM programacao_item WHERE programacao_numero = ? ORDER BY item ASC";

// The 17 columns in record order; the key pair is kept and the other 15
// replaced when the item exists.
constexpr std::string_view kUpsertItem =
    "INSERT INTO programacao_item (programacao_numero, item, descricao_item, campo_tabela, cond_dt_mov_ini, "
    "cond_dt_mov_fim, cond_dt_ocor_ini, cond_dt_ocor_fim, plano_de_contas, contas, posicao_data_inicial_planilha, "
    "posicao_data_final_planilha, posicao_resultado_planilha, pasta_planilha, confirmacao, numerodocumento, "
    "historico) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (programacao_numero, item) DO UPDATE SET descricao_item = excluded.descricao_item, "
    "campo_tabela = excluded.campo_tabela, cond_dt_mov_ini = excluded.cond_dt_mov_ini, "
    "cond_dt_mov_fim = excluded.cond_dt_mov_fim, cond_dt_ocor_ini = excluded.cond_dt_ocor_ini, "
    "cond_dt_ocor_fim = excluded.cond_dt_ocor_fim, plano_de_contas = excluded.plano_de_contas, "
    "contas = excluded.contas, posicao_data_inicial_planilha = excluded.posicao_data_inicial_planilha, "
    "posicao_data_final_planilha = excluded.posicao_data_final_planilha, "
    "posicao_resultado_planilha = excluded.posicao_resultado_planilha, pasta_planilha = excluded.pasta_planilha, "
    "confirmacao = excluded.confirmacao, numerodocumento = excluded.numerodocumento, "
    "historico = excluded.historico";

// Fills the record by position, so it depends on the order of the fields in Programacao as well as
// on the order of kSelectProgramacao.
Programacao ReadProgramacao(const db::Row& r) {
    return {r.Int(0), r.Text(1), r.Text(2), r.Text(3)};
}

// Turns one row of kSelectItem into a record. Position alone ties a column to its field, so a
// mismatch would compile and quietly put one text in another's place.
ProgramacaoItem ReadItem(const db::Row& r) {
    ProgramacaoItem i;
    i.ProgramacaoNumero = r.Int(0);
    i.Item = r.Int(1);
    // The order must be that of the text columns in kSelectItem. Adding a column means adding its
    // field at the same place here, in ItemArgs and in both column lists.
    std::string* texts[] = {&i.DescricaoItem,
                            &i.CampoTabela,
                            &i.CondDtMovIni,
                            &i.CondDtMovFim,
                            &i.CondDtOcorIni,
                            &i.CondDtOcorFim,
                            &i.PlanoDeContas,
                            &i.Contas,
                            &i.PosicaoDataInicialPlanilha,
                            &i.PosicaoDataFinalPlanilha,
                            &i.PosicaoResultadoPlanilha,
                            &i.PastaPlanilha,
                            &i.Confirmacao,
                            &i.NumeroDocumento,
                            &i.Historico};
    // Columns 0 and 1 are the integer key already read, so the texts start at 2: DescricaoItem
    // comes from column 2 and Historico, the fifteenth, from column 16.
    int column = 2;
    for (std::string* t : texts) *t = r.Text(column++);
    return i;
}

// The values for the 17 placeholders of kUpsertItem, in that order. The update branch needs no
// values of its own because it takes them from the row refused by the conflict, through
// "excluded".
db::Args ItemArgs(const ProgramacaoItem& i) {
    return {i.ProgramacaoNumero,
            i.Item,
            i.DescricaoItem,
            i.CampoTabela,
            i.CondDtMovIni,
            i.CondDtMovFim,
            i.CondDtOcorIni,
            i.CondDtOcorFim,
            i.PlanoDeContas,
            i.Contas,
            i.PosicaoDataInicialPlanilha,
            i.PosicaoDataFinalPlanilha,
            i.PosicaoResultadoPlanilha,
            i.PastaPlanilha,
            i.Confirmacao,
            i.NumeroDocumento,
            i.Historico};
}

}  // namespace

// An empty table gives an empty vector, not an error. A failed query returns its error and drops
// whatever rows were gathered so far.
Expected<std::vector<Programacao>> ProgramacaoRepository::GetProgramacoes() {
    std::vector<Programacao> out;
    auto lease = holder_.Use();
    TRY(lease->Query(std::string(kSelectProgramacao) + " ORDER BY numero ASC", {}, [&](const db::Row& r) -> Status {
        out.push_back(ReadProgramacao(r));
        return Ok();
    }));
    return out;
}

Expected<Programacao> ProgramacaoRepository::GetProgramacaoByNumero(int64_t numero) {
    Programacao p;
    // A query that matches no row still succeeds, so this flag is what tells a missing programme
    // from an empty record.
    bool found = false;
    auto lease = holder_.Use();
    TRY(lease->Query(std::string(kSelectProgramacao) + " WHERE numero = ?", {numero}, [&](const db::Row& r) -> Status {
        p = ReadProgramacao(r);
        found = true;
        return Ok();
    }));
    if (!found) return Error("programação " + std::to_string(numero) + " não encontrada");
    return p;
}

// The number alone picks the path: 1 or more updates, anything lower inserts. The given record is
// const, so after an insert the caller learns the new number only from the answer.
Expected<int64_t> ProgramacaoRepository::SaveProgramacao(const Programacao& p) {
    auto lease = holder_.Use();
    if (p.Numero >= 1) {
        TRY(lease->Exec(
            "UPDATE programacao SET nome_programacao = ?, descricao_programacao = ?, nome_arquivo_xls = ? "
            "WHERE numero = ?",
            {p.NomeProgramacao, p.DescricaoProgramacao, p.NomeArquivoXLS, p.Numero}));
        // The number comes back as given, whether or not a row matched; the answer does not prove
        // that the programme exists.
        return p.Numero;
    }
    // The new row's own number, read on the connection that inserted it.
    int64_t numero = 0;
    TRY(lease->Transaction([&](db::Connection& conn) -> Status {
        TRY(conn.Exec(
            "INSERT INTO programacao (nome_programacao, descricao_programacao, nome_arquivo_xls) VALUES (?, ?, ?)",
            {p.NomeProgramacao, p.DescricaoProgramacao, p.NomeArquivoXLS}));
        // Must directly follow the insert: another insert on this connection would replace the
        // number it reports.
        numero = conn.LastInsertId();
        return Ok();
    }));
    return numero;
}

Status ProgramacaoRepository::DeleteProgramacao(int64_t numero) {
    // Both or neither: a programme whose items stayed behind would come back
    // with them when a new programme takes its number.
    auto lease = holder_.Use();
    return lease->Transaction([&](db::Connection& conn) -> Status {
        TRY(conn.Exec("DELETE FROM programacao_item WHERE programacao_numero = ?", {numero}));
        // The last statement's status becomes the result of the transaction. A number that names
        // no programme deletes nothing and still succeeds.
        return conn.Exec("DELETE FROM programacao WHERE numero = ?", {numero});
    });
}

// A programme without items and a number that names no programme both give an empty vector;
// GetProgramacaoByNumero is the call that tells them apart.
Expected<std::vector<ProgramacaoItem>> ProgramacaoRepository::GetProgramacaoItems(int64_t numero) {
    std::vector<ProgramacaoItem> out;
    auto lease = holder_.Use();
    TRY(lease->Query(kSelectItem, {numero}, [&](const db::Row& r) -> Status {
        out.push_back(ReadItem(r));
        return Ok();
    }));
    return out;
}

// The item is taken by value because a missing item number is filled into this local copy. The
// caller's record keeps its 0 and the assigned number is not reported, so the caller has to read
// the items again to see it.
Status ProgramacaoRepository::SaveProgramacaoItem(ProgramacaoItem item) {
    auto lease = holder_.Use();
    // An item belongs to an existing programme; one saved under a number
    // that names none (0 when nothing is selected) could never be run.
    auto exists = lease->QueryInt("SELECT COUNT(*) FROM programacao WHERE numero = ?", {item.ProgramacaoNumero});
    // Two separate outcomes: the lookup itself failed, which passes on the database's error, or it
    // worked and counted no such programme, which gets the message below.
    if (!exists) return exists.error();
    if (*exists == 0) return Error("programação " + std::to_string(item.ProgramacaoNumero) + " não encontrada");
    // Only 0 asks for a new number. With items 1, 2 and 5 the highest is 5 and the new one becomes
    // 6, so gaps are not filled; a programme without items yields 0 + 1 = 1. Deleting the last
    // item frees its number for the next one.
    if (item.Item == 0) {
        // A failed lookup leaves the number at 0, as the item arrived.
        auto next = lease->QueryInt(
            "SELECT COALESCE(MAX(item), 0) + 1 FROM programacao_item WHERE programacao_numero = ?",
            {item.ProgramacaoNumero});
        if (next) item.Item = *next;
    }
    // One statement serves both new and existing items: a free pair is inserted, a taken one has
    // its other fields replaced. Saving the same item twice therefore leaves one row.
    return lease->Exec(kUpsertItem, ItemArgs(item));
}

// The remaining items keep their numbers, so deleting 2 from 1, 2, 3 leaves 1 and 3. A pair that
// does not exist is no error.
Status ProgramacaoRepository::DeleteProgramacaoItem(int64_t numero, int64_t item) {
    auto lease = holder_.Use();
    return lease->Exec("DELETE FROM programacao_item WHERE programacao_numero = ? AND item = ?", {numero, item});
}

}  // namespace orlix::repository
