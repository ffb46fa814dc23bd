// The backup store never acts on the live database or on our scratch files,
// copies a damaged database through SQLite, sweeps what killed processes
// left behind, and keeps what it creates private to the user.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "internal/repository/backup_files.h"
#include "maint_fixture.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& content = "x") {
    std::ofstream(path, std::ios::binary) << content;
}

bool Listed(LiveDb& live, const std::string& folder, const std::string& name) {
    auto list = live.repo->ListBackupsInFolder(folder);
    EXPECT_TRUE(list) << list.error().message;
    if (!list) return false;
    for (const auto& f : *list)
        if (f.Nome == name) return true;
    return false;
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A process id that is surely not running: a child that has exited.
long DeadPid() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// With the backup folder set to the data folder, the database and anything
// that is the same file must never be listed, deleted or restored from.
TEST(LiveDatabase, IsNeverListedDeletedOrRestored) {
    LiveDb live;
    ASSERT_TRUE(live.AddEntry("vivo"));
    const std::string folder = live.dir.path().string();
    ASSERT_TRUE(live.repo->SetBackupFolder(folder));
    ASSERT_EQ(::link(live.dbPath.c_str(), live.dir.File("ligado.sqlite").c_str()), 0);
    fs::create_symlink(live.dbPath, live.dir.File("atalho.sqlite"));
    WriteFile(live.dir.File("orlix_rebuild_1700000000.sqlite"), "scratch");
    auto manual = live.repo->CreateBackupInFolder(folder);
    ASSERT_TRUE(manual) << manual.error().message;

    for (const char* name : {"orlix.sqlite", "../" "x/orlix.sqlite", "ligado.sqlite", "atalho.sqlite",
                             "orlix_rebuild_1700000000.sqlite"}) {
        SCOPED_TRACE(name);
        const std::string base = fs::path(name).filename().string();
        EXPECT_TRUE(live.repo->IsLiveOrScratch(folder, name));
        EXPECT_FALSE(Listed(live, folder, base));
        EXPECT_FALSE(Listed(live, "", base)) << "the configured folder";
        auto del = live.repo->DeleteBackup(folder, name);
        EXPECT_FALSE(del);
        EXPECT_TRUE(fs::exists(fs::symlink_status(live.dir.File(base))));
        auto restored = live.repo->RestoreBackupFile(folder, name);
        ASSERT_FALSE(restored);
        EXPECT_NE(restored.error().message.find("banco de dados em uso"), std::string::npos)
            << restored.error().message;
    }
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find("antes_restauracao"), std::string::npos)
            << "a refused restore takes no safety copy";
    EXPECT_EQ(live.Entries("vivo"), 1);
    ASSERT_TRUE(live.AddEntry("vivo"));
    EXPECT_EQ(live.Entries("vivo"), 2);

    // A real backup in the same folder is still an ordinary backup.
    EXPECT_FALSE(live.repo->IsLiveOrScratch(folder, manual->Nome));
    EXPECT_TRUE(Listed(live, folder, manual->Nome));
    EXPECT_TRUE(live.repo->DeleteBackup(folder, manual->Nome));
}

// A database the compact copy cannot read (a damaged table page) is still
// backed up, page for page, by SQLite's online backup, and the live
// connection goes on working.
TEST(BackupCreate, DamagedDatabaseIsCopiedThroughSqlite) {
    TempDir dir;
    const std::string path = dir.File("orlix.sqlite");
    {
        auto db = db::InitDB(path);
        ASSERT_TRUE(db) << db.error().message;
        ASSERT_TRUE((*db)->Transaction([&](db::Connection& c) -> Status {
            for (int i = 0; i < 3000; ++i)
                TRY(c.Exec("INSERT INTO fluxo (historico, observacao, excluido) VALUES ('linha', ?, 'N')",
                           {std::string(200, 'x')}));
            return Ok();
        }));
        (*db)->Close();  // folds the log into the file
    }
    // Garbage over the middle of the file: inside fluxo's pages.
    const int64_t size = repository::files::FileSize(path);
    ASSERT_GT(size, 200000);
    {
        int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        std::string junk(16384, '\xA5');
        ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), (size / 2) & ~4095), static_cast<ssize_t>(junk.size()));
        ::close(fd);
    }
    auto db = db::InitDB(path);
    ASSERT_TRUE(db) << db.error().message;
    db::Holder holder(*db);
    repository::BackupRepository repo(holder, path, dir.path().string());
    {
        auto lease = holder.Use();
        ASSERT_FALSE(lease->Exec("VACUUM INTO ?", {dir.File("probe.sqlite")})) << "the damage must show";
    }
    auto made = repo.CreateBackupInFolder(dir.File("backups"));
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(made->Tamanho, size);
    EXPECT_EQ(Mode(dir.File("backups/" + made->Nome)), 0600u);
    for (const auto& e : fs::directory_iterator(dir.File("backups")))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    auto lease = holder.Use();
    EXPECT_TRUE(lease->Exec("INSERT INTO usuarios (nome, usuario, senha, perfil) VALUES ('n', 'u2', 'x', 'user')"))
        << "the live connection goes on working";
}

