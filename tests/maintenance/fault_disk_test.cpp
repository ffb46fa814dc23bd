// A backup that cannot be written whole fails with its message and leaves
// nothing behind: on a small file system of its own when mounting is allowed,
// otherwise in a child process with a file-size limit.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "maint_fixture.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;

// A 2 MiB tmpfs, unmounted when the test ends.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& path) : path_(path) {
        fs::create_directories(path);
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=2m") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

size_t Entries(const std::string& folder) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        ++n;
        std::printf("  left in the folder: %s\n", e.path().filename().c_str());
    }
    return n;
}

// About 5 MiB of entries, more than the small disk holds.
void Fill(LiveDb& live) {
    auto lease = live.holder->Use();
    ASSERT_TRUE(lease->Transaction([&](db::Connection& c) -> Status {
        for (int i = 0; i < 6000; ++i)
            TRY(c.Exec("INSERT INTO fluxo (historico, observacao, excluido) VALUES ('cheio', ?, 'N')",
                       {std::string(800, 'x')}));
        return Ok();
    }));
}

// Runs one backup in a child process whose files may not grow past 1 MiB;
// returns the child's error message ("" on success).
std::string BackupUnderFileSizeLimit(LiveDb& live, const std::string& folder) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        struct rlimit lim {
            1 << 20, 1 << 20
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::signal(SIGXFSZ, SIG_IGN);
        auto r = live.repo->CreateBackupInFolder(folder);
        std::string msg = r ? "" : r.error().message;
        (void)!::write(fds[1], msg.data(), msg.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string msg;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) msg.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return msg;
}

// A valid database small enough for the small disk, to restore from it.
void PutTinyBackup(const std::string& path) {
    TempDir other;
    auto tiny = db::InitDB(other.File("t.sqlite"));
    ASSERT_TRUE(tiny) << tiny.error().message;
    ASSERT_TRUE((*tiny)->Exec("VACUUM INTO ?", {path}));
    (*tiny)->Close();
}

TEST(FaultDisk, BackupThatDoesNotFitLeavesNoFile) {
    LiveDb live;
    Fill(live);
    const std::string folder = live.dir.File("pequeno");
    SmallDisk disk(folder);
    if (!disk.mounted()) {
        const std::string msg = BackupUnderFileSizeLimit(live, folder);
        EXPECT_TRUE(msg.starts_with("falha ao salvar arquivo de backup: ")) << msg;
        EXPECT_EQ(Entries(folder), 0u);
        return;
    }
    auto manual = live.repo->CreateBackupInFolder(folder);
    ASSERT_FALSE(manual);
    EXPECT_TRUE(manual.error().message.starts_with("falha ao salvar arquivo de backup: ")) << manual.error().message;
    EXPECT_EQ(Entries(folder), 0u);

    auto safety = live.repo->CreateSafetyBackup(folder, "antes_reparo");
    ASSERT_FALSE(safety);
    EXPECT_FALSE(safety.error().message.empty());
    EXPECT_EQ(Entries(folder), 0u);

    // A restore whose safety copy does not fit stops before touching anything.
    PutTinyBackup(folder + "/pequeno.sqlite");
    const int64_t before = live.Entries("cheio");
    auto restored = live.repo->RestoreBackupFile(folder, "pequeno.sqlite");
    ASSERT_FALSE(restored);
    EXPECT_TRUE(restored.error().message.starts_with("falha ao criar backup de segurança obrigatório: "))
        << restored.error().message;
    EXPECT_EQ(Entries(folder), 1u);
    EXPECT_EQ(live.Entries("cheio"), before);
    ASSERT_TRUE(live.AddEntry("cheio"));

    // The space of the failed attempts was given back: a small backup fits.
    {
        auto lease = live.holder->Use();
        ASSERT_TRUE(lease->Exec("DELETE FROM fluxo WHERE historico = 'cheio'"));
        ASSERT_TRUE(lease->Exec("VACUUM"));
    }
    auto small = live.repo->CreateBackupInFolder(folder);
    ASSERT_TRUE(small) << small.error().message;
    EXPECT_EQ(Entries(folder), 2u);
}

}  // namespace
}  // namespace orlix::testing
