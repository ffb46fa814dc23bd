#include <gtest/gtest.h>

#include <random>
#include <span>

#include "internal/core/money.h"
#include "internal/db/fluxo_summary.h"
#include "internal/repository/fluxo_sums.h"
#include "tests/ledger/ledger_fixture.h"

namespace orlix::ledgertest {
namespace {

using models::FiltrosFluxo;
using repository::ApplyRunningBalance;

// One row as the page shows it: which entry and its running balance.
struct Shown {
    int64_t code;
    bool saldoRow;
    double balance;
    bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << (s.saldoRow ? "saldo " : "#") << s.code << " = " << s.balance;
}

// A named change to the ledger's filter, for tables of cases.
struct Filter {
    const char* name;
    void (*set)(FiltrosFluxo&);
};

// Calls visit(filter, user) for each user, order and filter of the tables,
// traced with their names.
template <typename Visit>
void ForEachSelection(std::span<const char* const> orders, std::span<const Filter> filters, Visit&& visit) {
    for (const auto& user : {Admin(), Ordinary()})
        for (const char* order : orders)
            for (const auto& filter : filters) {
                SCOPED_TRACE(user.Usuario + " / " + order + " / " + filter.name);
                FiltrosFluxo f;
                f.SortCols = order;
                filter.set(f);
                visit(f, user);
            }
}

class PagedLedger : public LedgerDb {
protected:
    std::vector<Shown> Rows(const FiltrosFluxo& f, const models::SessionUser& user, int64_t& pages,
                            const std::optional<repository::ShownRow>& after = std::nullopt) {
        auto page = fluxo_->GetFluxos(f, user, after);
        EXPECT_TRUE(page) << page.error().message;
        if (!page) return {};
        pages = page->Totais.TotalPaginas;
        ApplyRunningBalance(page->Items, page->Totais.SaldoInicial);
        std::vector<Shown> out;
        for (const auto& item : page->Items) out.push_back({item.CodigoFluxo, item.IsSaldoRow, item.SaldoLinha});
        return out;
    }

    std::vector<Shown> WalkByNumber(FiltrosFluxo f, const models::SessionUser& user) {
        std::vector<Shown> all;
        int64_t pages = 1;
        for (f.Pagina = 1; f.Pagina <= pages; ++f.Pagina) {
            auto rows = Rows(f, user, pages);
            all.insert(all.end(), rows.begin(), rows.end());
        }
        return all;
    }
};

class CursorPaging : public PagedLedger {
protected:
    // A ledger full of ties and NULL sort keys: few dates, texts and amounts,
    // deleted rows of two owners, a reserved box, a missing box and line.
    void SetUp() override {
        LedgerDb::SetUp();
        AddBox(1, "Caixa");
        AddBox(2, "Banco", true);
        AddLine(1, "Vendas", "VEN");
        AddLine(2, "Aluguel", "ALU");
        std::mt19937 rng(7);
        auto pick = [&](std::initializer_list<db::Arg> values) { return *(values.begin() + rng() % values.size()); };
        for (int64_t code = 1; code <= 1300; ++code) {
            Exec(
                "INSERT INTO fluxo (codigofluxo, codigocontas, codigoplanodecontas, datamovimento, dataocorrencia, "
                "historico, valorentrada, valorsaida, confirmacao, excluido, usuario) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {code, pick({int64_t{1}, int64_t{2}, int64_t{3}}), pick({int64_t{1}, int64_t{2}, int64_t{9}}),
                 pick({"2024-01-01 00:00:00", "2024-01-02 00:00:00", "2024-02-01 10:00:00", nullptr}),
                 pick({"2024-03-01 00:00:00", nullptr}), pick({"Aluguel", "aluguel", "Venda", "", nullptr}),
                 pick({0.1, 12.5, 0.0, nullptr}), pick({0.07, 3.0, 0.0, nullptr}),
                 pick({int64_t{0}, int64_t{1}, nullptr}), pick({"N", "N", "N", "S"}), pick({"ana", "admin"})});
        }
    }

