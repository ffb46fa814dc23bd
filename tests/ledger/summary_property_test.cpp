// The kept summary against the plain query: random ledgers holding every
// oddity the stored data can carry, random filters, both kinds of user; and
// the summary itself against a fresh count after random writes, a rebuild and
// the opening of a file that lacks it.
#include <gtest/gtest.h>

#include <random>

#include "internal/db/database.h"
#include "internal/db/fluxo_summary.h"
#include "internal/db/schema.h"
#include "internal/repository/fluxo_report.h"
#include "internal/repository/fluxo_sums.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/temp_dir.h"

namespace orlix::ledgertest {
namespace {

using models::FiltrosFluxo;

template <class T>
const T& Pick(std::mt19937& rng, const std::vector<T>& options) {
    return options[std::uniform_int_distribution<size_t>(0, options.size() - 1)(rng)];
}

bool Chance(std::mt19937& rng, int percent) { return std::uniform_int_distribution<int>(1, 100)(rng) <= percent; }

// Dates on month edges, with and without a time, and texts that are no date
// at all (stored as they were written by older programs or outside tools).
db::Arg RandomDate(std::mt19937& rng) {
    static const std::vector<db::Arg> odd = {nullptr,
                                             std::string(""),
                                             std::string("2024-1-5"),
                                             std::string("31/01/2024"),
                                             int64_t{20240105},
                                             2460311.5,  // a Julian day: strftime reads it, the summary does not
                                             std::string("2024-02"),
                                             std::string("2024-02-01T10:00:00"),
                                             std::string("2024-03-01"),
                                             std::string("2024-02-30 10:00:00"),
                                             std::string("2024-01-31T23:00:00-03:00")};
    if (Chance(rng, 10)) return Pick(rng, odd);
    const int year = std::uniform_int_distribution<int>(2023, 2025)(rng);
    const int month = std::uniform_int_distribution<int>(1, 12)(rng);
    int day = std::uniform_int_distribution<int>(1, 28)(rng);
    // Month edges are where the summary and the ledger meet.
    static const int lastDay[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int last = month == 2 && year != 2024 ? 28 : lastDay[month - 1];
    if (Chance(rng, 30)) day = Pick(rng, std::vector<int>{1, 28, last});
    static const std::vector<std::string> times = {" 00:00:00", " 23:59:59", " 12:30:00", ""};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return std::string(text) + Pick(rng, times);
}

db::Arg RandomAmount(std::mt19937& rng) {
    if (Chance(rng, 8)) return nullptr;
    if (Chance(rng, 3)) return std::string("abc");
    if (Chance(rng, 3)) return std::string("12.345");
    return std::uniform_int_distribution<int64_t>(-500, 100000)(rng) / 100.0 + (Chance(rng, 10) ? 0.005 : 0.0);
}

db::Args RandomRow(std::mt19937& rng) {
    static const std::vector<db::Arg> boxes = {nullptr, int64_t{0}, int64_t{1}, int64_t{2}, int64_t{3}, int64_t{9}};
    static const std::vector<db::Arg> lines = {nullptr, int64_t{0}, int64_t{1}, int64_t{2}, int64_t{3}, int64_t{7}};
    static const std::vector<db::Arg> deleted = {int64_t{0},       std::string("0"), std::string("N"),
                                                 nullptr,          int64_t{1},       std::string("1"),
                                                 std::string("S"), std::string("X"), std::string("")};
    static const std::vector<db::Arg> confirmed = {int64_t{0}, int64_t{1}, nullptr, int64_t{2}, std::string("x")};
    static const std::vector<db::Arg> users = {std::string("admin"), std::string("ana"), std::string("Ana Lima"),
                                               std::string("sistema")};
    return {Pick(rng, boxes), RandomDate(rng),    RandomAmount(rng),    RandomAmount(rng),
            Pick(rng, lines), Pick(rng, deleted), Pick(rng, confirmed), Pick(rng, users)};
}

std::string RandomDay(std::mt19937& rng) {
    static const std::vector<std::string> days = {
        "",           "",           "2023-12-31", "2024-01-01", "2024-01-31", "2024-02-01", "2024-02-29", "2024-06-15",
        "2025-01-01", "2025-12-31", "2024-13-01", "2024-1-5",   "2024-02-28", "2023-02-28", "2024-04-30", "2024-05-01"};
    return Pick(rng, days);
}

std::vector<std::string> RandomCodes(std::mt19937& rng) {
    static const std::vector<std::string> codes = {"0", "1", "2", "3", "7", "9"};
    std::vector<std::string> out;
    if (Chance(rng, 50)) return out;
    for (const auto& c : codes)
        if (Chance(rng, 40)) out.push_back(c);
    return out;
}

FiltrosFluxo RandomFilter(std::mt19937& rng) {
    FiltrosFluxo f;
    f.PeriodoMovIni = RandomDay(rng);
    f.PeriodoMovFim = RandomDay(rng);
    f.Caixas = RandomCodes(rng);
    f.PlanosContas = RandomCodes(rng);
    f.Situacao = Pick(rng, std::vector<std::string>{"", "todos", "baixados", "abertos"});
    f.MostrarExcluidos = Chance(rng, 25);
    f.SomenteExcluidos = Chance(rng, 20);
    // A few filters the summary cannot answer, so the fall-back is compared too.
    if (Chance(rng, 5)) f.Historico = "a";
    if (Chance(rng, 5)) f.PeriodoCadIni = "2024-01-01";
    return f;
}

class SummaryProperty : public ::testing::Test {
protected:
    // A file made the way older programs made it: excluido may be NULL.
    void SetUp() override {
        database_ = db::Database::Create(dir_.File("ledger.sqlite"));
        std::string legacy(db::TableDDL()[0]);
        legacy.replace(legacy.find("excluido CHAR(1) NOT NULL DEFAULT 'N'"), 37, "excluido CHAR(1)");
        ASSERT_TRUE(database_->Exec(legacy));
        Migrate();
        Exec(
            "INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa', 0), (2, 'Cofre', 1), "
            "(3, 'Banco', NULL)");
        // Two lines share a description, so the reports' order of ties is compared too.
        Exec(
            "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, Tipo) VALUES "
            "(1, 'Vendas', 'VEN', 'R'), (2, 'Aluguel', 'ALU', 'D'), (3, 'Vendas', 'VE3', NULL)");
    }
    void Migrate() {
        auto conn = database_->Acquire();
        ASSERT_TRUE(conn);
        ASSERT_TRUE(db::migrateSchema(**conn));
    }
    void Exec(const std::string& sql, const db::Args& args = {}) {
        auto st = database_->Exec(sql, args);
        ASSERT_TRUE(st) << sql << ": " << st.error().message;
    }
    void AddRandomRows(std::mt19937& rng, int n) {
        for (int i = 0; i < n; ++i)
            Exec(
                "INSERT INTO fluxo (codigocontas, datamovimento, valorentrada, valorsaida, codigoplanodecontas, "
                "excluido, confirmacao, usuario, historico) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'x')",
                RandomRow(rng));
    }
    // Random edits of every summed column, and deletions.
    void ChangeRandomRows(std::mt19937& rng, int n) {
        static const std::vector<std::string> columns = {"codigocontas", "datamovimento",       "valorentrada",
                                                         "valorsaida",   "codigoplanodecontas", "excluido",
                                                         "confirmacao"};
        for (int i = 0; i < n; ++i) {
            const int64_t code = std::uniform_int_distribution<int64_t>(1, 400)(rng);
            if (Chance(rng, 15)) {
                Exec("DELETE FROM fluxo WHERE codigofluxo = ?", {code});
                continue;
            }
            const db::Args row = RandomRow(rng);  // its first values follow `columns`
            const size_t col = std::uniform_int_distribution<size_t>(0, columns.size() - 1)(rng);
            Exec("UPDATE fluxo SET " + columns[col] + " = ?, historico = 'y' WHERE codigofluxo = ?", {row[col], code});
        }
    }
    int64_t Mismatches() {
        auto conn = database_->Acquire();
        auto n = db::SummaryMismatches(**conn);
        EXPECT_TRUE(n) << n.error().message;
        return n ? *n : -1;
    }
    // Every random filter, in both modes and for both users, gives the plain
    // query's count and totals; returns how many the summary answered.
    int CompareFilters(std::mt19937& rng, int n) {
        auto conn = database_->Acquire();
        int answered = 0;
        for (int i = 0; i < n; ++i) {
            const FiltrosFluxo f = RandomFilter(rng);
            for (const auto& user : {Admin(), Ordinary()}) {
                for (bool saldoAnterior : {false, true}) {
                    SCOPED_TRACE("filter " + std::to_string(i) + " ini=" + f.PeriodoMovIni + " fim=" + f.PeriodoMovFim +
                                 " situacao=" + f.Situacao + " user=" + user.Usuario +
                                 " saldoAnterior=" + std::to_string(saldoAnterior));
                    auto fast = repository::SumSelected(**conn, saldoAnterior, f, user);
                    auto plain = repository::SumSelectedPlain(**conn, repository::BuildWhere(saldoAnterior, f, user));
                    EXPECT_TRUE(fast && plain);
                    if (!fast || !plain) continue;
                    EXPECT_EQ(fast->Count, plain->Count);
                    EXPECT_EQ(fast->Entradas.Cents(), plain->Entradas.Cents());
                    EXPECT_EQ(fast->Saidas.Cents(), plain->Saidas.Cents());
                    answered += repository::SummaryCanAnswer(saldoAnterior, f, user);
                }
            }
        }
        return answered;
    }

    // The grouped reports read through the summary give the plain report's
    // rows, cell for cell and in the same order; returns how many the
    // summary answered.
    int CompareReports(std::mt19937& rng, int n) {
        auto conn = database_->Acquire();
        int answered = 0;
        for (int i = 0; i < n; ++i) {
            const FiltrosFluxo f = RandomFilter(rng);
            for (const auto& user : {Admin(), Ordinary()}) {
                auto source = repository::SummedRowSource(**conn, f, user);
                EXPECT_TRUE(source) << source.error().message;
                if (!source || !*source) continue;
                ++answered;
                const auto where = repository::BuildWhere(false, f, user);
                for (auto kind : {repository::ReportKind::Sintetico, repository::ReportKind::DRE,
                                  repository::ReportKind::CurvaABC}) {
                    SCOPED_TRACE("filter " + std::to_string(i) + " kind " + std::to_string(static_cast<int>(kind)) +
                                 " user " + user.Usuario);
                    EXPECT_EQ(Cells(**conn, *repository::SummedReportSQL(kind, **source), (*source)->Args),
                              Cells(**conn, repository::ReportSQL(kind, where), where.Bound()));
                }
            }
        }
        return answered;
    }
    // The day-by-day movement read through the day summary equals the plain
    // query grouped by strftime's day; returns how many it answered.
    int CompareDays(std::mt19937& rng, int n) {
        auto conn = database_->Acquire();
        int answered = 0;
        for (int i = 0; i < n; ++i) {
            FiltrosFluxo f = RandomFilter(rng);
            f.PlanosContas.clear();  // the day summary has no lines: such filters fall back
            for (const auto& user : {Admin(), Ordinary()}) {
                auto source = repository::SummedDaySource(**conn, f, user);
                EXPECT_TRUE(source) << source.error().message;
                if (!source || !*source) continue;
                ++answered;
                SCOPED_TRACE("filter " + std::to_string(i) + " ini=" + f.PeriodoMovIni + " fim=" + f.PeriodoMovFim +
                             " user " + user.Usuario);
                const auto where = repository::BuildWhere(false, f, user);
                EXPECT_EQ(Cells(**conn,
                                "SELECT x.dia, CAST(TOTAL(x.e) AS INTEGER), CAST(TOTAL(x.sd) AS INTEGER) FROM (" +
                                    (*source)->Sql + ") x GROUP BY x.dia ORDER BY x.dia",
                                (*source)->Args),
                          Cells(**conn,
                                "SELECT strftime('%Y-%m-%d', f.datamovimento) AS d, " +
                                    core::LiveCentsSum("f.valorentrada") + ", " + core::LiveCentsSum("f.valorsaida") +
                                    " FROM fluxo f" + where.WherePart() + " GROUP BY d ORDER BY d",
                                where.Bound()));
            }
        }
        return answered;
    }
    static std::vector<std::string> Cells(db::Connection& conn, const std::string& sql, const db::Args& args) {
        std::vector<std::string> cells;
        auto st = conn.Query(sql, args, [&](const db::Row& r) -> Status {
            for (int c = 0; c < r.Columns(); ++c) cells.push_back(r.IsNull(c) ? "<NULL>" : r.Text(c));
            cells.push_back("|");
            return Ok();
        });
        EXPECT_TRUE(st) << sql;
        return cells;
    }

    testing::TempDir dir_;
    std::shared_ptr<db::Database> database_;
};

TEST_F(SummaryProperty, FastPathsEqualThePlainQuery) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Exec("DELETE FROM fluxo");
        AddRandomRows(rng, 400);
        EXPECT_EQ(Mismatches(), 0);
        EXPECT_GT(CompareFilters(rng, 60), 100) << "the summary answered too few filters to prove anything";
        EXPECT_GT(CompareReports(rng, 30), 10) << "the summary answered too few reports to prove anything";
        EXPECT_GT(CompareDays(rng, 60), 10) << "the day summary answered too few filters to prove anything";
        ChangeRandomRows(rng, 300);
        EXPECT_EQ(Mismatches(), 0);
        CompareFilters(rng, 40);
        CompareReports(rng, 20);
        CompareDays(rng, 20);
    }
}

TEST_F(SummaryProperty, RebuiltWhenMissingOrOutdatedAndCheckedByTheDiagnostics) {
    std::mt19937 rng(7);
    AddRandomRows(rng, 300);
    struct Case {
        const char* name;
        std::vector<std::string> damage;
    };
    // As an older program's file or a restored older copy would be.
    const Case cases[] = {
        {"no summary",
         {"DROP TRIGGER fluxo_resumo_inclui", "DROP TRIGGER fluxo_resumo_altera", "DROP TRIGGER fluxo_resumo_exclui",
          "DROP TABLE fluxo_resumo", "DROP TABLE fluxo_resumo_versao"}},
        {"trigger dropped", {"DROP TRIGGER fluxo_resumo_altera"}},
        {"older version", {"UPDATE fluxo_resumo_versao SET versao = versao - 1"}},
        {"no version", {"DROP TABLE fluxo_resumo_versao"}},
        {"no day summary",
         {"DROP TRIGGER fluxo_resumo_inclui", "DROP TRIGGER fluxo_resumo_altera", "DROP TRIGGER fluxo_resumo_exclui",
          "DROP TABLE fluxo_resumo_dia"}},
        {"no index of the dayless entries", {"DROP INDEX idx_fluxo_sem_dia"}},
        // The older layout kept the monthless entries in an index of their
        // own, which only slowed every write once it was no longer read.
        {"older layout",
         {"CREATE INDEX idx_fluxo_sem_mes ON fluxo(codigofluxo) WHERE datamovimento IS NULL",
          "UPDATE fluxo_resumo_versao SET versao = versao - 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& sql : c.damage) Exec(sql);
        // Writes while the summary is unkept: it no longer matches.
        Exec("UPDATE fluxo SET valorentrada = valorentrada + 1 WHERE codigofluxo % 3 = 0");
        auto conn = database_->Acquire();
        EXPECT_FALSE(*db::SummariesCurrent(**conn));
        // Until it is rebuilt every reader takes the plain path.
        CompareFilters(rng, 10);
        ASSERT_TRUE(db::migrateSchema(**conn));
        EXPECT_TRUE(*db::SummariesCurrent(**conn));
        EXPECT_EQ(Mismatches(), 0);
        auto monthlessIndexes =
            (*conn)->QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_fluxo_sem_mes'");
        EXPECT_EQ(monthlessIndexes.value_or(-1), 0);
    }
    Exec("UPDATE fluxo_resumo SET entradas = entradas + 1 WHERE rowid = (SELECT MIN(rowid) FROM fluxo_resumo)");
    EXPECT_EQ(Mismatches(), 2) << "the changed row is missing from one side and extra on the other";
    Exec("UPDATE fluxo_resumo_dia SET saidas = saidas + 1 WHERE rowid = (SELECT MIN(rowid) FROM fluxo_resumo_dia)");
    EXPECT_EQ(Mismatches(), 4) << "a changed day counts as the month does";
    auto conn = database_->Acquire();
    ASSERT_TRUE(db::RebuildSummaries(**conn));
    EXPECT_EQ(Mismatches(), 0);
    // A date stored as bytes is no date, though its bytes spell one.
    ASSERT_TRUE(
        (*conn)->Exec("INSERT INTO fluxo (codigocontas, datamovimento, valorentrada) VALUES (1, "
                      "CAST('2024-05-05' AS BLOB), 3)"));
    ASSERT_TRUE(db::RebuildSummaries(**conn));
    EXPECT_EQ(Mismatches(), 0);
    // A box code an outside tool stored as bytes is counted by the grouped
    // queries instead of the one pass.
    ASSERT_TRUE(
        (*conn)->Exec("INSERT INTO fluxo (codigocontas, datamovimento, valorentrada) VALUES (X'01', "
                      "'2024-05-05', 3)"));
    ASSERT_TRUE(db::RebuildSummaries(**conn));
    EXPECT_EQ(Mismatches(), 0);
}

TEST_F(SummaryProperty, RebuildInsideACallersTransactionIsUndoneWithIt) {
    std::mt19937 rng(11);
    AddRandomRows(rng, 50);
    auto conn = database_->Acquire();
    ASSERT_TRUE((*conn)->Exec("BEGIN"));
    ASSERT_TRUE((*conn)->Exec("DROP TRIGGER fluxo_resumo_inclui"));
    ASSERT_TRUE(db::RebuildSummaries(**conn));
    ASSERT_TRUE((*conn)->Exec("ROLLBACK"));
    EXPECT_TRUE(*db::SummariesCurrent(**conn));
    EXPECT_EQ(Mismatches(), 0);
}

}  // namespace
}  // namespace orlix::ledgertest
