// Restore of a backup over the live database.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "maint_fixture.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;

// Matches on a part of the name, so whatever comes before "_orlix_auto_" does not matter. The
// folder must exist, since directory_iterator throws on a missing one; subfolders are not
// searched.
int SafetyCopies(const std::string& folder, const std::string& tag) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find("_orlix_auto_" + tag) != std::string::npos) ++n;
    return n;
}

// Uses SQLite directly, not db::InitDB, so the file gets only the tables given in the SQL and none
// of the current schema. The assertion on opening returns from this helper alone; the calling test
// goes on.
void RawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // EXPECT lets the function go on to free the message and close the file after a failure. err
    // stays null on success, and sqlite3_free accepts null.
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

TEST(Restore, NewestBackupLeavesDataAndAddsOneSafetyCopy) {
    LiveDb live;
    ASSERT_TRUE(live.AddEntry("guardado"));
    auto made = live.repo->CreateBackupInFolder(live.backupDir);
    ASSERT_TRUE(made) << made.error().message;
    // Counted after the backup was made, with no write in between, so the restored file must give
    // the same number.
    const int64_t before = live.Int("SELECT COUNT(*) FROM fluxo");

    auto safety = live.repo->RestoreBackupFile(live.backupDir, made->Nome);
    ASSERT_TRUE(safety) << safety.error().message;
    EXPECT_TRUE(safety->ends_with("_orlix_auto_antes_restauracao.sqlite")) << *safety;
    EXPECT_EQ(SafetyCopies(live.backupDir, "antes_restauracao"), 1);
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM fluxo"), before);
    EXPECT_EQ(live.Entries("guardado"), 1);
    // Nothing of the swap is left beside the database.
    for (const auto& e : fs::directory_iterator(live.dir.path()))
        EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
}

TEST(Restore, SafetyCopyUndoesTheRestore) {
    LiveDb live;
    // "empty" means without any "depois" entry; the backup still holds the rows the fixture starts
    // with.
    auto empty = live.repo->CreateBackupInFolder(live.backupDir);
    ASSERT_TRUE(empty);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(live.AddEntry("depois"));

    auto safety = live.repo->RestoreBackupFile(live.backupDir, empty->Nome);
    ASSERT_TRUE(safety) << safety.error().message;
    // Zero proves that the older backup is live. The three entries now exist only in the safety
    // copy, which the next restore brings back.
    EXPECT_EQ(live.Entries("depois"), 0);

    ASSERT_TRUE(live.repo->RestoreBackupFile(live.backupDir, *safety));
    EXPECT_EQ(live.Entries("depois"), 3);
    // The database keeps working after two swaps.
    ASSERT_TRUE(live.AddEntry("depois"));
    EXPECT_EQ(live.Entries("depois"), 4);
}

TEST(Restore, FolderPartOfTheNameIsIgnored) {
    LiveDb live;
    ASSERT_TRUE(live.AddEntry("original"));
    auto made = live.repo->CreateBackupInFolder(live.backupDir);
    ASSERT_TRUE(made);
    // The folder named in the request exists but holds no x.sqlite. Only the last part of the
    // name, looked up in the backup folder, leads to a file.
    fs::create_directories(live.dir.File("other"));
    fs::rename(live.backupDir + "/" + made->Nome, live.backupDir + "/x.sqlite");
    ASSERT_TRUE(live.AddEntry("original"));

    auto safety = live.repo->RestoreBackupFile(live.backupDir, "../other/x.sqlite");
    ASSERT_TRUE(safety) << safety.error().message;
    // The backup holds one entry and the live data had two by then, so 1 shows that the restore
    // really took place.
    EXPECT_EQ(live.Entries("original"), 1);
}

TEST(Restore, MissingFileChangesNothing) {
    LiveDb live;
    // With the folder present, the error concerns the file alone, and SafetyCopies has a folder to
    // list.
    fs::create_directories(live.backupDir);
    auto r = live.repo->RestoreBackupFile(live.backupDir, "../nada.sqlite");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "arquivo de backup não encontrado: nada.sqlite");
    // The file is looked for before the safety copy is made, so a wrong name leaves no copy
    // behind.
    EXPECT_EQ(SafetyCopies(live.backupDir, "antes_restauracao"), 0);
    ASSERT_TRUE(live.AddEntry("vivo"));
}

