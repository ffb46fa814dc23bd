/*
 * Runs the backup, restore and repair actions a form post asks for and leaves one banner
 * describing the result. RunBackupActions checks one field per action and calls the matching
 * helper, which works through BackupRepo and ends in Succeed or Fail. The helpers share the
 * outcome and, for the folder actions, the folder string, so a folder changed by one action is the
 * one later actions and the caller use. Success banners are built as markup, and for that reason
 * names are escaped while the banner is put together.
 */
#include "internal/server/maintenance/backup_actions.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "internal/server/http/error_answer.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/backup_repository.h"
#include "internal/server/sessions/login_language.h"

namespace orlix::server {
namespace {

// Stays in kilobytes whatever the size, with two decimals: 1536 bytes gives "1.50 KB".
std::string KB(int64_t bytes) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f KB", static_cast<double>(bytes) / 1024.0);
    return buf;
}

// Returns finished markup with the name already escaped, so callers append it as it is; escaping
// it again would show the tags as text.
std::string SafetyLine(const std::string& lang, const std::string& name) {
    return "<br><small style=\"color:#16a34a\"><i class=\"fa-solid fa-shield-halved\"></i> " +
           HtmlEscape(i18n::T(lang, "repair_safety_backup")) + " <code>" + HtmlEscape(name) + "</code></small>";
}

// "<strong>headline</strong>", the way every successful repair starts.
std::string Headline(const std::string& lang, std::string_view key) {
    return "<strong>" + HtmlEscape(i18n::T(lang, key)) + "</strong>";
}

// Replaces the whole outcome, so a banner left by an earlier action of the same request is
// dropped. ran becomes true here and in Fail alike, which is what makes the page switch to the
// action's tab.
void Succeed(BackupActionOutcome& o, const char* tab, std::string markup) {
    o = {true, tab, std::move(markup), ""};
}
// The text goes in unescaped because msgError is plain text, not markup.
void Fail(BackupActionOutcome& o, const char* tab, std::string text) { o = {true, tab, "", std::move(text)}; }

void DeleteFile(Server& s, const Request& req, const std::string& lang, const std::string& folder,
                BackupActionOutcome& o) {
    const std::string name = req.FormValue("arquivo_backup");
    // Checked before the deletion is tried, so a refused file gets its own message instead of the
    // general delete error.
    if (s.BackupRepo->IsLiveOrScratch(folder, name)) return Fail(o, "backup", i18n::T(lang, "backup_live_file_refused"));
    if (s.BackupRepo->DeleteBackup(folder, name))
        Succeed(o, "backup", HtmlEscape(i18n::T(lang, "backup_deleted_success")));
    else
        Fail(o, "backup", i18n::T(lang, "backup_delete_error"));
}

void SaveFolder(Server& s, const Request& req, const std::string& lang, std::string& folder, BackupActionOutcome& o) {
    std::string chosen = TrimSpace(req.FormValue("pasta_destino"));
    // A blank field means the default folder, and that default is then stored like a typed choice.
    if (chosen.empty()) chosen = s.BackupRepo->DefaultBackupFolder();
    if (auto st = s.BackupRepo->SetBackupFolder(chosen); !st) return Fail(o, "backup", MaintenanceErrorText(lang, st.error()));
    // Only changed once the setting is stored; after a failure the page goes on showing the folder
    // that was in use.
    folder = chosen;
    Succeed(o, "backup", HtmlEscape(i18n::T(lang, "backup_folder_saved")));
}

void MakeBackup(Server& s, const Request& req, const std::string& lang, std::string& folder, BackupActionOutcome& o) {
    // Unlike SaveFolder, a blank field here keeps the current folder instead of going back to the
    // default.
    if (std::string chosen = TrimSpace(req.FormValue("pasta_destino")); !chosen.empty()) {
        // The copy goes to the chosen folder either way; if it cannot be
        // remembered, the next visit merely offers the old folder again.
        (void)s.BackupRepo->SetBackupFolder(chosen);
        folder = chosen;
    }
    auto made = s.BackupRepo->CreateBackupInFolder(folder);
    if (!made) return Fail(o, "backup", i18n::T(lang, "backup_error_execution", {{"msg", made.error().message}}));
    // The file name is escaped because this banner is markup; the KB text holds only a number and
    // its unit, so it can go in directly.
    Succeed(o, "backup",
            HtmlEscape(i18n::T(lang, "backup_success")) + " " + HtmlEscape(i18n::T(lang, "backup_file_made")) + " " +
                HtmlEscape(made->Nome) + " (" +
                KB(made->Tamanho) + ")");
}

void Restore(Server& s, const Request& req, const std::string& lang, const std::string& folder,
             BackupActionOutcome& o) {
    const std::string name = req.FormValue("arquivo_backup");
    // Trimming serves only to detect a blank choice; the name itself is passed on exactly as it
    // was sent.
    if (TrimSpace(name).empty()) return Fail(o, "restore", i18n::T(lang, "restore_error_no_file_selected"));
    if (s.BackupRepo->IsLiveOrScratch(folder, name))
        return Fail(o, "restore", i18n::T(lang, "backup_live_file_refused"));
    // On success the result is the name of the safety copy, shown below so the user can find the
    // data from before the restore.
    auto safety = s.BackupRepo->RestoreBackupFile(folder, name);
    if (!safety) return Fail(o, "restore", MaintenanceErrorText(lang, safety.error()));
    // The file name is escaped before it is put into the translated sentence, since the sentence
    // is inserted as markup and gets no escaping afterwards.
    Succeed(o, "restore",
            "<strong>" + i18n::T(lang, "restore_success", {{"file", HtmlEscape(name)}}) +
                "</strong><br><i class=\"fa-solid fa-shield-halved\" style=\"color:#16a34a\"></i> " +
                HtmlEscape(i18n::T(lang, "restore_safety_copy")) + " <code>" + HtmlEscape(*safety) + "</code>");
}

void Optimize(Server& s, const std::string& lang, const std::string& folder, BackupActionOutcome& o) {
    auto r = s.BackupRepo->OptimizeDatabase(folder);
    if (!r)
        return Fail(o, "repair",
                    i18n::T(lang, "repair_optimize_error", {{"error", MaintenanceErrorText(lang, r.error())}}));
    // A file that grew reports no saving instead of a negative one: 5120 to 3072 bytes gives 2048
    // and "2.00 KB", while 3072 to 5120 gives 0 and "0.00 KB".
    const int64_t saved = std::max<int64_t>(0, r->TamanhoAntes - r->TamanhoDepois);
    Succeed(o, "repair",
            Headline(lang, "repair_optimize_done") + " " +
                HtmlEscape(i18n::T(lang, "repair_space_saved", {{"size", KB(saved)}})) + SafetyLine(lang, r->Backup));
}

// A count of kept copies as typed: digits only (spaces around allowed),
// within what the rotation accepts.
std::optional<int64_t> KeptCount(const std::string& typed) {
    const std::string text = TrimSpace(typed);
    int64_t n = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars stops at the first character it cannot use, so the end must be checked too: "12a"
    // parses as 12 but leaves "a" and is refused. A number too large for int64_t is refused
    // through ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars accepts a minus sign, so "-3" gets this far and is turned away here.
    if (n < 0 || n > repository::kMaxAutoBackupsKept) return std::nullopt;
    return n;
}

void SaveAutoBackup(Server& s, const Request& req, const std::string& lang, BackupActionOutcome& o) {
    auto daily = KeptCount(req.FormValue("backup_auto_diarios"));
    auto weekly = KeptCount(req.FormValue("backup_auto_semanais"));
    // Both counts must be valid even when the automatic backup is being switched off, because they
    // are stored along with the switch.
    if (!daily || !weekly) return Fail(o, "backup", i18n::T(lang, "backup_auto_invalid_count"));
    const bool on = req.FormValue("backup_auto_ativo") == "1";
    // Switched on with 0 daily and 0 weekly copies, nothing would be kept, so that pair is
    // refused; switched off, the same pair may be stored.
    if (on && *daily + *weekly == 0) return Fail(o, "backup", i18n::T(lang, "backup_auto_keep_one"));
    if (auto st = s.BackupRepo->SetAutoBackupSettings({on, *daily, *weekly}); !st)
        return Fail(o, "backup", MaintenanceErrorText(lang, st.error()));
    Succeed(o, "backup", HtmlEscape(i18n::T(lang, "backup_auto_saved")));
}

// Each item is escaped on its own, so the result is ready for markup: two items a and b give "a,
// b", and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + HtmlEscape(item);
    return out;
}

