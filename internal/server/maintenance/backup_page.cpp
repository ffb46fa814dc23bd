/*
 * Serves the backup page: directory picker calls and file downloads are answered first, then a
 * post runs its actions, and last the page is filled and rendered. The order matters, because the
 * actions may change the folder and the database, and the listing, diagnostics and status read
 * afterwards must show the new state. The restore and repair handlers only force the tab and then
 * go through the same path.
 */
#include "internal/server/maintenance/backup_page.h"

#include <unistd.h>

#include <algorithm>

#include "internal/i18n/format.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/backup_repository.h"
#include "internal/server/maintenance/backup_actions.h"
#include "internal/server/maintenance/backup_download.h"
#include "internal/server/render/page_value.h"
#include "internal/server/maintenance/picker_ajax.h"
#include "internal/server/render/render.h"

namespace orlix::server {
namespace {
namespace files = repository::files;

// "query, else form": the query's value when it has one.
std::string QueryElseForm(const Request& req, const std::string& key) {
    std::string v = req.Query(key);
    return v.empty() ? req.PostForm(key) : v;
}

tmpl::Value TableCounts(const std::map<std::string, int64_t>& counts) {
    tmpl::Map m;
    for (const auto& [name, n] : counts) m[name] = tmpl::Value(n);
    return tmpl::Value::MakeMap(std::move(m));
}

void AddDiagnostics(tmpl::Map& data, const repository::DiagnosticsData& d, const std::string& lang) {
    // A negative size is shown as zero; the same text then serves three template keys.
    const std::string size = i18n::FormatByteSize(std::max<int64_t>(d.Tamanho, 0));
    data["TamanhoDbAtual"] = size;
    data["DbAtualTamanho"] = size;
    data["DbAtualExiste"] = true;
    data["DbAtualModif"] = i18n::FormatDate(lang, d.ModificadoLocal, true);
    data["IsHealthy"] = d.IsHealthy;
    data["DiagIntegrity"] = d.Integrity;
    data["DiagQuick"] = d.Quick;
    data["DiagFkErrorsCount"] = d.FkErrorsCount;
    data["DiagWritable"] = d.IsWritable;
    data["DiagSummaryMismatches"] = d.SummaryMismatches;
    data["DiagSize"] = size;
    data["LockFilesFound"] = ToValue(d.LockFiles);
    data["TableCounts"] = TableCounts(d.TableCounts);
}

// When the newest verified automatic copy in the folder was made, read from
// its name, or why there is none.
std::string AutoBackupStatus(repository::BackupRepository& repo, const std::string& folder, const std::string& lang) {
    // Unreadable settings show the defaults, as the settings form does.
    const auto settings = repo.GetAutoBackupSettings().value_or(repository::AutoBackupSettings{});
    // The switch is looked at first, so copies left from earlier are not mentioned while automatic
    // backups are off.
    if (!settings.Ativo) return i18n::T(lang, "backup_auto_off");
    const std::string last = repo.LastAutomaticBackup(folder);
    if (last.empty()) return i18n::T(lang, "backup_auto_none");
    // "2026_03_09_14_05_07..." -> "2026-03-09 14:05:07"
    std::string when = last.substr(0, 19);
    // Positions 4 and 7 separate the date parts, 10 the date from the time, and 13 and 16 the time
    // parts. Writing by index relies on LastAutomaticBackup giving a name that begins with the
    // full 19-character stamp.
    for (size_t i : {4u, 7u}) when[i] = '-';
    when[10] = ' ';
    for (size_t i : {13u, 16u}) when[i] = ':';
    return i18n::T(lang, "backup_auto_last",
                   {{"when", i18n::FormatDate(lang, when, true)},
                    {"kept", std::to_string(settings.Diarios)},
                    {"weekly", std::to_string(settings.Semanais)}});
}

// The old value is erased first because emplace would not overwrite it. Setting the query is
// enough, as QueryElseForm prefers it to the form; an action that ran still moves the page to its
// own tab.
void ForceTab(Request& req, const std::string& tab) {
    req.query.erase("tab");
    req.query.emplace("tab", tab);
}

}  // namespace

void handleBackup(Server& s, Request& req, Response& res) {
    auto& repo = *s.BackupRepo;
    const std::string lang = req.user.Lang.empty() ? "pt" : req.user.Lang;
    const std::string defaultFolder = repo.DefaultBackupFolder();
    std::string folder = repo.GetBackupFolder();
    if (folder.empty()) folder = defaultFolder;
    const bool modal = QueryElseForm(req, "modal") == "1";

    // Returns only when the picker has answered; otherwise the request carries on as a normal page
    // view.
    if (req.HasQuery("ajax_action") && handleDirectoryPickerAjax(res, req, folder, defaultFolder)) return;
    BackupActionOutcome outcome;
    if (std::string download = req.Query("download"); !download.empty()) {
        // The live database is never sent: the file alone misses what is
        // still in its write-ahead log, and it is not a backup.
        if (repo.IsLiveOrScratch(folder, download))
            outcome = {true, "backup", "", i18n::T(lang, "backup_live_file_refused")};
        else if (SendBackupFile(res, folder, download))
            return;
    }

    std::string tab = QueryElseForm(req, "tab");
    if (tab.empty()) tab = "backup";
    // Replaces any outcome set above, and takes folder by reference: everything below works with
    // the folder the actions leave behind.
    if (req.IsPost()) outcome = RunBackupActions(s, req, lang, folder);
    // The tab of the action wins over the requested one, so its banner appears where the action
    // belongs.
    if (outcome.ran) tab = outcome.tab;

    tmpl::Map data = BasePageData(req);
    data["Lang"] = lang;
    data["IsModal"] = modal;
    data["ActiveTab"] = tab;
    data["PastaDestino"] = folder;
    data["DefaultFolder"] = defaultFolder;
    const bool exists = files::IsDirectory(folder);
    data["PastaExiste"] = exists;
    // Writability is tested only for an existing directory, so a missing folder counts as not
    // writable.
    data["PastaGravavel"] = exists && ::access(folder.c_str(), W_OK) == 0;
    // Read after the actions, so a repair made by this request already shows in the figures.
    AddDiagnostics(data, repo.GetDiagnostics(), lang);
    auto backups = repo.ListBackupsInFolder(folder);
    if (backups)
        for (auto& b : *backups) b.DataFmt = i18n::FormatDate(lang, b.DataLocal, true);
    // A folder that cannot be listed shows as an empty list instead of failing the page.
    data["Backups"] = ToValue(backups ? *backups : std::vector<models::BackupFile>{});
    data["AutoBackupStatus"] = AutoBackupStatus(repo, folder, lang);
    // The form shows the defaults when the stored settings cannot be read;
    // saving it writes them anew.
    const auto autoSettings = repo.GetAutoBackupSettings().value_or(repository::AutoBackupSettings{});
    data["AutoAtivo"] = autoSettings.Ativo;
    data["AutoDiarios"] = autoSettings.Diarios;
    data["AutoSemanais"] = autoSettings.Semanais;
    // Inserted without escaping, which is why the actions must escape each name they put into it;
    // MsgError below is passed as ordinary text.
    data["MsgSuccess"] = tmpl::Value::SafeHtml(outcome.msgSuccess);
    data["MsgError"] = outcome.msgError;
    RenderPage(s, res, "backup.html", tmpl::Value::MakeMap(std::move(data)));
}

void handleRestaurar(Server& s, Request& req, Response& res) {
    ForceTab(req, "restore");
    handleBackup(s, req, res);
}

void handleRepararBase(Server& s, Request& req, Response& res) {
    ForceTab(req, "repair");
    handleBackup(s, req, res);
}

}  // namespace orlix::server
