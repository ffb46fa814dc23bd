// Diagnostics and the three repair tools.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "internal/db/search_index.h"
#include "internal/i18n/format.h"
#include "internal/repository/backup_files.h"
#include "maint_fixture.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;

TEST(Diagnostics, SizeTexts) {
    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1.00 KB"}, {1048575, "1024.00 KB"}, {1048576, "1.00 MB"},
                 {5 * 1048576 + 524288, "5.50 MB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(i18n::FormatByteSize(c.bytes), c.text);
    }
}

// A file that is no database: the figures that come from the file stand,
// those that need the database read "failed".
TEST(Diagnostics, FileFiguresOfAnUnreadableDatabase) {
    TempDir dir;
    for (int64_t size : {1023, 1024, 1048576}) {
        SCOPED_TRACE(size);
        const std::string path = dir.File("lixo" + std::to_string(size) + ".sqlite");
        // The temporary stream closes at the end of this statement, so all the bytes are on disk
        // before the file is opened and measured. A run of 'z' cannot match the header SQLite
        // expects.
        std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(size), 'z');
        db::Holder holder(db::Database::Create(path));
        repository::BackupRepository repo(holder, path, dir.path().string());
        auto d = repo.GetDiagnostics();
        EXPECT_EQ(d.Tamanho, size);
        EXPECT_EQ(d.Integrity, "failed");
        EXPECT_FALSE(d.IsHealthy);
        // The time depends on when the test runs, so only its presence is checked.
        EXPECT_FALSE(d.ModificadoLocal.empty());
    }
}

TEST(Diagnostics, HealthyDatabaseWithLogAndCountsWithoutSubAccounts) {
    LiveDb live;
    live.Exec("INSERT INTO planosubcontas (cd_subconta, ds_subconta) VALUES (1, 'sub')");
    auto d = live.repo->GetDiagnostics();
    EXPECT_EQ(d.Integrity, "ok");
    EXPECT_EQ(d.Quick, "ok");
    EXPECT_EQ(d.FkErrorsCount, 0);
    EXPECT_TRUE(d.IsWritable);
    EXPECT_TRUE(d.IsHealthy);
    // Zero here means the name is missing from the map, not that the table has no rows: one was
    // inserted above.
    EXPECT_EQ(d.TableCounts.count("planosubcontas"), 0u);
    // The three entries and the one user come with the fixture; nothing in this test adds to them.
    EXPECT_EQ(d.TableCounts.at("fluxo"), 3);
    EXPECT_EQ(d.TableCounts.at("usuarios"), 1);
    ASSERT_FALSE(d.LockFiles.empty());
    // Each text is a file name followed by its size in brackets. The size is left open because the
    // log's length depends on what was written before.
    EXPECT_TRUE(d.LockFiles[0].starts_with("orlix.sqlite-wal (")) << d.LockFiles[0];
    EXPECT_TRUE(d.LockFiles[0].ends_with(" B)"));
    EXPECT_EQ(d.ModificadoLocal.size(), std::string("2026-03-09 14:05:07").size());
}

TEST(Diagnostics, MissingFile) {
    TempDir dir;
    const std::string path = dir.File("sumiu.sqlite");
    auto db = db::Database::Create(path);
    // With the connection closed, the integrity query cannot run, which is why Integrity reads
    // "failed" below.
    db->Close();
    db::Holder holder(db);
    repository::BackupRepository repo(holder, path, dir.path().string());
    auto d = repo.GetDiagnostics();
    // A size of -1 tells a missing file apart from an empty one, which would give 0.
    EXPECT_EQ(d.Tamanho, -1);
    EXPECT_EQ(d.ModificadoLocal, "");
    EXPECT_EQ(d.Integrity, "failed");
    EXPECT_FALSE(d.IsWritable);
}

TEST(Optimize, ReportsBothSizesAndTakesASafetyCopy) {
    LiveDb live;
    // 200 texts of 300 bytes make about 60,000 bytes, enough to fill many pages that the delete
    // below then frees.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(live.AddEntry(std::string(300, 'x')));
    live.Exec("DELETE FROM fluxo WHERE historico <> ''");
    // Until the log is folded in, the growth may sit in the -wal file alone. The main file could
    // then look small beforehand, and the comparison of sizes would prove nothing.
    live.Exec("PRAGMA wal_checkpoint(TRUNCATE)");  // the file holds the free pages now
    auto r = live.repo->OptimizeDatabase(live.backupDir);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_GT(r->TamanhoAntes, 0);
    EXPECT_GT(r->TamanhoDepois, 0);
    EXPECT_LT(r->TamanhoDepois, r->TamanhoAntes);
    EXPECT_TRUE(r->Backup.ends_with("_orlix_auto_antes_reparo.sqlite"));
    EXPECT_TRUE(fs::exists(live.backupDir + "/" + r->Backup));
}