void ClearLocks(Server& s, const std::string& lang, const std::string& folder, BackupActionOutcome& o) {
    auto r = s.BackupRepo->ClearLocks(folder);
    if (!r)
        return Fail(o, "repair",
                    i18n::T(lang, "repair_locks_error", {{"error", MaintenanceErrorText(lang, r.error())}}));
    std::string markup = Headline(lang, "repair_locks_done");
    // The list of files appears only when something was removed; otherwise the banner has just the
    // headline and the safety copy.
    if (!r->Removidos.empty())
        markup +=
            "<br><small>" + HtmlEscape(i18n::T(lang, "repair_locks_files")) + " " + Joined(r->Removidos) + "</small>";
    Succeed(o, "repair", markup + SafetyLine(lang, r->Backup));
}

// A rebuild that could not carry every row says which tables lost rows: the
// safety copy still holds them.
void Rebuild(Server& s, const std::string& lang, const std::string& folder, BackupActionOutcome& o) {
    auto r = s.BackupRepo->RebuildDatabase(folder);
    if (!r)
        return Fail(o, "repair",
                    i18n::T(lang, "repair_rebuild_error", {{"error", MaintenanceErrorText(lang, r.error())}}));
    std::string markup = Headline(lang, "repair_rebuild_done");
    // Lost rows do not turn the rebuild into a failure: the banner stays a success and gains a
    // warning that lists the tables.
    if (auto lost = r->TabelasComPerda(); !lost.empty())
        markup += "<br><small style=\"color:#b45309\"><i class=\"fa-solid fa-triangle-exclamation\"></i> " +
                  HtmlEscape(i18n::T(lang, "repair_rebuild_lost_rows")) + " " + Joined(lost) + "</small>";
    Succeed(o, "repair", markup + SafetyLine(lang, r->Backup));
}

}  // namespace

