// Confirming a reconciliation as one batch, and undoing a batch.
#include <map>
#include <set>

#include "internal/core/ledger_rules.h"
#include "internal/repository/conciliacao_repository.h"
#include "internal/repository/conciliacao_sql.h"
#include "internal/repository/fluxo_insert.h"

namespace orlix::repository {
namespace {

// One stored statement line as the confirmation needs it. The cents are signed: above zero is
// money in, below zero is money out.
struct UploadedLine {
    std::string key, fitid, day, description, document;
    int64_t cents = 0;
};

// The lines are keyed by linha_id, the id that settle and create choices name. The token stays
// empty when this user has no stored lines for the box.
struct Upload {
    std::string token;
    std::map<std::string, UploadedLine> lines;
};

Expected<Upload> LoadUpload(db::Connection& conn, int64_t box, const models::SessionUser& user) {
    static constexpr const char* kSql =
        "SELECT linha_id, chave, fitid, data_extrato, valor_centavos, descricao, documento, envio "
        "FROM conciliacao_extrato WHERE codigocontas = ? AND usuario = ?";
    Upload upload;
    TRY(conn.Query(kSql, {box, user.Usuario}, [&](const db::Row& r) {
        // The fields are filled by position and cents is declared last, so column 4
        // (valor_centavos) comes after columns 5 and 6. Reordering the struct or the SELECT means
        // changing this line too.
        upload.lines[r.Text(0)] = {r.Text(1), r.Text(2), r.Text(3), r.Text(5), r.Text(6), r.Int(4)};
        // SaveUpload writes one token on every row of an upload, so it does not matter which row
        // sets it last.
        upload.token = r.Text(7);
        return Ok();
    }));
    return upload;
}

// The columns are as wide as the legacy program made them; a longer text
// from the bank is cut on a character boundary.
std::string Cut(const std::string& text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted; just the
        // first byte of each character is.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Stops at the first byte of the character that would be one too many. "ação" cut to 2
        // characters reaches "ã" at byte 3 with a count of 3 and answers the first 3 bytes, "aç".
        if (++chars > maxChars) return text.substr(0, i);
    }
    return text;
}

// Carries one batch through a transaction the caller has opened. Begin must succeed first: it
// loads the upload and the reconciled keys and creates the batch row whose number Record writes on
// each line. Settle and Create may then run in any number, and Result gives the batch number and
// counts. The writer undoes nothing itself; after an error the caller must let the transaction
// fail.
class BatchWriter {
public:
    BatchWriter(db::Connection& conn, int64_t box, const models::SessionUser& user)
        : conn_(conn), box_(box), user_(user), now_(ChangeTime()) {}

    Status Begin(const std::string& uploadToken) {
        TRY(CheckBoxIn(conn_, box_, user_));
        Upload upload = TRY(LoadUpload(conn_, box_, user_));
        // An empty token from the caller skips this check. With a token given but no upload
        // stored, the two differ and the answer is Conflict.
        if (!uploadToken.empty() && uploadToken != upload.token)
            return Error(ErrorCode::Conflict, "o extrato foi lido de novo depois desta proposta");
        upload_ = std::move(upload.lines);
        // The keys are read inside the transaction, so they include what was confirmed after the
        // user's page was built.
        TRY(conn_.Query(
            "SELECT l.chave FROM conciliacao_linha l WHERE l.codigocontas = ? AND " + std::string(kBatchInForce),
            {box_}, [&](const db::Row& r) {
                reconciled_.insert(r.Text(0));
                return Ok();
            }));
        TRY(conn_.Exec("INSERT INTO conciliacao_lote (codigocontas, usuario, criado_em) VALUES (?, ?, ?)",
                       {box_, user_.Usuario, now_}));
        result_.lote = conn_.LastInsertId();
        return Ok();
    }