TEST(ClearLocks, FoldsTheLogAndKeepsEveryEntry) {
    LiveDb live;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(live.AddEntry("no_log"));
    // Without a log on disk there would be nothing to remove, and the checks below would not test
    // the repair.
    ASSERT_TRUE(fs::exists(live.dbPath + "-wal"));
    auto r = live.repo->ClearLocks(live.backupDir);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_TRUE(r->Backup.ends_with("_orlix_auto_antes_reparo.sqlite"));
    EXPECT_NE(std::find(r->Removidos.begin(), r->Removidos.end(), "orlix.sqlite-wal"), r->Removidos.end());
    // This count goes through the live holder, so it also shows that the connection answers again
    // after the repair. It could still see rows held in a log, hence the second count from the
    // file.
    EXPECT_EQ(live.Entries("no_log"), 20);
    EXPECT_EQ(CountInFile(live.dbPath, "SELECT COUNT(*) FROM fluxo WHERE historico = 'no_log'"), 20)
        << "the entries must be in the database file itself";
}

// Row counts of every table of the user's data (the search index is derived
// from fluxo and rebuilt when the file opens), read straight from a file.
std::map<std::string, int64_t> AllCounts(LiveDb& live) {
    std::map<std::string, int64_t> out;
    std::vector<std::string> names;
    {
        // The lease ends with this block, before live.Int runs the counts. The names are therefore
        // collected first and counted afterwards.
        auto lease = live.holder->Use();
        (void)lease->Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {},
                           [&](const db::Row& r) -> Status {
                               if (!db::IsSearchIndexTable(r.Text(0))) names.push_back(r.Text(0));
                               return Ok();
                           });
    }
    // Double quotes make SQLite read the name as an identifier, even if it is a reserved word.
    for (const auto& n : names) out[n] = live.Int("SELECT COUNT(*) FROM \"" + n + "\"");
    return out;
}

TEST(Rebuild, KeepsEveryRowOfEveryTableAndTheIndexes) {
    LiveDb live;
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(live.AddEntry("reconstruir"));
    // Diagnostics leaves this table out of its counts, but the rebuild must copy it like the
    // others.
    live.Exec("INSERT INTO planosubcontas (cd_subconta, ds_subconta) VALUES (7, 'sub')");
    live.Exec("INSERT INTO programacao (nome_programacao) VALUES ('p')");
    live.Exec("INSERT INTO programacao_item (programacao_numero, item, descricao_item) VALUES (1, 1, 'i')");
    live.Exec("INSERT INTO fluxo (historico, datamovimento, valorentrada) VALUES ('tipos', '2027-01-10 00:00:00', 1.5)");
    const auto before = AllCounts(live);
    // sqlite_master also lists the indexes SQLite makes itself for UNIQUE and PRIMARY KEY
    // constraints, so those are part of the figure too.
    const int64_t indexes = live.Int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'");

    auto r = live.repo->RebuildDatabase(live.backupDir);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_TRUE(r->Backup.ends_with("_orlix_auto_antes_reparo.sqlite"));
    EXPECT_TRUE(r->TabelasComPerda().empty());
    EXPECT_EQ(AllCounts(live), before);
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"), indexes);
    // "con" sits inside "reconstruir", so the index has to match within words. The 30 entries
    // added above keep both sides from being zero, where an empty index would pass.
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM fluxo_busca_historico WHERE fluxo_busca_historico MATCH '\"con\"'"),
              live.Int("SELECT COUNT(*) FROM fluxo WHERE historico LIKE '%con%'"))
        << "the rebuilt file gets its search index back";
    for (const auto& t : r->Tabelas) {
        SCOPED_TRACE(t.Tabela);
        // at() throws for a table that AllCounts did not list, so a stray name in the report fails
        // the test.
        EXPECT_EQ(t.LinhasCopiadas, before.at(t.Tabela));
    }
    // Stored types survive: the date stays text in its stored form, the value real.
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM fluxo WHERE historico = 'tipos' AND typeof(datamovimento) = 'text' "
                       "AND CAST(datamovimento AS TEXT) = '2027-01-10 00:00:00' AND typeof(valorentrada) = 'real'"),
              1);
    // No scratch file is left beside the database.
    for (const auto& e : fs::directory_iterator(live.dir.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with("orlix_rebuild_")) << e.path();
    // One more write shows that the holder works on the new file: 30 entries plus this one make
    // 31.
    ASSERT_TRUE(live.AddEntry("reconstruir"));
    EXPECT_EQ(live.Entries("reconstruir"), 31);
}

