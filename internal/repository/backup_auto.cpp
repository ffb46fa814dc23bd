/*
 * Makes automatic SQLite backups and thins out the old ones. A copy is written to a temporary
 * file, checked, synced and given its automatic name; the rotation then lists the folder and
 * deletes the automatic copies that neither the daily nor the weekly quota keeps. The quotas and
 * the on/off switch are rows of the configuracoes table; CreateAutomaticBackup does not consult
 * the switch, so its caller decides whether to run it. A copy's age is read from the stamp in its
 * name, not from file times.
 */
#include "internal/repository/backup_auto.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>

#include "internal/core/log.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/backup_repository.h"

namespace orlix::repository {

namespace {

constexpr const char* kAtivoKey = "backup_auto_ativo";
constexpr const char* kDiariosKey = "backup_auto_diarios";
constexpr const char* kSemanaisKey = "backup_auto_semanais";
constexpr int64_t kMaxKept = kMaxAutoBackupsKept;

// The 19-character time stamp that opens every backup name.
bool HasTimeStamp(const std::string& name) {
    // Only the shape is tested, as in 2024_03_15_10_30_00. A month 13 would pass, and timegm in
    // DayNumber would carry it into the next year.
    static constexpr const char* kShape = "dddd_dd_dd_dd_dd_dd";
    if (name.size() < 19) return false;
    for (size_t i = 0; i < 19; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(name[i]));
        if (kShape[i] == 'd' ? !digit : name[i] != '_') return false;
    }
    return true;
}

// Days since 1970-01-01 of the name's date (the calendar's, not the clock's).
int64_t DayNumber(const std::string& name) {
    std::tm tm{};
    // The names were filtered by IsAutomaticBackupName first, so these pieces are all digits and
    // stoi does not throw.
    tm.tm_year = std::stoi(name.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(name.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(name.substr(8, 2));
    tm.tm_hour = 12;
    return static_cast<int64_t>(::timegm(&tm) / 86400);
}

// Weeks counted from a Monday (1970-01-05 was one).
int64_t WeekNumber(int64_t day) { return (day - 4 + 7 * 100000) / 7; }

Status Upsert(db::Holder& holder, const char* key, const std::string& value) {
    auto lease = holder.Use();
    // ON CONFLICT(chave) relies on chave being unique in the table; saving a key again updates its
    // row.
    return lease->Exec(
        "INSERT INTO configuracoes (chave, valor, atualizado_em) VALUES (?, ?, CURRENT_TIMESTAMP) "
        "ON CONFLICT(chave) DO UPDATE SET valor = excluded.valor, atualizado_em = CURRENT_TIMESTAMP",
        {std::string(key), value});
}

// Opens the copy on its own and runs the full integrity check on it.
Status VerifyCopy(const std::string& path) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string result = "falha ao abrir";
    if (rc == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // The check answers one row "ok" for a sound database and rows describing problems
        // otherwise. Only the first row is read, which is enough to decide and to fill the
        // message.
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            auto* text = sqlite3_column_text(st, 0);
            result = text ? reinterpret_cast<const char*>(text) : "";
        } else {
            result = sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
    }
    // SQLite usually hands back a handle even when opening fails, so it is closed on both paths;
    // closing null does nothing.
    sqlite3_close_v2(db);
    if (result == "ok") return Ok();
    return Error("a cópia automática não passou no teste de integridade: " + result);
}

}  // namespace

bool IsAutomaticBackupName(const std::string& name) {
    if (!HasTimeStamp(name) || !name.ends_with(".sqlite")) return false;
    // The 7 is the length of ".sqlite". The first 19 characters are digits and underscores, so the
    // suffix cannot overlap them and the length cannot go below zero.
    std::string rest = name.substr(19, name.size() - 19 - 7);
    const std::string stem = kAutoBackupStem;
    if (rest == stem) return true;
    // A bare "_" with no number is refused here, because all_of below would be true for an empty
    // range.
    if (!rest.starts_with(stem + "_") || rest.size() == stem.size() + 1) return false;
    return std::all_of(rest.begin() + static_cast<long>(stem.size()) + 1, rest.end(),
                       [](unsigned char c) { return std::isdigit(c); });
}

std::vector<std::string> AutomaticBackupsToRemove(std::vector<std::string> names, int64_t diarios, int64_t semanais) {
    // Names of another kind are dropped before anything is chosen, so they are never offered for
    // removal.
    std::erase_if(names, [](const std::string& n) { return !IsAutomaticBackupName(n); });
    // Newest first; the "_2" of a second copy in the same second sorts after
    // the first one, as it was made after it.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (a.substr(0, 19) != b.substr(0, 19)) return a.substr(0, 19) > b.substr(0, 19);
        // Under one stamp the longer name has the higher number: "_10" goes before "_9", which a
        // plain text comparison would reverse.
        if (a.size() != b.size()) return a.size() > b.size();
        return a > b;
    });
    std::set<int64_t> days, weeks;
    std::vector<std::string> remove;
    for (const auto& name : names) {
        const int64_t day = DayNumber(name);
        // Day 4, Monday 1970-01-05, gives week 100000 and the Sunday before it 99999, so a week
        // runs from Monday to Sunday.
        const int64_t week = WeekNumber(day);
        bool keep = false;
        // Quotas count days and weeks that have copies, and one copy may fill both. With 2 and 2,
        // and copies on Wednesday (two), Tuesday, Monday, the Sunday before and the Friday before
        // that, the newer Wednesday copy fills a day and a week, Tuesday the second day and Sunday
        // the second week; the other three are removed.
        if (!days.count(day) && static_cast<int64_t>(days.size()) < diarios) {
            days.insert(day);
            keep = true;
        }
        if (!weeks.count(week) && static_cast<int64_t>(weeks.size()) < semanais) {
            weeks.insert(week);
            keep = true;
        }
        if (!keep) remove.push_back(name);
    }
    return remove;
}