    // Pairs a statement line with an existing entry and marks that entry confirmed. The checks
    // come before the writes, and the entry is read from the database rather than taken from the
    // caller.
    Status Settle(const ConciliacaoSettle& s) {
        const UploadedLine& line = *TRY(TakeLine(s.lineId));
        // Catches an entry picked twice within this batch; the query further down looks for
        // entries held by batches in force.
        if (!entries_.insert(s.codigofluxo).second)
            return Error(ErrorCode::Conflict, "lançamento escolhido para duas linhas do extrato");
        struct Before {
            bool found = false;
            int64_t box = 0, cents = 0;
        } before;
        TRY(conn_.Query("SELECT f.codigocontas, " + EntryCents() + " FROM fluxo f WHERE f.codigofluxo = ? AND " +
                            core::LiveCondition(),
                        {s.codigofluxo}, [&](const db::Row& r) {
                            before = {true, r.Int(0), r.Int(1)};
                            return Ok();
                        }));
        // Found stays false for an unknown or deleted entry. An entry of another box gets the same
        // answer, so the message does not reveal that it exists elsewhere.
        if (!before.found || before.box != box_)
            return Error(ErrorCode::NotFound, "lançamento não encontrado neste caixa");
        // Both sides are signed whole cents, so the match is exact and direction counts: an entry
        // with only a saida of 15000 cents is -15000 and does not match a line of +15000.
        if (before.cents != line.cents)
            return Error(ErrorCode::InvalidInput, "o valor do lançamento difere do da linha do extrato");
        auto already = TRY(conn_.QueryInt(
            "SELECT COUNT(*) FROM (" + std::string(kReconciledEntries) + ") WHERE codigofluxo = ?", {s.codigofluxo}));
        if (already > 0) return Error(ErrorCode::Conflict, "lançamento já conciliado");
        // The entry's state is copied as stored, before it changes, for the undo.
        TRY(Record(line, "baixar", s.codigofluxo));
        TRY(conn_.Exec("UPDATE fluxo SET confirmacao = 1, usuario = ?, dataatualizacao = ? WHERE codigofluxo = ?",
                       {user_.Usuario, now_, s.codigofluxo}));
        ++result_.baixados;
        return Ok();
    }

    // Makes a new entry from a statement line. The caller chooses just the chart line; day, amount
    // and texts come from the stored upload.
    Status Create(const ConciliacaoCreate& c) {
        const UploadedLine& line = *TRY(TakeLine(c.lineId));
        auto plano =
            TRY(conn_.QueryInt("SELECT COUNT(*) FROM planodecontas WHERE CodigoPlanoDeContas = ?", {c.codigoPlano}));
        if (plano == 0) return Error(ErrorCode::InvalidInput, "plano de contas não encontrado");
        models::Fluxo f;
        f.CodigoContas = box_;
        // The line holds a bare day such as 2024-03-05, and the entry gets midnight of that day.
        f.DataMovimento = line.day + " 00:00:00";
        f.DataOcorrencia = f.DataMovimento;
        f.NumeroDocumento = Cut(line.document, 20);
        f.Historico = Cut(line.description, 200);
        f.CodigoPlanoContas = c.codigoPlano;
        // The signed amount is split into two columns that are not negative: a line of -2550 cents
        // gives entrada 0 and a saida made from 2550. A line of zero leaves both at 0.
        f.ValorEntrada = line.cents > 0 ? core::Money::FromCents(line.cents).ToStored() : 0;
        f.ValorSaida = line.cents < 0 ? core::Money::FromCents(-line.cents).ToStored() : 0;
        f.Confirmacao = 1;
        // The entry row must exist before Record runs, because Record selects from fluxo and would
        // insert nothing without it.
        TRY(InsertFluxoRow(conn_, f, user_, now_));
        TRY(Record(line, "criar", f.CodigoFluxo));
        ++result_.criados;
        return Ok();
    }

    const ConciliacaoResult& Result() const { return result_; }

private:
    // The upload's line, each taken once and never one reconciled before.
    Expected<const UploadedLine*> TakeLine(const std::string& id) {
        auto it = upload_.find(id);
        if (it == upload_.end()) return Error(ErrorCode::NotFound, "linha do extrato não encontrada: " + id);
        // The id is claimed here for settles and creates alike, so one line cannot both settle an
        // entry and create another.
        if (!lines_.insert(id).second) return Error(ErrorCode::Conflict, "linha do extrato escolhida duas vezes");
        // The id names a line within the upload, while the key is what is compared with earlier
        // batches.
        if (reconciled_.count(it->second.key)) return Error(ErrorCode::Conflict, "linha do extrato já conciliada");
        // The pointer stays valid for the writer's life, since upload_ is not changed after Begin.
        return &it->second;
    }

    // The line as done; the entry's confirmation and audit stamp as they are now.
    Status Record(const UploadedLine& line, const char* acao, int64_t codigofluxo) {
        // INSERT ... SELECT copies the entry's state within the database, so stored values need no
        // round trip through C++ types. For a 'criar' line these columns hold the new entry's own
        // stamp, which Undo does not read.
        return conn_.Exec(
            "INSERT INTO conciliacao_linha (lote, codigocontas, chave, fitid, data_extrato, valor_centavos, "
            "descricao, documento, acao, codigofluxo, confirmacao_anterior, usuario_anterior, "
            "dataatualizacao_anterior) SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, f.codigofluxo, f.confirmacao, f.usuario, "
            "f.dataatualizacao FROM fluxo f WHERE f.codigofluxo = ?",
            {result_.lote, box_, line.key, line.fitid, line.day, line.cents, line.description, line.document,
             std::string(acao), codigofluxo});
    }

