// How SQLite reads the ledger for pages, exports and detail reports. A read
// that fetches every selected entry must not walk the movement-date index:
// that costs one scattered table read per entry (seconds on a large ledger
// typed out of date order) where reading the table straight costs a scan.
// A read bounded or ordered by the movement date must keep the index.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "internal/repository/fluxo_report.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/statement_capture.h"

namespace orlix::ledgertest {
namespace {

constexpr std::string_view kIndexWalk = "SCAN f USING INDEX idx_fluxo_listagem_situacao";

class ReadPlans : public LedgerDb {
protected:
    void SetUp() override {
        testing::TraceEveryNewConnection();  // before the fixture opens its connections
        LedgerDb::SetUp();
        AddBox(1, "Caixa");
        AddLine(1, "Vendas", "VND");
        for (int i = 1; i <= 30; ++i)
            AddEntry(i, "2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + " 00:00:00", i, 0);
    }

    // The plan lines of a statement, one text.
    std::string Plan(const std::string& sql) {
        std::string plan;
        auto st = Db().Query("EXPLAIN QUERY PLAN " + sql, {}, [&](const db::Row& r) -> Status {
            plan += r.Text(3) + "\n";
            return Ok();
        });
        EXPECT_TRUE(st) << sql << ": " << st.error().message;
        return plan;
    }

    // The plans of the listing statements (those joining the box) a page makes.
    std::string PagePlans(const models::FiltrosFluxo& f) {
        Expected<repository::FluxoPage> page = Error(ErrorCode::Internal, "not run");
        const auto statements = testing::CaptureStatements([&] { page = fluxo_->GetFluxos(f, Admin(), std::nullopt); });
        EXPECT_TRUE(page) << page.error().message;
        std::string plans;
        for (const auto& sql : statements)
            if (sql.find("LEFT JOIN contas c") != std::string::npos) plans += Plan(sql);
        return plans;
    }
};

TEST_F(ReadPlans, PagesWalkTheIndexOnlyWhenItBoundsOrOrdersThem) {
    struct Case {
        const char* name;
        std::string sort, from, to;
        int page;
        bool walksIndex;
    } cases[] = {
        {"whole ledger by history", "f.historico_asc", "", "", 1, false},
        {"whole ledger by due date, page 3", "f.dataocorrencia_desc", "", "", 3, false},
        {"whole ledger in date order", "", "", "", 1, true},
        {"whole ledger in date order, page 3", "", "", "", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        models::FiltrosFluxo f;
        f.SortCols = c.sort;
        f.PeriodoMovIni = c.from;
        f.PeriodoMovFim = c.to;
        f.Pagina = c.page;
        const std::string plans = PagePlans(f);
        ASSERT_FALSE(plans.empty());
        EXPECT_EQ(plans.find(kIndexWalk) != std::string::npos, c.walksIndex) << plans;
    }
    // A period is searched through the index, whatever the order.
    models::FiltrosFluxo period;
    period.SortCols = "f.historico_asc";
    period.PeriodoMovIni = "2024-03-01";
    period.PeriodoMovFim = "2024-03-31";
    EXPECT_NE(PagePlans(period).find("SEARCH f USING INDEX idx_fluxo_listagem_situacao"), std::string::npos);
}

// A common word's page in date order walks the movement-date index and
// stops after the page; a rare word's matches are fetched and sorted. Either
// way the page holds the same rows.
TEST_F(ReadPlans, SearchPagesWalkTheIndexForCommonWordsOnly) {
    std::vector<int64_t> common;  // in date order
    for (int i = 31; i <= 330; ++i) {
        const bool pays = i % 2 == 0;  // 150 of 330 entries
        char date[32];
        std::snprintf(date, sizeof date, "2025-%02d-%02d 00:00:00", 1 + (i * 7) % 12, 1 + (i * 11) % 28);
        AddEntry(i, date, i, 0, 1, 1, "N", pays ? "PAGTO fornecedor" : i == 101 ? "raro" : "venda");
        if (pays) common.push_back(i);
    }
    std::sort(common.begin(), common.end(), [&](int64_t a, int64_t b) {
        const auto da = Text("SELECT datamovimento FROM fluxo WHERE codigofluxo = ?", {a});
        const auto db = Text("SELECT datamovimento FROM fluxo WHERE codigofluxo = ?", {b});
        return da != db ? da < db : a < b;
    });
    struct Case {
        std::string word;
        int page;
        bool walksIndex;
        std::vector<int64_t> codes;
    } cases[] = {
        {"pagto", 1, true, {common.begin(), common.begin() + 100}},
        {"pagto", 2, true, {common.begin() + 100, common.end()}},
        {"raro", 1, false, {101}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word + " page " + std::to_string(c.page));
        models::FiltrosFluxo f;
        f.Historico = c.word;
        f.Pagina = c.page;
        EXPECT_EQ(PagePlans(f).find(kIndexWalk) != std::string::npos, c.walksIndex);
        auto page = fluxo_->GetFluxos(f, Admin(), std::nullopt);
        ASSERT_TRUE(page) << page.error().message;
        std::vector<int64_t> codes;
        for (const auto& row : page->Items) codes.push_back(row.CodigoFluxo);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST_F(ReadPlans, DetailReportsOverEverythingReadTheTableStraight) {
    const auto where = repository::BuildWhere(false, {}, Admin());
    for (auto kind : {repository::ReportKind::Analitico, repository::ReportKind::FluxoFuturo}) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(Plan(repository::ReportSQL(kind, where)).find(kIndexWalk), std::string::npos);
    }
}

}  // namespace
}  // namespace orlix::ledgertest
