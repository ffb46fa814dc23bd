// Automatic backups: the rotation keeps the newest copy of each recent day
// and week and touches nothing else, a new copy is verified before it gets
// its name, and a copy killed half-way never shows up in the rotation.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "internal/repository/backup_auto.h"
#include "internal/repository/backup_schedule.h"
#include "maint_fixture.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;
using repository::AutomaticBackupsToRemove;
using repository::IsAutomaticBackupName;

// Builds the name of an automatic copy from its parts. Auto("2026_03_10", "08_00_00", "_2") gives
// 2026_03_10_08_00_00_orlix_auto_diario_2.sqlite, the form a second copy in the same second takes.
// The date and time stand first with fixed widths, so sorting these names as text also sorts them
// by time.
std::string Auto(const std::string& day, const std::string& time = "08_00_00", const std::string& suffix = "") {
    return day + "_" + time + "_orlix_auto_diario" + suffix + ".sqlite";
}

// The pattern needs the full timestamp in front and, after diario, either nothing or an underscore
// with a number. The rotation may delete whatever matches it, so a name accepted too easily would
// put a manual or safety copy at risk.
TEST(AutoBackupNames, OnlyTheAutomaticPatternCounts) {
    EXPECT_TRUE(IsAutomaticBackupName("2026_03_10_08_00_00_orlix_auto_diario.sqlite"));
    EXPECT_TRUE(IsAutomaticBackupName("2026_03_10_08_00_00_orlix_auto_diario_2.sqlite"));
    // Near misses: no auto part, a safety tag instead of diario, no timestamp, an underscore with
    // nothing after it, a letter where the number belongs, a hidden scratch file, and the live
    // database's own name.
    for (const char* other : {"2026_03_10_08_00_00_orlix.sqlite", "2026_03_10_08_00_00_orlix_auto_antes_restauracao.sqlite",
                              "x_orlix_auto_diario.sqlite", "2026_03_10_08_00_00_orlix_auto_diario_.sqlite",
                              "2026_03_10_08_00_00_orlix_auto_diario_x.sqlite",
                              ".2026_03_10_08_00_00_orlix_auto_diario.123-1.tmp", "orlix.sqlite"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(IsAutomaticBackupName(other));
    }
}

// Feeds a plain list of names to the rotation, with no files or clock involved, so days and weeks
// must come from the names alone.
TEST(AutoBackupRotation, NewestOfEachRecentDayAndWeek) {
    // 2026-03-01 is a Sunday; 2 and 9 March are Mondays.
    std::vector<std::string> names;
    for (int d = 1; d <= 10; ++d) {
        char day[16];
        // The zero padding matters: day 3 must become 2026_03_03, since the names carry two-digit
        // days.
        std::snprintf(day, sizeof day, "2026_03_%02d", d);
        names.push_back(Auto(day));
    }
    // With these two, 10 March has three copies and just the one ending in _2 may survive, as the
    // newest of its day.
    names.push_back(Auto("2026_03_10", "01_00_00"));      // earlier the same day
    names.push_back(Auto("2026_03_10", "08_00_00", "_2"));  // a second copy in the same second
    names.push_back("2026_01_01_10_00_00_orlix.sqlite");  // manual: never touched
    names.push_back("2026_01_01_10_00_00_orlix_auto_antes_restauracao.sqlite");
    names.push_back("notas.txt");
    struct Case {
        // The number of days and weeks to keep, followed by the names that must go. With 7 and 4,
        // the days keep 10 back to 4 March. The weeks keep the newest of each week: 10 March, 8
        // March (Sunday) and 1 March (Sunday). So 2 and 3 March go, while 1 March stays although
        // it is older. With 0 and 2, just 10 and 8 March remain.
        int64_t diarios, semanais;
        std::vector<std::string> removed;
    } cases[] = {
        {7, 4, {Auto("2026_03_10"), Auto("2026_03_10", "01_00_00"), Auto("2026_03_03"), Auto("2026_03_02")}},
        {0, 2,
         {Auto("2026_03_10"), Auto("2026_03_10", "01_00_00"), Auto("2026_03_09"), Auto("2026_03_07"),
          Auto("2026_03_06"), Auto("2026_03_05"), Auto("2026_03_04"), Auto("2026_03_03"), Auto("2026_03_02"),
          Auto("2026_03_01")}},
        {1, 0,
         {Auto("2026_03_10"), Auto("2026_03_10", "01_00_00"), Auto("2026_03_09"), Auto("2026_03_08"),
          Auto("2026_03_07"), Auto("2026_03_06"), Auto("2026_03_05"), Auto("2026_03_04"), Auto("2026_03_03"),
          Auto("2026_03_02"), Auto("2026_03_01")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.diarios) + " days, " + std::to_string(c.semanais) + " weeks");
        auto removed = AutomaticBackupsToRemove(names, c.diarios, c.semanais);
        // Both lists are sorted because the order in which the names are returned is not part of
        // what is tested.
        std::sort(removed.begin(), removed.end());
        auto want = c.removed;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(removed, want);
    }
}

// Runs the whole path on a real database: store the settings, make a copy, verify it, rotate. The
// old files hold a single byte, which is enough because the rotation goes by their names.
TEST(AutoBackup, VerifiedCopyRotatesOnlyAutomaticCopiesAndSettingsPersist) {
    LiveDb live;
    ASSERT_TRUE(live.AddEntry("automatico"));
    ASSERT_TRUE(live.repo->SetBackupFolder(live.backupDir));
    fs::create_directories(live.backupDir);
    // Both are older than the automatic copies below, so a rotation that went by age alone would
    // remove them first.
    const std::vector<std::string> kept = {"2020_01_01_00_00_00_orlix.sqlite",
                                           "2020_01_01_00_00_00_orlix_auto_antes_restauracao.sqlite"};
    for (const auto& name : kept) std::ofstream(live.backupDir + "/" + name) << "x";
    // Old automatic copies, more days than kept.
    for (int d = 1; d <= 9; ++d) std::ofstream(live.backupDir + "/" + Auto("2020_02_0" + std::to_string(d))) << "x";

    EXPECT_EQ(live.repo->LastAutomaticBackup(live.backupDir), Auto("2020_02_09"));
    // The values are the on/off switch, the days and the weeks. Two days and no weeks leave room
    // for the new copy and one old day.
    ASSERT_TRUE(live.repo->SetAutoBackupSettings({true, 2, 0}));
    auto settings = live.repo->GetAutoBackupSettings();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->Ativo);
    EXPECT_EQ(settings->Diarios, 2);
    EXPECT_EQ(settings->Semanais, 0);
    // Keeping neither days nor weeks is refused, and so is a negative count. The rotation further
    // down also shows that the refused values did not replace the stored 2 and 0.
    EXPECT_FALSE(live.repo->SetAutoBackupSettings({true, 0, 0}));
    EXPECT_FALSE(live.repo->SetAutoBackupSettings({true, -1, 4}));

    auto made = live.repo->CreateAutomaticBackup();
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_TRUE(IsAutomaticBackupName(made->Nome)) << made->Nome;
    EXPECT_EQ(live.repo->LastAutomaticBackup(live.backupDir), made->Nome);
    // Counts the row inside the copy itself, so a file with the right name but without the data
    // would fail here.
    EXPECT_EQ(CountInFile(live.backupDir + "/" + made->Nome, "SELECT COUNT(*) FROM fluxo WHERE historico = 'automatico'"),
              1);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(live.backupDir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // Days are counted among the copies that exist, not back from today: 2020_02_09 is the second
    // newest day and stays, however long ago it was. The eight days before it go.
    std::vector<std::string> want = {kept[0], kept[1], Auto("2020_02_09"), made->Nome};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
}

// When the stored settings cannot be read, the copy is still made and every
// old copy stays: the defaults might keep fewer than the user chose.
TEST(AutoBackupFault, UnreadableSettingsRemoveNoOldCopy) {
    LiveDb live;
    ASSERT_TRUE(live.repo->SetBackupFolder(live.backupDir));
    // Thirty days would keep the nine old copies and the new one, so a lower count at the end can
    // only mean that other limits were applied.
    ASSERT_TRUE(live.repo->SetAutoBackupSettings({true, 30, 0}));
    fs::create_directories(live.backupDir);
    for (int d = 1; d <= 9; ++d) std::ofstream(live.backupDir + "/" + Auto("2020_02_0" + std::to_string(d))) << "x";
    // The folder still reads; reading the automatic-copy settings fails.
    {
        // A view takes the table's place. For the backup_auto keys it evaluates json('{'), which
        // is malformed and raises an error, while backup_pasta_destino takes the ELSE branch and
        // still reads. The block ends the lease before the repository is used again.
        auto lease = live.holder->Use();
        ASSERT_TRUE(lease->Exec("ALTER TABLE configuracoes RENAME TO configuracoes_guardadas"));
        ASSERT_TRUE(lease->Exec(
            "CREATE VIEW configuracoes AS SELECT chave, CASE WHEN chave LIKE 'backup_auto%' THEN json('{') ELSE "
            "valor END AS valor FROM configuracoes_guardadas"));
    }
    // Proves the fault is in place; without it the test could pass on settings that were read
    // normally.
    ASSERT_FALSE(live.repo->GetAutoBackupSettings());

    auto made = live.repo->CreateAutomaticBackup();
    ASSERT_TRUE(made) << made.error().message;
    int automatic = 0;
    for (const auto& e : fs::directory_iterator(live.backupDir))
        automatic += IsAutomaticBackupName(e.path().filename());
    // Nine old copies plus the new one.
    EXPECT_EQ(automatic, 10);
}

// A copy damaged between its writing and its check fails the check: it gets
// no automatic name, the older verified copy is still the one the page names,
// no copy is rotated away for it, and nothing of it is left in the folder.
TEST(AutoBackupFault, CopyFailingTheCheckStaysOutOfTheRotation) {
    LiveDb live;
    {
        // About 600 kB of row text makes the file far larger than the 16 KiB of damage, so the
        // middle of the copy falls in table pages. One transaction spares a commit per row.
        auto lease = live.holder->Use();
        ASSERT_TRUE(lease->Transaction([&](db::Connection& c) -> Status {
            for (int i = 0; i < 2000; ++i)
                TRY(c.Exec("INSERT INTO fluxo (historico, observacao, excluido) VALUES ('grande', ?, 'N')",
                           {std::string(300, 'g')}));
            return Ok();
        }));
    }
    ASSERT_TRUE(live.repo->SetBackupFolder(live.backupDir));
    // With a single day kept, any copy that entered the rotation would push the older one out, so
    // its survival shows that the damaged copy never counted.
    ASSERT_TRUE(live.repo->SetAutoBackupSettings({true, 1, 0}));
    fs::create_directories(live.backupDir);
    const std::string older = Auto("2020_02_01");
    std::ofstream(live.backupDir + "/" + older) << "x";

    struct Damage {
        const char* what;
        // Returns void because ASSERT_EQ leaves the function it stands in with a plain return,
        // which here ends the lambda and not the test.
        std::function<void(const std::string&)> apply;
    } damages[] = {
        {"garbage over the table pages",
         [](const std::string& path) {
             const auto size = static_cast<off_t>(fs::file_size(path));
             int fd = ::open(path.c_str(), O_WRONLY);
             // The offset is half the size rounded down to a multiple of 4096: for a file of
             // 700000 bytes, 350000 becomes 348160.
             std::string junk(16384, '\xA5');
             ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), (size / 2) & ~4095),
                       static_cast<ssize_t>(junk.size()));
             ::close(fd);
         }},
        {"cut short", [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 3); }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::string seen;
        // The hook receives the path of the written copy before the check runs. Keeping the path
        // in seen proves that the damage was applied, since a failure for another reason would
        // otherwise look the same.
        live.repo->SetCopyWrittenHookForTests([&](const std::string& path) {
            seen = path;
            damage.apply(path);
        });
        auto made = live.repo->CreateAutomaticBackup();
        ASSERT_FALSE(seen.empty()) << "the hook ran";
        EXPECT_FALSE(made) << made->Nome;
        // EXPECT_FALSE lets the test go on, so the error is read only when there is one.
        if (!made) {
            EXPECT_NE(made.error().message.find("integridade"), std::string::npos) << made.error().message;
        }
        EXPECT_EQ(live.repo->LastAutomaticBackup(live.backupDir), older);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(live.backupDir)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{older});
    }
    // The hook refers to variables of the loop that no longer exist, so it must be cleared before
    // the next copy is made.
    live.repo->SetCopyWrittenHookForTests(nullptr);
    auto good = live.repo->CreateAutomaticBackup();
    ASSERT_TRUE(good) << good.error().message;
    EXPECT_FALSE(fs::exists(live.backupDir + "/" + older)) << "a verified copy does rotate the older one out";
}

