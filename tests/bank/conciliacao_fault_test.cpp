// A process confirming reconciliations is killed with SIGKILL at random
// moments, round after round on one database: after each kill the file is
// sound and every batch is whole (all its lines, every entry it settled
// settled, every entry it created there) or absent, with no entry created
// or settled outside a batch.
//
// The seed is printed; ORLIX_FAULT_SEED=<seed> replays a run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "internal/db/schema.h"
#include "tests/bank/conciliacao_fixture.h"

namespace orlix::banktest {
namespace {

constexpr int kRounds = 12;
constexpr int kLinesPerBatch = 400;  // half settle existing entries, half create new ones

uint64_t Seed() {
    if (const char* v = std::getenv("ORLIX_FAULT_SEED"); v && *v) return std::strtoull(v, nullptr, 10);
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
}

// Pending entries of box 1, each the counterpart of one statement line.
Status SeedEntries(db::Database& db, int round) {
    static constexpr const char* kInsert =
        "INSERT INTO fluxo (codigocontas, datamovimento, historico, codigoplanodecontas, valorentrada, valorsaida, "
        "confirmacao, excluido) VALUES (1, '2026-01-10 00:00:00', ?, 5, 0, ?, 0, 'N')";
    return db.Transaction([&](db::Connection& conn) -> Status {
        for (int i = 0; i < kLinesPerBatch / 2; ++i) {
            double amount = static_cast<double>(round * 1000 + i + 1) / 100.0;
            TRY(conn.Exec(kInsert, {"r" + std::to_string(round), amount}));
        }
        return Ok();
    });
}

// The child: uploads this round's statement and confirms it, over and over
// with fresh bank ids, until it is killed.
[[noreturn]] void ConfirmUntilKilled(const std::string& path, int round) {
    auto database = db::Database::Create(path);
    db::Holder holder(database);
    repository::ConciliacaoRepository repo(holder);
    for (int pass = 0;; ++pass) {
        std::vector<LineWanted> wanted;
        std::vector<repository::ConciliacaoSettle> settles;
        std::vector<repository::ConciliacaoCreate> creates;
        std::vector<int64_t> open;
        auto entries = repo.OpenEntries(1, Jan(1), Jan(31));
        if (!entries) std::_Exit(2);
        for (const auto& e : *entries) open.push_back(e.entry.codigo);
        for (int i = 0; i < kLinesPerBatch; ++i) {
            std::string fitid = std::to_string(round) + "-" + std::to_string(pass) + "-" + std::to_string(i);
            bool settle = i % 2 == 0 && static_cast<size_t>(i / 2) < open.size();
            int64_t cents = settle ? -(*entries)[static_cast<size_t>(i / 2)].entry.amount.Abs().Cents() : 100 + i;
            wanted.push_back({10, cents, "linha " + fitid, fitid});
        }
        auto statement = MakeStatement(wanted);
        if (!repo.SaveUpload(1, ledgertest::Admin(), statement)) std::_Exit(3);
        for (int i = 0; i < kLinesPerBatch; ++i) {
            std::string id = std::to_string(i + 1);
            if (i % 2 == 0 && static_cast<size_t>(i / 2) < open.size())
                settles.push_back({id, open[static_cast<size_t>(i / 2)]});
            else
                creates.push_back({id, 5});
        }
        if (!repo.Confirm(1, ledgertest::Admin(), settles, creates)) std::_Exit(4);
    }
}

class ConfirmUnderKill : public ConciliacaoDb {
protected:
    void WaitForABatch() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Int("SELECT COUNT(*) FROM conciliacao_lote") == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

TEST_F(ConfirmUnderKill, EveryBatchIsWholeOrAbsent) {
    const uint64_t seed = Seed();
    std::printf("ORLIX_FAULT_SEED=%llu\n", static_cast<unsigned long long>(seed));
    std::mt19937_64 random(seed);
    AddBox(1, "Banco");
    AddLine(5, "Tarifas", "TAR");
    const std::string path = dir_.File("ledger.sqlite");
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(SeedEntries(Db(), round));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ConfirmUntilKilled(path, round);
        // On a busy machine the random moments can all come before the first
        // confirmation ends; the first round waits for one, so the kills also
        // land in a file that already holds batches.
        if (round == 0) WaitForABatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 400));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);

        EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
        // Each batch has all its lines.
        EXPECT_EQ(Int("SELECT COUNT(*) FROM conciliacao_lote b WHERE (SELECT COUNT(*) FROM conciliacao_linha l "
                      "WHERE l.lote = b.lote) <> ?",
                      {int64_t{kLinesPerBatch}}),
                  0);
        // Every settled line's entry is settled, every created one is there.
        EXPECT_EQ(Int("SELECT COUNT(*) FROM conciliacao_linha l LEFT JOIN fluxo f ON f.codigofluxo = l.codigofluxo "
                      "WHERE f.codigofluxo IS NULL OR f.confirmacao <> 1"),
                  0);
        // Nothing changed outside a batch: settled entries and created ones are all in one.
        EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo WHERE (confirmacao = 1 OR historico LIKE 'linha %') AND "
                      "codigofluxo NOT IN (SELECT codigofluxo FROM conciliacao_linha)"),
                  0);
    }
    EXPECT_GT(Int("SELECT COUNT(*) FROM conciliacao_lote"), 0) << "no confirmation finished before a kill";
}

}  // namespace
}  // namespace orlix::banktest