TEST(Restore, PlainTextFailsAtReopeningAndKeepsTheData) {
    LiveDb live;
    ASSERT_TRUE(live.AddEntry("mantido"));
    fs::create_directories(live.backupDir);
    std::ofstream(live.backupDir + "/texto.sqlite") << "isto não é um banco de dados\n";

    auto r = live.repo->RestoreBackupFile(live.backupDir, "texto.sqlite");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message.starts_with("falha ao abrir banco restaurado: ")) << r.error().message;
    EXPECT_EQ(live.Entries("mantido"), 1);
    ASSERT_TRUE(live.AddEntry("mantido"));
    // The count goes from 1 to 2, so the database put back accepts writes as well as reads.
    EXPECT_EQ(live.Entries("mantido"), 2);
    // The text is found to be no database only when it is opened in place, after the safety copy
    // was taken, so one copy remains.
    EXPECT_EQ(SafetyCopies(live.backupDir, "antes_restauracao"), 1);
}

TEST(Restore, FailedIntegrityCheckReturnsToThePreviousData) {
    LiveDb live;
    ASSERT_TRUE(live.AddEntry("mantido"));
    // A database that opens and migrates but whose index no longer matches
    // its table.
    fs::create_directories(live.backupDir);
    const std::string bad = live.backupDir + "/quebrado.sqlite";
    // The index is built on column a and then redeclared on b by editing the schema table, which
    // writable_schema permits. Its entries still hold 1, 2 and 3 while b holds 10, 20 and 30, so
    // the integrity check finds a mismatch.
    RawExec(bad,
            "CREATE TABLE t(a, b); CREATE INDEX ti ON t(a);"
            "INSERT INTO t VALUES (1, 10), (2, 20), (3, 30);"
            "PRAGMA writable_schema = ON;"
            "UPDATE sqlite_master SET sql = 'CREATE INDEX ti ON t(b)' WHERE name = 'ti';");

    auto r = live.repo->RestoreBackupFile(live.backupDir, "quebrado.sqlite");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message.starts_with("o teste de integridade falhou: ")) << r.error().message;
    // The middle of the message is what the integrity check reported, so only its two ends are
    // compared.
    EXPECT_TRUE(r.error().message.ends_with(
        ". A restauração foi cancelada e os dados anteriores foram mantidos."));
    EXPECT_EQ(live.Entries("mantido"), 1);
    // Table t exists only in the rejected file; finding none shows that the previous file came
    // back whole.
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM sqlite_master WHERE name = 't'"), 0);
}

TEST(Restore, OlderSchemaGainsTheCurrentColumns) {
    LiveDb live;
    fs::create_directories(live.backupDir);
    const std::string old = live.backupDir + "/antigo.sqlite";
    // Only two tables exist here, both without the later columns. The restore must add columns to
    // these and create the remaining tables.
    RawExec(old,
            "CREATE TABLE programacao (numero INTEGER PRIMARY KEY AUTOINCREMENT, nome_programacao VARCHAR(60),"
            " descricao_programacao VARCHAR(255));"
            "CREATE TABLE programacao_item (programacao_numero INTEGER NOT NULL, item INTEGER NOT NULL,"
            " descricao_item VARCHAR(255), PRIMARY KEY (programacao_numero, item));"
            "INSERT INTO programacao (nome_programacao) VALUES ('antiga');"
            "INSERT INTO programacao_item VALUES (1, 1, 'item antigo');");

    ASSERT_TRUE(live.repo->RestoreBackupFile(live.backupDir, "antigo.sqlite"));
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM pragma_table_info('programacao') WHERE name = 'nome_arquivo_xls'"), 1);
    // The row from the old file is kept and reads NULL in the column it never had.
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM programacao WHERE nome_arquivo_xls IS NULL"), 1);
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'configuracoes'"), 1);
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM programacao_item WHERE pasta_planilha IS NULL"), 1);
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM fluxo"), 3);  // created, then seeded as a new file would be
}

}  // namespace
}  // namespace orlix::testing
