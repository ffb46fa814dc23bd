/*
 * Sets up a ledger database for the repository tests and builds the statements they upload.
 * MakeStatement turns short wanted lines, all dated in January 2026, into a bank::Statement and
 * numbers them last. The fixture puts a repository on the database its base class opens, and its
 * text dumps let a test compare the rows before and after a call.
 */
#pragma once
// A ledger database with the reconciliation repository over it, and
// statements built in memory.
#include "internal/repository/conciliacao_repository.h"
#include "tests/ledger/ledger_fixture.h"

namespace orlix::banktest {

inline core::Day Jan(unsigned d) {
    return core::Day{std::chrono::year{2026}, std::chrono::January, std::chrono::day{d}};
}

struct LineWanted {
    unsigned day;
    int64_t cents;
    std::string description;
    std::string fitid;
    std::string document = {};
};

inline bank::Statement MakeStatement(const std::vector<LineWanted>& wanted) {
    bank::Statement s;
    for (const auto& w : wanted) {
        bank::StatementLine l;
        l.date = Jan(w.day);
        l.amount = core::Money::FromCents(w.cents);
        l.description = w.description;
        l.fitid = w.fitid;
        l.document = w.document;
        s.lines.push_back(l);
    }
    // Numbering runs once the list is full, because the tests pick lines by these numbers.
    bank::NumberLines(s);
    return s;
}

class ConciliacaoDb : public ledgertest::LedgerDb {
protected:
    void SetUp() override {
        LedgerDb::SetUp();
        repo_ = std::make_unique<repository::ConciliacaoRepository>(*holder_);
    }
    // Every entry with what the reconciliation may change in it.
    std::string Entries() {
        // In SQLite joining NULL with || gives NULL, and group_concat skips NULL values, so
        // without IFNULL a row with an empty stamp would drop out of the comparison unnoticed.
        return Text(
            "SELECT group_concat(r, ';') FROM (SELECT codigofluxo || '|' || IFNULL(confirmacao, 'null') || '|' "
            "|| IFNULL(usuario, 'null') || '|' || IFNULL(dataatualizacao, 'null') || '|' || excluido || '|' "
            "|| valorentrada || '|' || valorsaida || '|' || IFNULL(historico, '') AS r FROM fluxo ORDER BY "
            "codigofluxo)");
    }
    // Everything the reconciliation may touch, in one comparable text.
    std::string Snapshot() {
        return Entries() + " lotes=" + Text("SELECT group_concat(lote || ':' || desfeito) FROM conciliacao_lote") +
               " linhas=" + std::to_string(Int("SELECT COUNT(*) FROM conciliacao_linha"));
    }
    std::unique_ptr<repository::ConciliacaoRepository> repo_;
};

}  // namespace orlix::banktest