TEST(Leftovers, OnlyOursOfDeadProcessesAreRemoved) {
    LiveDb live;
    const long dead = DeadPid();
    const std::string d = std::to_string(dead), me = std::to_string(::getpid());
    const std::string backups = live.repo->DefaultBackupFolder();
    const std::string uploads = backups + "/temp_import";
    fs::create_directories(uploads);
    struct Case {
        std::string path;
        bool removed;
    } cases[] = {
        {uploads + "/upload_a1B2c3.part", true},  // made old below
        {uploads + "/upload_x9Y8z7.part", false},  // still arriving
        {backups + "/.2026_01_01_10_00_00_orlix." + d + "-1.tmp", true},
        {backups + "/.2026_01_01_10_00_00_orlix." + d + "-1.tmp-journal", true},
        {live.dir.File(".orlix_restore." + d + "-7.tmp"), true},
        {live.dir.File("orlix_rebuild_1700000000.sqlite"), true},
        {uploads + "/import_1700000000000000000.csv", true},  // made old below
        {live.dir.File(".orlix_swap." + me + "-2.tmp"), false},  // a live process's
        {uploads + "/import_1800000000000000000.mdb", false},  // fresh: a request may be using it
        {backups + "/2026_01_01_10_00_00_orlix.sqlite", false},
        {backups + "/notas.tmp", false},
        {live.dir.File(".config." + d + ".tmp"), false},
    };
    for (const auto& c : cases) WriteFile(c.path);
    struct timespec old[2] = {{std::time(nullptr) - 7200, 0}, {std::time(nullptr) - 7200, 0}};
    for (const auto& c : cases)
        if (c.removed && (c.path.ends_with(".csv") || c.path.ends_with(".part")))
            ASSERT_EQ(::utimensat(AT_FDCWD, c.path.c_str(), old, 0), 0);

    auto removed = live.repo->RemoveLeftovers();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fs::exists(c.path), !c.removed);
    }
    EXPECT_EQ(removed.size(), 6u);
    EXPECT_EQ(live.Entries("x"), 0) << "the database still answers";
}

TEST(Permissions, NewFilesArePrivateAndExistingFoldersKeepTheirMode) {
    const mode_t previous = ::umask(022);
    TempDir dir;
    {
        auto db = db::InitDB(dir.File("novo.sqlite"));
        ASSERT_TRUE(db) << db.error().message;
        db::Holder holder(*db);
        repository::BackupRepository repo(holder, dir.File("novo.sqlite"), dir.path().string());
        const std::string fresh = dir.File("a/b");
        auto made = repo.CreateBackupInFolder(fresh);
        ASSERT_TRUE(made) << made.error().message;
        EXPECT_EQ(Mode(dir.File("a")), 0700u);
        EXPECT_EQ(Mode(fresh), 0700u);
        EXPECT_EQ(Mode(fresh + "/" + made->Nome), 0600u);
        EXPECT_EQ(Mode(dir.File("novo.sqlite")), 0600u);
        EXPECT_EQ(Mode(dir.File("novo.sqlite-wal")), 0600u);

        fs::create_directories(dir.File("aberta"));
        ::chmod(dir.File("aberta").c_str(), 0750);
        ASSERT_TRUE(repo.CreateBackupInFolder(dir.File("aberta")));
        EXPECT_EQ(Mode(dir.File("aberta")), 0750u) << "an existing folder is never loosened or forced";
    }
    ::umask(previous);
}

}  // namespace
}  // namespace orlix::testing