// A summary that drifted from the entries (changed by hand with the
// triggers off) is reported and the file is not healthy; the rebuild counts
// it afresh.
TEST(Rebuild, SummaryThatDriftedIsReportedAndRecounted) {
    LiveDb live;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(live.AddEntry("resumo"));
    EXPECT_EQ(live.repo->GetDiagnostics().SummaryMismatches, 0);
    // This trigger carries updates of fluxo into the summary. With it gone, the update below
    // changes the entries and leaves the summary behind.
    live.Exec("DROP TRIGGER fluxo_resumo_altera");
    live.Exec("UPDATE fluxo SET valorentrada = valorentrada + 1, excluido = 'S' WHERE historico = 'resumo'");
    auto d = live.repo->GetDiagnostics();
    EXPECT_GT(d.SummaryMismatches, 0);
    EXPECT_FALSE(d.IsHealthy);

    ASSERT_TRUE(live.repo->RebuildDatabase(live.backupDir));
    d = live.repo->GetDiagnostics();
    EXPECT_EQ(d.SummaryMismatches, 0);
    EXPECT_TRUE(d.IsHealthy);
    // Kept again from here on.
    live.Exec("UPDATE fluxo SET excluido = 'N' WHERE historico = 'resumo'");
    // The update above is of the kind that caused the drift while the trigger was missing. Zero
    // mismatches means the rebuild put the trigger back as well as recounting.
    EXPECT_EQ(live.repo->GetDiagnostics().SummaryMismatches, 0);
}

// Overwrites one page of a database file at rest.
void SmashPage(const std::string& path, int64_t page, int pageSize) {
    // Opening with both in and out keeps the existing content; out alone would empty the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite numbers pages from 1, so page 3 of 4096 bytes starts at byte 8192. pageSize must be
    // the file's own page size, or the junk lands across the wrong pages.
    f.seekp((page - 1) * pageSize);
    // 0xff is no valid b-tree page type, so SQLite reports corruption when it reads the page.
    std::string junk(static_cast<size_t>(pageSize), '\xff');
    f.write(junk.data(), pageSize);
}

// A table whose pages are destroyed comes back empty; the rebuild names it
// and still keeps every other table whole.
TEST(Rebuild, NamesTheTableThatLostRows) {
    TempDir dir;
    const std::string path = dir.File("orlix.sqlite");
    int64_t root = 0;
    {
        auto db = db::InitDB(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE((*db)->Exec("CREATE TABLE extra (id INTEGER PRIMARY KEY, v TEXT)"));
        for (int i = 0; i < 5; ++i) ASSERT_TRUE((*db)->Exec("INSERT INTO extra (v) VALUES ('e')"));
        // Five one-letter rows fit on the root page, so overwriting that single page destroys the
        // whole table.
        root = *(*db)->QueryInt("SELECT rootpage FROM sqlite_master WHERE name = 'extra'");
        // The page must be in the main file and the log empty before the overwrite. Otherwise an
        // intact copy in the log could hide the damage when the file is opened again.
        ASSERT_TRUE((*db)->Exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        (*db)->Close();
    }
    SmashPage(path, root, 4096);

    // Opening succeeds because the damage is confined to the page of extra; the schema and the
    // other tables are still readable.
    auto db = db::InitDB(path);
    ASSERT_TRUE(db) << db.error().message;
    db::Holder holder(*db);
    repository::BackupRepository repo(holder, path, dir.path().string());
    auto r = repo.RebuildDatabase(dir.File("backups"));
    ASSERT_TRUE(r) << r.error().message;
    auto lost = r->TabelasComPerda();
    ASSERT_EQ(lost.size(), 1u);
    // The text gives the table's name and then the number of rows that came through, here none.
    EXPECT_TRUE(lost[0].starts_with("extra (0 ")) << lost[0];
    auto lease = holder.Use();
    EXPECT_EQ(*lease->QueryInt("SELECT COUNT(*) FROM extra"), 0);
    EXPECT_EQ(*lease->QueryInt("SELECT COUNT(*) FROM fluxo"), 3);
    // The check returns a single row "ok" for a sound file and rows describing the problems
    // otherwise, so the count is 1 or 0.
    auto check = lease->QueryInt("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'");
    EXPECT_EQ(*check, 1);
    // The safety copy exists even though the damaged file could not be
    // copied the compact way.
    EXPECT_TRUE(fs::exists(dir.File("backups") + "/" + r->Backup));
}

}  // namespace
}  // namespace orlix::testing
