// The backup store: folder setting, listing, backups and deletion.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "internal/repository/backup_files.h"
#include "maint_fixture.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;
using repository::IsSafetyBackupName;

// Creates or overwrites a file. The content need not be a database, since listing and deleting are
// tested by name, size and time.
void WriteFile(const std::string& path, const std::string& content = "x") {
    std::ofstream(path, std::ios::binary) << content;
}

// Sets a file's modification time to a local date and time.
void SetLocalMTime(const std::string& path, int y, int mo, int d, int h, int mi, int s) {
    // struct tm counts years from 1900 and months from 0, so 9 March 2026 is stored as 126, 2 and
    // 9.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A negative value lets mktime work out whether daylight saving applies on that date; a fixed
    // 0 would shift summer times by an hour.
    tm.tm_isdst = -1;
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    struct timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string StoredFolder(LiveDb& live) {
    auto lease = live.holder->Use();
    std::string out = "<none>";
    (void)lease->Query("SELECT valor FROM configuracoes WHERE chave = 'backup_pasta_destino'", {},
                       [&](const db::Row& r) -> Status {
                           out = r.Text(0);
                           return Ok();
                       });
    return out;
}

TEST(BackupFolder, BlankSettingFallsBackToTheCreatedDefault) {
    LiveDb live;
    const std::string def = live.repo->DefaultBackupFolder();
    EXPECT_EQ(def, live.dir.File("backups"));
    // Spaces, tabs and line breaks alone count as blank, just like the empty string.
    for (const std::string value : {"", "   ", "\t\n "}) {
        SCOPED_TRACE("setting [" + value + "]");
        // Removes the folder left by the round before, so the directory check below proves that
        // this call created it.
        fs::remove_all(def);
        // Written by SQL because SetBackupFolder would replace a blank with the default and the
        // fallback on reading would never be reached.
        live.Exec("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES ('backup_pasta_destino', ?)", {value});
        EXPECT_EQ(live.repo->GetBackupFolder(), def);
        EXPECT_TRUE(fs::is_directory(def));
    }
}

TEST(BackupFolder, SetTrimsAndBlankStoresTheDefault) {
    LiveDb live;
    ASSERT_TRUE(live.repo->SetBackupFolder("  /srv/copias  "));
    EXPECT_EQ(StoredFolder(live), "/srv/copias");
    EXPECT_EQ(live.repo->GetBackupFolder(), "/srv/copias");  // need not exist
    // A blank is resolved when it is stored: the row then holds the default path itself, not an
    // empty value.
    ASSERT_TRUE(live.repo->SetBackupFolder("   "));
    EXPECT_EQ(StoredFolder(live), live.repo->DefaultBackupFolder());
    // The second call replaced the row of the first instead of adding another.
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM configuracoes WHERE chave = 'backup_pasta_destino'"), 1);
}

TEST(BackupList, OnlySqliteFilesNewestFirstWithLocalTimes) {
    LiveDb live;
    const std::string f = live.dir.File("lista");
    // Creates the folder under test and, inside it, a directory with a backup's extension, which
    // must not be listed.
    fs::create_directories(f + "/d.sqlite");
    // The extension counts in either case, but a write-ahead log such as c.sqlite-wal is no backup
    // although its name contains .sqlite.
    for (const char* name : {"a.sqlite", "B.SQLITE", "c.sqlite-wal", "notes.txt"}) WriteFile(f + "/" + name, "abc");
    // The times are set after the writing, which would otherwise overwrite them with the current
    // time.
    SetLocalMTime(f + "/a.sqlite", 2026, 3, 9, 14, 5, 7);
    SetLocalMTime(f + "/B.SQLITE", 2026, 3, 10, 8, 0, 0);

    auto pt = live.repo->ListBackupsInFolder(f);
    ASSERT_TRUE(pt) << pt.error().message;
    ASSERT_EQ(pt->size(), 2u);
    EXPECT_EQ((*pt)[0].Nome, "B.SQLITE");
    EXPECT_EQ((*pt)[1].Nome, "a.sqlite");
    EXPECT_EQ((*pt)[1].Caminho, f + "/a.sqlite");
    EXPECT_EQ((*pt)[1].Tamanho, 3);
    EXPECT_EQ((*pt)[1].DataLocal, "2026-03-09 14:05:07");
    // Compares the first 19 characters, date and time down to the seconds, and leaves open what
    // follows them.
    EXPECT_EQ((*pt)[1].DataMod.substr(0, 19), "2026-03-09T14:05:07");
    EXPECT_FALSE((*pt)[1].IsAtual);
}

TEST(BackupList, MissingFolderIsEmptyAndEmptyArgumentMeansConfigured) {
    LiveDb live;
    // A folder that does not exist gives a successful, empty list rather than an error.
    auto none = live.repo->ListBackupsInFolder(live.dir.File("nao/existe"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    ASSERT_TRUE(live.repo->SetBackupFolder(live.dir.File("conf")));
    // Storing the setting does not require the folder to exist, so the test creates it before
    // writing into it.
    fs::create_directories(live.dir.File("conf"));
    WriteFile(live.dir.File("conf/z.sqlite"));
    auto configured = live.repo->ListBackupsInFolder("");
    ASSERT_TRUE(configured);
    ASSERT_EQ(configured->size(), 1u);
    EXPECT_EQ((*configured)[0].Nome, "z.sqlite");
}

// The antes_ tags mark a safety copy whether or not orlix_auto_ comes before them. The word
// automatico alone does not.
TEST(BackupList, SafetyMarkers) {
    struct Case {
        const char* name;
        bool safety;
    } cases[] = {
        {"2026_01_01_10_00_00_orlix_auto_antes_limpeza.sqlite", true},
        {"mycopy_antes_reparo.sqlite", true},
        {"velho_antes_restauracao.sqlite", true},
        {"2026_01_01_10_00_00_orlix.sqlite", false},
        {"automatico.sqlite", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSafetyBackupName(c.name), c.safety);
    }
}

TEST(BackupCreate, MissingFolderIsCreatedWithParentsAndTheCopyIsComplete) {
    LiveDb live;
    // Left in the write-ahead log: the copy must still hold it.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(live.AddEntry("recente"));
    // Three levels are missing, so creating just the last one would fail.
    const std::string folder = live.dir.File("a/b/c");
    auto made = live.repo->CreateBackupInFolder(folder);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(made->Nome.ends_with("_orlix.sqlite")) << made->Nome;
    // Equal length means a timestamp of full width and no _2 suffix, as expected for the first
    // copy in a new folder.
    EXPECT_EQ(made->Nome.size(), std::string("2026_03_09_14_05_07_orlix.sqlite").size());
    const std::string path = folder + "/" + made->Nome;
    EXPECT_EQ(made->Tamanho, static_cast<int64_t>(fs::file_size(path)));
    EXPECT_EQ(CountInFile(path, "SELECT COUNT(*) FROM fluxo WHERE historico = 'recente'"), 50);
    // Nothing but the backup is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(BackupCreate, TwoInOneSecondKeepBothAndTheSecondIsComplete) {
    LiveDb live;
    // Several tries make sure at least one pair falls in the same second.
    bool sameSecond = false;
    // Each attempt uses a folder of its own, so names from an earlier pair cannot affect the
    // suffix. The loop ends at the first pair made within one second.
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
        const std::string folder = live.dir.File("par" + std::to_string(attempt));
        ASSERT_TRUE(live.AddEntry("antes"));
        auto first = live.repo->CreateBackupInFolder(folder);
        ASSERT_TRUE(first) << first.error().message;
        ASSERT_TRUE(live.AddEntry("entre"));
        auto second = live.repo->CreateBackupInFolder(folder);
        ASSERT_TRUE(second) << second.error().message;
        ASSERT_NE(first->Nome, second->Nome);
        sameSecond = first->Nome.substr(0, 19) == second->Nome.substr(0, 19);
        // The entries add up over the attempts, so the count is relative: on the second attempt
        // there are 2, of which the first copy holds 1 and the second copy 2.
        const int64_t entre = live.Entries("entre");
        EXPECT_EQ(CountInFile(folder + "/" + first->Nome, "SELECT COUNT(*) FROM fluxo WHERE historico = 'entre'"),
                  entre - 1);
        EXPECT_EQ(CountInFile(folder + "/" + second->Nome, "SELECT COUNT(*) FROM fluxo WHERE historico = 'entre'"),
                  entre);
        if (sameSecond) {
            // The first 25 characters are the 19 of the timestamp and the 6 of _orlix, so the
            // suffix goes between the base name and the extension.
            EXPECT_EQ(second->Nome, first->Nome.substr(0, 25) + "_2.sqlite");
        }
    }
    EXPECT_TRUE(sameSecond);
}

TEST(BackupCreate, SafetyBackupNameCarriesTheTag) {
    LiveDb live;
    // The caller passes the bare tag; the timestamp and the _orlix_auto_ in front of it are added
    // by the repository.
    auto made = live.repo->CreateSafetyBackup(live.backupDir, "antes_demo_en");
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_TRUE(made->Nome.ends_with("_orlix_auto_antes_demo_en.sqlite")) << made->Nome;
    EXPECT_TRUE(IsSafetyBackupName(made->Nome));
}

TEST(BackupCreate, FolderThatIsAFileFails) {
    LiveDb live;
    // A regular file already holds the folder's path, so the directory cannot be created there.
    WriteFile(live.dir.File("ocupado"));
    auto made = live.repo->CreateBackupInFolder(live.dir.File("ocupado"));
    ASSERT_FALSE(made);
    // Only the fixed start of the message is compared, as the cause follows it.
    EXPECT_TRUE(made.error().message.starts_with("não foi possível criar pasta de destino: ")) << made.error().message;
}

TEST(BackupDelete, OnlyTheNamedSqliteFileInTheGivenFolder) {
    LiveDb live;
    // Two levels deep, so that ../../x.sqlite would lead exactly to the x.sqlite in the data
    // folder.
    const std::string folder = live.dir.File("x/y");
    fs::create_directories(folder);
    WriteFile(folder + "/x.sqlite");
    WriteFile(live.dir.File("x.sqlite"));
    WriteFile(folder + "/report.xlsx");

    // The path in the name is dropped and its last part is looked up in the given folder. The call
    // therefore succeeds, but it deletes the file in x/y and not the one the path points to.
    ASSERT_TRUE(live.repo->DeleteBackup(folder, "../../x.sqlite"));
    EXPECT_FALSE(fs::exists(folder + "/x.sqlite"));
    EXPECT_TRUE(fs::exists(live.dir.File("x.sqlite")));

    // The extension is checked before anything is deleted, so a report kept in the same folder
    // survives.
    auto invalid = live.repo->DeleteBackup(folder, "report.xlsx");
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().message, "arquivo inválido");
    EXPECT_TRUE(fs::exists(folder + "/report.xlsx"));

    // A file that is not there is an error, and the message names it.
    auto missing = live.repo->DeleteBackup(folder, "sumiu.sqlite");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("sumiu.sqlite"), std::string::npos);
}

}  // namespace
}  // namespace orlix::testing
