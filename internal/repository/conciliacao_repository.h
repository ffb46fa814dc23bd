#pragma once
// Bank reconciliation storage: the uploaded statement waiting for its
// confirmation, the batches of settled and created entries and their undo,
// the CSV columns of each box and the user's chart-line rules.
//
// A box reserved to the administrator is refused to everyone else here, the
// same rule the ledger applies (core/ledger_rules.h).
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "internal/bank/chart_rules.h"
#include "internal/bank/csv_statement.h"
#include "internal/bank/matching.h"
#include "internal/bank/statement.h"
#include "internal/db/holder.h"
#include "internal/models/records.h"

namespace orlix::repository {

// An entry of the box the statement may pair with, with what the page shows of it.
struct ConciliacaoEntry {
    bank::LedgerEntry entry;
    std::string historico;
};

struct ConciliacaoSettle {
    std::string lineId;
    int64_t codigofluxo = 0;
};
struct ConciliacaoCreate {
    std::string lineId;
    int64_t codigoPlano = 0;
};

struct ConciliacaoResult {
    int64_t lote = 0;
    int64_t baixados = 0;
    int64_t criados = 0;
};

struct ConciliacaoBatch {
    int64_t lote = 0;
    std::string usuario;
    std::string criadoEm;
    bool desfeito = false;
    int64_t baixados = 0;
    int64_t criados = 0;
};

class ConciliacaoRepository {
public:
    explicit ConciliacaoRepository(db::Holder& holder) : holder_(holder) {}

    // Ok when the box exists and the user may use it: NotFound, or Refused
    // for a reserved box and an ordinary user.
    Status CheckBox(int64_t codigocontas, const models::SessionUser& user);

    // Keeps the statement as this user's upload for the box, replacing the
    // previous one; answers the upload's token, which a confirmation may
    // name so that it never applies one file's choices to another file read
    // since (in another tab, say).
    Expected<std::string> SaveUpload(int64_t codigocontas, const models::SessionUser& user,
                                     const bank::Statement& statement);
    // The keys of the box's lines reconciled in batches not undone.
    Expected<std::set<std::string>> ReconciledKeys(int64_t codigocontas);
    // The box's live entries between the two days (inclusive) that no batch
    // in force has settled or created.
    Expected<std::vector<ConciliacaoEntry>> OpenEntries(int64_t codigocontas, core::Day from, core::Day to);

    // In one transaction: settles the chosen entries (confirmation 1) and
    // creates entries for the chosen lines of this user's last upload of the
    // box, as one batch. Any choice that does not hold (a line not in the
    // upload or already reconciled, an entry of another box, gone, of another
    // amount or already reconciled, a line or entry chosen twice, an unknown
    // chart line) fails the whole and changes nothing: NotFound, Conflict or
    // InvalidInput; Refused for a reserved box. A non-empty `uploadToken`
    // that is not the current upload's is a Conflict.
    Expected<ConciliacaoResult> Confirm(int64_t codigocontas, const models::SessionUser& user,
                                        const std::vector<ConciliacaoSettle>& settles,
                                        const std::vector<ConciliacaoCreate>& creates,
                                        const std::string& uploadToken = {});
    // In one transaction: entries the batch created are deleted (soft),
    // those it settled get back their confirmation and audit stamp as they
    // were, and the batch is marked undone. NotFound, Conflict when undone
    // already, Refused for a reserved box.
    Status Undo(int64_t lote, const models::SessionUser& user);
    // The box's latest batches, newest first.
    Expected<std::vector<ConciliacaoBatch>> Batches(int64_t codigocontas, int64_t limit = 30);

    Expected<std::optional<bank::CsvLayout>> CsvLayoutOf(int64_t codigocontas);
    Status SaveCsvLayout(int64_t codigocontas, const bank::CsvLayout& layout);

    Expected<std::vector<bank::ChartRule>> Rules();
    Expected<int64_t> AddRule(const std::string& text, int64_t codigoPlano);
    Status DeleteRule(int64_t id);

private:
    db::Holder& holder_;
};

}  // namespace orlix::repository
