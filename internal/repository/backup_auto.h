#pragma once
// Automatic backups: a verified copy at start and then daily, kept in the
// backup folder under a name of their own, rotated so that the newest copy of
// each of the last days and of each of the last weeks stays. Rotation only
// ever removes automatic copies: manual backups and the safety copies of
// maintenance operations are never touched.
#include <cstdint>
#include <string>
#include <vector>

namespace orlix::repository {

// The most copies of either kind the settings may keep.
inline constexpr int64_t kMaxAutoBackupsKept = 366;

struct AutoBackupSettings {
    bool Ativo = true;
    int64_t Diarios = 7;   // days whose newest copy is kept
    int64_t Semanais = 4;  // weeks whose newest copy is kept
};

// "2026_03_09_14_05_07_orlix_auto_diario.sqlite" (or "..._diario_2.sqlite").
inline constexpr const char* kAutoBackupStem = "_orlix_auto_diario";
bool IsAutomaticBackupName(const std::string& name);

// Which automatic copies to remove, given their names: every one that is not
// the newest of one of the `diarios` most recent days or of one of the
// `semanais` most recent weeks (weeks start on Monday).
std::vector<std::string> AutomaticBackupsToRemove(std::vector<std::string> names, int64_t diarios, int64_t semanais);

}  // namespace orlix::repository
