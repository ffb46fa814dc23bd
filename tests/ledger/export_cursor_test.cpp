/*
 * Checks that the export cursor hands out the ledger in batches, in the default order, limited to
 * what the user may see, and from a single moment in time. Each test opens a cursor for a user and
 * calls Next until it succeeds with an empty batch, which marks the end. The second test lets
 * another thread change the table between two batches.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/ledger/ledger_fixture.h"

namespace orlix::ledgertest {
namespace {

class ExportCursor : public LedgerDb {};

// Collects codes until an empty batch or an error. Only non-empty batches are counted, so 150
// entries read 40 at a time give 4: 40, 40, 40 and 30.
std::vector<int64_t> Drain(repository::FluxoCursor& cursor, size_t batchSize, size_t* batches = nullptr) {
    std::vector<int64_t> codes;
    std::vector<models::Fluxo> batch;
    while (true) {
        auto st = cursor.Next(batch, batchSize);
        EXPECT_TRUE(st) << st.error().message;
        if (!st || batch.empty()) return codes;
        EXPECT_LE(batch.size(), batchSize);
        if (batches) ++*batches;
        for (const auto& f : batch) codes.push_back(f.CodigoFluxo);
    }
}

TEST_F(ExportCursor, ReadsEveryVisibleLiveEntryInDefaultOrder) {
    AddBox(1, "Aberto");
    AddBox(2, "Reservado", true);
    // Even codes fall in January and odd ones in February, so the 75 even codes fill indexes 0 to
    // 74 and code 1 follows at 75.
    for (int i = 1; i <= 150; ++i) AddEntry(i, i % 2 ? "2024-02-01 00:00:00" : "2024-01-01 00:00:00", 1, 0);
    // The deleted entry 151 and entry 152 in the reserved box carry the earliest date, so either
    // one would come out first if it leaked.
    AddEntry(151, "2023-01-01 00:00:00", 1, 0, 1, 1, "1");
    AddEntry(152, "2023-01-01 00:00:00", 1, 0, 2);

    auto cursor = fluxo_->OpenExportCursor(Ordinary());
    ASSERT_TRUE(cursor) << cursor.error().message;
    size_t batches = 0;
    auto codes = Drain(**cursor, 40, &batches);
    ASSERT_EQ(codes.size(), 150u);
    EXPECT_EQ(batches, 4u);
    EXPECT_EQ(codes.front(), 2);  // January first, codes ascending within a day
    EXPECT_EQ(codes[74], 150);
    EXPECT_EQ(codes[75], 1);
    cursor->reset();

    auto adminCursor = fluxo_->OpenExportCursor(Admin());
    ASSERT_TRUE(adminCursor);
    auto all = Drain(**adminCursor, 1000);
    // The 150 open entries plus 152; the deleted 151 stays out for administrators too.
    ASSERT_EQ(all.size(), 151u);
    EXPECT_EQ(all.front(), 152);
}

TEST_F(ExportCursor, ReadsOneSnapshotWhileOthersWrite) {
    for (int i = 1; i <= 300; ++i) AddEntry(i, "2024-01-01 00:00:00", 1, 0);
    auto cursor = fluxo_->OpenExportCursor(Admin());
    ASSERT_TRUE(cursor);
    std::vector<models::Fluxo> batch;
    ASSERT_TRUE((*cursor)->Next(batch, 100));
    // Another thread (another request) inserts and deletes meanwhile.
    std::thread writer([&] {
        auto lease = holder_->Use();
        ASSERT_TRUE(lease->Exec("INSERT INTO fluxo (codigofluxo, datamovimento, excluido) VALUES (0, "
                                "'2000-01-01 00:00:00', 'N')"));
        // Codes 251 to 300 belong to the last batch, not yet read, so a cursor that saw this
        // update would lose them.
        ASSERT_TRUE(lease->Exec("UPDATE fluxo SET excluido = '1' WHERE codigofluxo > 250"));
    });
    // Joining here guarantees that both writes are finished before the next batch is fetched.
    writer.join();
    size_t total = batch.size();
    while ((*cursor)->Next(batch, 100) && !batch.empty()) total += batch.size();
    EXPECT_EQ(total, 300u);
}

}  // namespace
}  // namespace orlix::ledgertest
