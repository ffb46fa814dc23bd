// The ledger page's reads: a failed total or balance is an error, never a
// zero, and the four reads of one page see one moment even while another
// connection saves in between.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "tests/ledger/ledger_fixture.h"

namespace orlix::ledgertest {
namespace {

// An authorizer on the connection the next listing will use (the pool hands
// back the most recently returned one), calling `hook` for every function
// and table read a statement being prepared names.
class Authorizer {
public:
    Authorizer(db::Database& db, std::function<int(int action, const char* a, const char* b)> hook)
        : hook_(std::move(hook)) {
        auto conn = db.Acquire();
        EXPECT_TRUE(conn);
        raw_ = (*conn)->Raw();
        sqlite3_set_authorizer(raw_, &Authorizer::Call, this);
    }
    ~Authorizer() { sqlite3_set_authorizer(raw_, nullptr, nullptr); }

private:
    static int Call(void* self, int action, const char* a, const char* b, const char*, const char*) {
        return static_cast<Authorizer*>(self)->hook_(action, a, b);
    }
    std::function<int(int, const char*, const char*)> hook_;
    sqlite3* raw_ = nullptr;
};

class ListingReads : public LedgerDb {};

TEST_F(ListingReads, AFailedSumIsAnErrorNotAZeroBalance) {
    AddEntry(1, "2024-01-05 00:00:00", 100, 0);
    AddEntry(2, "2024-02-05 00:00:00", 50, 0);
    struct Case {
        const char* name;
        models::FiltrosFluxo filtros;
    } cases[] = {
        {"no period", {}},
        {"with a period and its previous balance", [] {
             models::FiltrosFluxo f;
             f.PeriodoMovIni = "2024-02-01";
             f.SaldoAnterior = true;
             return f;
         }()},
        {"page 2 with a carried balance", [] {
             models::FiltrosFluxo f;
             f.Pagina = 2;
             return f;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Authorizer deny(Db(), [](int action, const char*, const char* fn) {
            return action == SQLITE_FUNCTION && fn && std::string(fn) == "sum" ? SQLITE_DENY : SQLITE_OK;
        });
        auto page = fluxo_->GetFluxos(c.filtros, Admin());
        ASSERT_FALSE(page) << "a page with unreadable totals must not show numbers";
        EXPECT_NE(page.error().message.find("not authorized"), std::string::npos) << page.error().message;
    }
    auto ok = fluxo_->GetFluxos({}, Admin());
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_EQ(ok->Totais.Entradas, 150);
}

// A save by another connection lands after the totals were read and before
// the rows are: both must still describe the same ledger.
TEST_F(ListingReads, TotalsAndRowsSeeTheSameMoment) {
    AddEntry(1, "2024-01-05 00:00:00", 100, 0);
    AddEntry(2, "2024-01-06 00:00:00", 40, 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.File("ledger.sqlite").c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    int listingPrepares = 0;
    bool wrote = false;
    {
        Authorizer between(Db(), [&](int action, const char* table, const char*) {
            // The listing is the statement that reads the cash boxes' table.
            if (action == SQLITE_READ && table && std::string(table) == "contas" && !wrote && ++listingPrepares) {
                wrote = sqlite3_exec(other,
                                     "INSERT INTO fluxo (codigocontas, datamovimento, historico, valorentrada, "
                                     "valorsaida, excluido) VALUES (1, '2024-01-07 00:00:00', 'entre', 7, 0, 'N')",
                                     nullptr, nullptr, nullptr) == SQLITE_OK;
            }
            return SQLITE_OK;
        });
        auto page = fluxo_->GetFluxos({}, Admin());
        ASSERT_TRUE(page) << page.error().message;
        ASSERT_TRUE(wrote);
        double rowsIn = 0;
        for (const auto& item : page->Items) rowsIn += item.ValorEntrada;
        EXPECT_EQ(static_cast<int64_t>(page->Items.size()), page->Totais.TotalRegistros);
        EXPECT_EQ(rowsIn, page->Totais.Entradas);
    }
    sqlite3_close(other);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo"), 3);
}

}  // namespace
}  // namespace orlix::ledgertest