    // As the page's scroll asks: each next page after the last row shown,
    // with that row's balance handed back in whole cents.
    std::vector<Shown> WalkByCursor(FiltrosFluxo f, const models::SessionUser& user) {
        std::vector<Shown> all;
        int64_t pages = 1;
        std::optional<repository::ShownRow> after;
        for (f.Pagina = 1; f.Pagina <= pages + 1; ++f.Pagina) {
            auto rows = Rows(f, user, pages, after);
            if (rows.empty()) break;
            all.insert(all.end(), rows.begin(), rows.end());
            after = repository::ShownRow{rows.back().code, core::Money::FromStored(rows.back().balance).Cents()};
        }
        return all;
    }
};

TEST_F(CursorPaging, WalksTheLedgerAsPageNumbersDo) {
    const char* orders[] = {"",
                            "f.historico_ASC",
                            "f.historico_DESC,f.valorentrada_ASC",
                            "caixa_nome_DESC",
                            "cont_ASC,f.datamovimento_DESC",
                            "f.codigofluxo_DESC",
                            "f.confirmacao_ASC,f.codigofluxo_DESC,f.historico_ASC",
                            "f.dataocorrencia_DESC,f.valorsaida_DESC"};
    const Filter filters[] = {
        {"live", [](FiltrosFluxo&) {}},
        {"deleted shown", [](FiltrosFluxo& f) { f.MostrarExcluidos = true; }},
        {"previous balance",
         [](FiltrosFluxo& f) {
             f.PeriodoMovIni = "2024-01-02";
             f.SaldoAnterior = true;
         }},
        {"history search", [](FiltrosFluxo& f) { f.Historico = "alu"; }},
    };
    ForEachSelection(orders, filters, [&](const FiltrosFluxo& f, const models::SessionUser& user) {
        auto byNumber = WalkByNumber(f, user);
        EXPECT_GT(byNumber.size(), 100u);  // more than one page to walk
        EXPECT_EQ(WalkByCursor(f, user), byNumber);
    });
}

// Orders the movement-date index does not give, and searches, are read as
// codes and amounts first, the rows then fetched by code: every page must hold
// the rows the plain listing statement puts there, and carry the net of the
// rows the plain statement puts before it.
TEST_F(CursorPaging, SortedPagesMatchThePlainQuery) {
    const char* orders[] = {
        "f.historico_ASC",    "caixa_nome_DESC,f.valorentrada_ASC",        "cont_ASC", "f.valorsaida_DESC",
        "f.codigofluxo_DESC", "f.dataocorrencia_ASC,f.datamovimento_DESC", "",         "f.datamovimento_DESC"};
    const Filter filters[] = {
        {"live", [](FiltrosFluxo&) {}},
        {"deleted shown", [](FiltrosFluxo& f) { f.MostrarExcluidos = true; }},
        {"a period, boxes 1 and 3, pending",
         [](FiltrosFluxo& f) {
             f.PeriodoMovIni = "2024-01-02";
             f.PeriodoMovFim = "2024-02-01";
             f.Caixas = {"1", "3"};
             f.Situacao = "abertos";
         }},
        {"history search", [](FiltrosFluxo& f) { f.Historico = "alu"; }},
    };
    ForEachSelection(orders, filters, [&](FiltrosFluxo f, const models::SessionUser& user) {
        auto first = fluxo_->GetFluxos(f, user, std::nullopt);
        ASSERT_TRUE(first) << first.error().message;
        struct Plain {
            int64_t code;
            core::Money net;
        };
        std::vector<Plain> plain;
        const auto where = repository::FluxoRepository::buildWhereClause(false, f, user);
        auto st = Db().Query(first->QuerySQL, where.Bound(), [&](const db::Row& r) -> Status {
            const bool deleted = r.Int(17) != 0;
            plain.push_back({r.Int(0), deleted
                                           ? core::Money()
                                           : core::Money::FromStored(r.Real(6)) - core::Money::FromStored(r.Real(7))});
            return Ok();
        });
        ASSERT_TRUE(st) << st.error().message;
        ASSERT_GT(plain.size(), 100u);
        core::Money before;
        for (size_t at = 0; at < plain.size(); at += 100) {
            f.Pagina = static_cast<int64_t>(at / 100) + 1;
            auto page = fluxo_->GetFluxos(f, user, std::nullopt);
            ASSERT_TRUE(page) << page.error().message;
            std::vector<int64_t> got, want;
            for (const auto& item : page->Items) got.push_back(item.CodigoFluxo);
            for (size_t i = at; i < std::min(at + 100, plain.size()); ++i) want.push_back(plain[i].code);
            EXPECT_EQ(got, want) << "page " << f.Pagina;
            EXPECT_EQ(core::Money::FromStored(page->Totais.SaldoInicial), before) << "page " << f.Pagina;
            for (size_t i = at; i < std::min(at + 100, plain.size()); ++i) before += plain[i].net;
        }
    });
}

// A search's totals and previous balance are summed in one pass over the
// matches: each must equal its own plain query, whatever else the filter
// narrows for one of them only (deleted entries, the period's end, today's
// shortcuts).
TEST_F(CursorPaging, ASearchsTotalsAndPreviousBalanceMatchTheirPlainQueries) {
    const Filter filters[] = {
        {"contains", [](FiltrosFluxo&) {}},
        {"deleted shown", [](FiltrosFluxo& f) { f.MostrarExcluidos = true; }},
        {"deleted only, box 1",
         [](FiltrosFluxo& f) {
             f.SomenteExcluidos = true;
             f.Caixas = {"1"};
         }},
        {"period end and settled",
         [](FiltrosFluxo& f) {
             f.PeriodoMovFim = "2024-02-01";
             f.Situacao = "baixados";
         }},
        {"this month's shortcut", [](FiltrosFluxo& f) { f.AtalhoMes = true; }},
        {"document too",
         [](FiltrosFluxo& f) {
             f.Documento = "x";
             f.DocumentoNotLike = true;
         }},
    };
    const char* dateOrder[] = {""};
    ForEachSelection(dateOrder, filters, [&](FiltrosFluxo f, const models::SessionUser& user) {
        f.Historico = "alu";
        f.PeriodoMovIni = "2024-01-02";
        auto lease = holder_->Use();
        auto conn = lease->Acquire();
        ASSERT_TRUE(conn);
        auto both = repository::SumListingAndPrevious(**conn, f, user);
        ASSERT_TRUE(both) << both.error().message;
        auto listing = repository::SumSelectedPlain(**conn, repository::BuildWhere(false, f, user));
        auto previous = repository::SumSelectedPlain(**conn, repository::BuildWhere(true, f, user));
        ASSERT_TRUE(listing && previous);
        EXPECT_GT(listing->Count + previous->Count, 0);
        EXPECT_EQ(both->Listing, *listing);
        ASSERT_TRUE(both->Previous.has_value());
        EXPECT_EQ(*both->Previous, *previous);
    });
}

// A row that no longer exists leaves the page number to place the page.
TEST_F(CursorPaging, AVanishedRowFallsBackToThePageNumber) {
    FiltrosFluxo f;
    f.Pagina = 2;
    auto page = fluxo_->GetFluxos(f, Admin());
    ASSERT_TRUE(page);
    auto fallback = fluxo_->GetFluxos(f, Admin(), repository::ShownRow{99999, 123});
    ASSERT_TRUE(fallback);
    ASSERT_FALSE(page->Items.empty());
    EXPECT_EQ(fallback->Items.front().CodigoFluxo, page->Items.front().CodigoFluxo);
    EXPECT_EQ(fallback->Totais.SaldoInicial, page->Totais.SaldoInicial);
}

// Deep page numbers in the movement-date order are placed by month from the
// kept summary; every page must be the one the plain query gives. The plain
// walk runs with the summary out of use (its month-less index dropped).
class MonthPlacedPaging : public PagedLedger {
protected:
    void SetUp() override {
        LedgerDb::SetUp();
        AddBox(1, "Caixa");
        AddBox(2, "Banco", true);
        AddBox(3, "Cofre");
        std::mt19937 rng(11);
        auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const char* times[] = {"", " 00:00:00", " 10:30:00", "T08:00:00", " 23:59:59.5"};
        for (int64_t code = 1; code <= 1500; ++code) {
            char day[16];
            std::snprintf(day, sizeof day, "%04d-%02d-%02d", 2023 + below(2), 1 + below(12), 1 + below(28));
            Exec(
                "INSERT INTO fluxo (codigofluxo, codigocontas, codigoplanodecontas, datamovimento, valorentrada, "
                "valorsaida, confirmacao, excluido, usuario) VALUES (?, ?, 1, ?, ?, ?, ?, ?, 'ana')",
                {code, int64_t{1 + below(3)}, std::string(day) + times[below(5)], below(3) ? 0.0 : below(9000) / 100.0,
                 below(2) ? 0.0 : below(7000) / 100.0, int64_t{below(2)}, below(9) ? "N" : "S"});
        }
        // A day no month has: the entry has no month in the summary, though
        // its text sorts among February's, so filters that select it are
        // read plainly.
        AddEntry(2000, "2023-02-32 10:00:00", 5, 0, 3);
    }
};

TEST_F(MonthPlacedPaging, DeepPagesMatchThePlainQuery) {
    struct Filter {
        const char* name;
        void (*set)(FiltrosFluxo&);
    } filters[] = {
        {"everything", [](FiltrosFluxo&) {}},
        {"box 1", [](FiltrosFluxo& f) { f.Caixas = {"1"}; }},
        {"deleted shown, boxes 1 and 2",
         [](FiltrosFluxo& f) {
             f.MostrarExcluidos = true;
             f.Caixas = {"1", "2"};
         }},
        {"a period with previous balance",
         [](FiltrosFluxo& f) {
             f.PeriodoMovIni = "2023-03-15";
             f.PeriodoMovFim = "2024-10-31";
             f.SaldoAnterior = true;
             f.Caixas = {"1", "2"};
         }},
        {"pending only",
         [](FiltrosFluxo& f) {
             f.Situacao = "abertos";
             f.Caixas = {"2", "1"};
         }},
    };
    const char* orders[] = {"", "f.datamovimento_DESC", "f.datamovimento_ASC,f.valorsaida_DESC"};
    std::vector<std::pair<std::string, std::vector<Shown>>> placed;
    auto each = [&](auto&& visit) {
        for (const auto& user : {Admin(), Ordinary()})
            for (const char* order : orders)
                for (const auto& filter : filters) {
                    FiltrosFluxo f;
                    f.SortCols = order;
                    filter.set(f);
                    visit(user.Usuario + " / " + order + " / " + filter.name, WalkByNumber(f, user));
                }
    };
    each([&](std::string name, std::vector<Shown> rows) { placed.emplace_back(std::move(name), std::move(rows)); });
    {
        // The month placing is really taken, except where the month-less
        // entry is selected.
        auto lease = holder_->Use();
        auto conn = lease->Acquire();
        ASSERT_TRUE(conn);
        FiltrosFluxo box1, all;
        box1.Caixas = {"1"};
        auto seek = repository::SeekByMonth(**conn, box1, Admin(), 300, true);
        ASSERT_TRUE(seek);
        EXPECT_TRUE(seek->has_value());
        auto none = repository::SeekByMonth(**conn, all, Admin(), 300, false);
        ASSERT_TRUE(none);
        EXPECT_FALSE(none->has_value());
    }
    Exec("DROP INDEX " + std::string(db::kDaylessIndex));
    size_t i = 0;
    each([&](const std::string& name, const std::vector<Shown>& plain) {
        SCOPED_TRACE(name);
        ASSERT_LT(i, placed.size());
        EXPECT_GT(plain.size(), 200u);  // several pages to place
        EXPECT_EQ(placed[i++].second, plain);
    });
}

}  // namespace
}  // namespace orlix::ledgertest