std::string MaintenanceErrorText(const std::string& lang, const Error& e) {
    return ErrorText(lang, e, "manutenção");
}

// Works in a single pass over the input, so the ampersands it writes are not escaped a second
// time. Both kinds of quote are covered, which makes the result usable inside quoted attributes as
// well as between tags. Calling it twice on the same text would escape it twice.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&#34;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

BackupActionOutcome RunBackupActions(Server& s, const Request& req, const std::string& lang, std::string& folder) {
    // Stays at ran = false when no action field is "1", which tells the page to keep the tab it
    // was asked for.
    BackupActionOutcome o;
    auto on = [&](const char* field) { return req.FormValue(field) == "1"; };
    // These are separate tests, not alternatives: a post with several fields set runs each action
    // in this order, and the last one decides the banner. Saving a folder comes before the backup,
    // so both in one post write the copy to the new folder.
    if (on("excluir_backup")) DeleteFile(s, req, lang, folder, o);
    if (on("salvar_pasta")) SaveFolder(s, req, lang, folder, o);
    if (on("salvar_backup_auto")) SaveAutoBackup(s, req, lang, o);
    if (on("executar_backup")) MakeBackup(s, req, lang, folder, o);
    if (on("executar_restauracao")) Restore(s, req, lang, folder, o);
    if (on("acao_otimizar")) Optimize(s, lang, folder, o);
    if (on("acao_limpar_locks")) ClearLocks(s, lang, folder, o);
    if (on("acao_reconstruir")) Rebuild(s, lang, folder, o);
    return o;
}

}  // namespace orlix::server