// The schedule copies once at start and then once per interval, and its
// stop wakes it from the wait instead of sleeping the interval out.
TEST(AutoBackupSchedule, CopiesAtStartThenEachIntervalAndStopsAtOnce) {
    struct Case {
        // The day-long interval proves the copy at start, as no second run can be due. The 5 ms
        // interval proves the repetition.
        std::chrono::milliseconds interval;
        int atLeast;
    } cases[] = {{std::chrono::hours(24), 1}, {std::chrono::milliseconds(5), 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval.count());
        std::atomic<int> runs{0};
        // The counter is declared before the schedule and so outlives it, which the callback needs
        // because it holds a reference.
        repository::AutoBackupSchedule schedule([&] { ++runs; }, c.interval);
        schedule.Start();
        // Polls for up to about 5 seconds and leaves as soon as enough runs are counted, so a slow
        // machine does not fail the test.
        for (int i = 0; i < 1000 && runs < c.atLeast; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(runs.load(), c.atLeast);
        schedule.Stop();
        const int after = runs;
        // Six intervals of the short case, time enough for a run that survived the stop to show
        // itself.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(runs.load(), after) << "no copy after the stop";
    }
    // Off in the settings: the run makes no copy.
    LiveDb live;
    ASSERT_TRUE(live.repo->SetBackupFolder(live.backupDir));
    ASSERT_TRUE(live.repo->SetAutoBackupSettings({false, 7, 4}));
    repository::RunAutomaticBackupIfOn(*live.repo);
    // With the copies off, the folder may not even have been created, and both outcomes are
    // accepted.
    EXPECT_TRUE(!fs::exists(live.backupDir) || fs::is_empty(live.backupDir));
    ASSERT_TRUE(live.repo->SetAutoBackupSettings({true, 7, 4}));
    repository::RunAutomaticBackupIfOn(*live.repo);
    EXPECT_FALSE(live.repo->LastAutomaticBackup(live.backupDir).empty());
}

// A process making automatic copies in a loop is killed at random moments:
// every file with an automatic name is a whole database, and whatever the
// kill left is hidden and swept at the next start.
TEST(AutoBackupFault, KilledCopyNeverEntersTheRotation) {
    LiveDb live;
    {
        // Over 4 MB of text makes a copy take long enough for a kill to land in the middle of it.
        auto lease = live.holder->Use();
        ASSERT_TRUE(lease->Transaction([&](db::Connection& c) -> Status {
            for (int i = 0; i < 6000; ++i)
                TRY(c.Exec("INSERT INTO fluxo (historico, observacao, excluido) VALUES ('grande', ?, 'N')",
                           {std::string(700, 'g')}));
            return Ok();
        }));
    }
    ASSERT_TRUE(live.repo->SetBackupFolder(live.backupDir));
    // The limit is wide, but copies of the same day still replace one another, so a kill can also
    // land during the rotation.
    ASSERT_TRUE(live.repo->SetAutoBackupSettings({true, 366, 0}));
    std::mt19937 rng(1234);
    for (int round = 0; round < 8; ++round) {
        pid_t pid = ::fork();
        // The child never leaves this loop, so it cannot run the rest of the test; only the kill
        // ends it.
        if (pid == 0) {
            for (;;) (void)live.repo->CreateAutomaticBackup();
        }
        // Waits 40 to 439 ms. The fixed seed repeats the same delays in each run of the test,
        // though where the kill lands still varies.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + rng() % 400));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // waitpid has returned by now, so nothing is being written while the folder is read.
        for (const auto& e : fs::directory_iterator(live.backupDir)) {
            const std::string name = e.path().filename().string();
            SCOPED_TRACE(name);
            if (IsAutomaticBackupName(name)) {
                // The exact count matters: a file that opens but lacks rows would be a partial
                // copy under a finished name.
                EXPECT_EQ(CountInFile(e.path().string(), "SELECT COUNT(*) FROM fluxo WHERE historico = 'grande'"),
                          6000);
            } else {
                EXPECT_TRUE(name.starts_with(".")) << "a visible partial file";
            }
        }
    }
    // The sweep goes by the process id in the scratch names, and the killed children have already
    // been reaped, so their ids no longer count as running.
    live.repo->RemoveLeftovers();
    for (const auto& e : fs::directory_iterator(live.backupDir))
        EXPECT_TRUE(IsAutomaticBackupName(e.path().filename().string())) << e.path();
}

}  // namespace
}  // namespace orlix::testing