    // The connection and the user are held by reference, so the writer must not outlive the
    // transaction callback.
    db::Connection& conn_;
    int64_t box_;
    const models::SessionUser& user_;
    // Taken once, so the batch row and the entries it touches carry the same time.
    std::string now_;
    std::map<std::string, UploadedLine> upload_;
    std::set<std::string> reconciled_, lines_;
    std::set<int64_t> entries_;
    ConciliacaoResult result_;
};

}  // namespace

Expected<ConciliacaoResult> ConciliacaoRepository::Confirm(int64_t codigocontas, const models::SessionUser& user,
                                                           const std::vector<ConciliacaoSettle>& settles,
                                                           const std::vector<ConciliacaoCreate>& creates,
                                                           const std::string& uploadToken) {
    // Refused before a transaction is opened, so an empty request leaves no empty batch behind.
    if (settles.empty() && creates.empty()) return Error(ErrorCode::InvalidInput, "nada a conciliar");
    auto lease = holder_.Use();
    ConciliacaoResult result;
    TRY(lease->Transaction([&](db::Connection& conn) -> Status {
        BatchWriter batch(conn, codigocontas, user);
        TRY(batch.Begin(uploadToken));
        // Settles run before creates, and the first failure leaves the callback with its error, so
        // the later choices are not tried.
        for (const auto& s : settles) TRY(batch.Settle(s));
        for (const auto& c : creates) TRY(batch.Create(c));
        // Copied out because the writer ends with the callback.
        result = batch.Result();
        return Ok();
    }));
    return result;
}

Status ConciliacaoRepository::Undo(int64_t lote, const models::SessionUser& user) {
    auto lease = holder_.Use();
    return lease->Transaction([&](db::Connection& conn) -> Status {
        // The -1 remains when no row is read, which tells an unknown batch from one in force (0)
        // or already undone.
        int64_t box = 0, desfeito = -1;
        TRY(conn.Query("SELECT codigocontas, desfeito FROM conciliacao_lote WHERE lote = ?", {lote},
                       [&](const db::Row& r) {
                           box = r.Int(0);
                           desfeito = r.Int(1);
                           return Ok();
                       }));
        if (desfeito < 0) return Error(ErrorCode::NotFound, "conciliação não encontrada");
        if (desfeito != 0) return Error(ErrorCode::Conflict, "conciliação já desfeita");
        // The caller names just the batch, so the box to check comes from the batch's own row.
        TRY(CheckBoxIn(conn, box, user));
        const std::string now = ChangeTime();
        // The settled entries get back exactly what they had; the created
        // ones are deleted the way the ledger deletes, stamped with who did it.
        TRY(
            conn.Exec("UPDATE fluxo SET confirmacao = l.confirmacao_anterior, usuario = l.usuario_anterior, "
                      "dataatualizacao = l.dataatualizacao_anterior FROM conciliacao_linha l "
                      "WHERE l.lote = ? AND l.acao = 'baixar' AND fluxo.codigofluxo = l.codigofluxo",
                      {lote}));
        TRY(
            conn.Exec("UPDATE fluxo SET excluido = '1', usuario = ?, dataatualizacao = ? WHERE codigofluxo IN "
                      "(SELECT codigofluxo FROM conciliacao_linha WHERE lote = ? AND acao = 'criar')",
                      {user.Usuario, now, lote}));
        // The batch's lines stay stored. Setting desfeito takes them out of kBatchInForce and
        // kReconciledEntries, so the same statement lines and settled entries can be reconciled
        // again.
        TRY(conn.Exec("UPDATE conciliacao_lote SET desfeito = 1, desfeito_em = ?, desfeito_por = ? WHERE lote = ?",
                      {now, user.Usuario, lote}));
        return Ok();
    });
}

// Undone batches are listed too, with their flag, and keep their counts because Undo does not
// remove their lines.
Expected<std::vector<ConciliacaoBatch>> ConciliacaoRepository::Batches(int64_t codigocontas, int64_t limit) {
    auto lease = holder_.Use();
    std::vector<ConciliacaoBatch> out;
    TRY(
        lease->Query("SELECT b.lote, b.usuario, b.criado_em, b.desfeito, "
                     "(SELECT COUNT(*) FROM conciliacao_linha l WHERE l.lote = b.lote AND l.acao = 'baixar'), "
                     "(SELECT COUNT(*) FROM conciliacao_linha l WHERE l.lote = b.lote AND l.acao = 'criar') "
                     "FROM conciliacao_lote b WHERE b.codigocontas = ? ORDER BY b.lote DESC LIMIT ?",
                     {codigocontas, limit}, [&](const db::Row& r) {
                         out.push_back({r.Int(0), r.Text(1), r.Text(2), r.Int(3) != 0, r.Int(4), r.Int(5)});
                         return Ok();
                     }));
    return out;
}

}  // namespace orlix::repository