Expected<AutoBackupSettings> BackupRepository::GetAutoBackupSettings() {
    AutoBackupSettings s;
    auto lease = holder_.Use();
    TRY(lease->Query("SELECT chave, valor FROM configuracoes WHERE chave IN (?, ?, ?)",
                     {std::string(kAtivoKey), std::string(kDiariosKey), std::string(kSemanaisKey)},
                     [&](const db::Row& row) -> Status {
                         const std::string key = row.Text(0), value = row.IsNull(1) ? "" : row.Text(1);
                         // A value that is no number leaves n at -1, so the default stays, as it
                         // does for a missing row. A number above the limit is lowered to it.
                         int64_t n = -1;
                         try {
                             n = std::stoll(value);
                         } catch (...) {
                         }
                         // Whatever differs from "0" counts as on, a null value included.
                         if (key == kAtivoKey) s.Ativo = value != "0";
                         if (key == kDiariosKey && n >= 0) s.Diarios = std::min(n, kMaxKept);
                         if (key == kSemanaisKey && n >= 0) s.Semanais = std::min(n, kMaxKept);
                         return Ok();
                     }));
    return s;
}

Status BackupRepository::SetAutoBackupSettings(const AutoBackupSettings& s) {
    if (s.Diarios < 0 || s.Semanais < 0 || s.Diarios > kMaxKept || s.Semanais > kMaxKept)
        return Error("quantidade de cópias automáticas inválida");
    // With both quotas at zero the rotation would delete every automatic copy, even the one just
    // made.
    if (s.Ativo && s.Diarios + s.Semanais == 0) return Error("mantenha ao menos uma cópia automática");
    TRY(Upsert(holder_, kAtivoKey, s.Ativo ? "1" : "0"));
    TRY(Upsert(holder_, kDiariosKey, std::to_string(s.Diarios)));
    return Upsert(holder_, kSemanaisKey, std::to_string(s.Semanais));
}

// The copy is made and verified under a hidden temporary name and only then
// given its automatic name: a copy killed half-way, or one that fails the
// check, never enters the rotation (the start-up sweep removes the former).
//
// The whole copy runs under one shared lease: a restore or rebuild (which
// take the exclusive hold) waits for it, and never swaps the database or
// reads the folder half-way through it.
Expected<CreatedBackup> BackupRepository::CreateAutomaticBackup() {
    auto lease = holder_.Use();
    // A failure here is not returned at once: the copy is still made, and only the rotation is
    // skipped.
    const auto settings = GetAutoBackupSettings();
    const std::string folder = GetBackupFolder();
    TRY_WRAP("não foi possível criar pasta de destino", files::MakeDirs(folder));
    const std::string stem = files::TimeStampNow() + kAutoBackupStem;
    const std::string tmp = files::TempName(folder, stem);
    // VACUUM INTO writes a consistent snapshot of the live database and refuses a target that
    // already has content, hence the fresh temporary name.
    if (auto st = lease->Exec("VACUUM INTO ?", {tmp}); !st) {
        ::unlink(tmp.c_str());
        ::unlink((tmp + "-journal").c_str());
        return Wrap("falha ao gerar cópia automática", st.error());
    }
    ::chmod(tmp.c_str(), 0600);
    // The hook runs before the check, so the check sees the file as the hook left it.
    if (copyWritten_) copyWritten_(tmp);
    auto checked = VerifyCopy(tmp);
    if (checked) checked = files::SyncPath(tmp);
    if (!checked) {
        ::unlink(tmp.c_str());
        return checked.error();
    }
    // Measured before ClaimName, while the file is still at tmp.
    const int64_t size = files::FileSize(tmp);
    auto name = files::ClaimName(tmp, folder, stem, ".sqlite");
    if (!name) {
        ::unlink(tmp.c_str());
        return name.error();
    }
    // Unreadable settings keep every old copy: the defaults could keep fewer
    // than the user chose, and a removed copy cannot come back.
    if (settings)
        RotateAutomaticBackups(folder, *settings);
    else
        log::Printf("Cópias automáticas antigas mantidas (configuração ilegível): {}", settings.error().message);
    return CreatedBackup{*name, size};
}

void BackupRepository::RotateAutomaticBackups(const std::string& folder, const AutoBackupSettings& settings) {
    std::vector<std::string> names;
    // If the folder cannot be opened, the list stays empty and nothing is removed.
    if (DIR* d = ::opendir(folder.c_str())) {
        while (auto* ent = ::readdir(d)) names.emplace_back(ent->d_name);
        ::closedir(d);
    }
    for (const auto& name : AutomaticBackupsToRemove(names, settings.Diarios, settings.Semanais)) {
        // A copy that cannot be deleted is passed over without a message and is considered again
        // at the next rotation.
        if (::unlink(files::Join(folder, name).c_str()) == 0)
            log::Printf("Cópia automática antiga removida: {}", name);
    }
}

// Picks the latest stamp, and under equal stamps a longer, numbered name over a shorter one. The
// answer is empty when the folder cannot be opened or holds no automatic copy.
std::string BackupRepository::LastAutomaticBackup(const std::string& folder) {
    std::string newest;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (auto* ent = ::readdir(d)) {
            const std::string name = ent->d_name;
            if (!IsAutomaticBackupName(name)) continue;
            if (newest.empty() || name.substr(0, 19) > newest.substr(0, 19) ||
                (name.substr(0, 19) == newest.substr(0, 19) && name.size() > newest.size()))
                newest = name;
        }
        ::closedir(d);
    }
    return newest;
}

}  // namespace orlix::repository
