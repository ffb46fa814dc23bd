#include "startup_hooks.h"

#include <chrono>
#include <thread>

#include "internal/assets/spreadsheets.h"
#include "internal/core/log.h"
#include "internal/import/import_runner.h"
#include "internal/repository/backup_repository.h"
#include "internal/repository/fluxo_repository.h"
#include "window_launcher.h"

namespace orlix::shell {

// Users adapt the built-in workbook templates where the report runner finds
// them; a template that cannot be copied is served from the binary instead.
void PrepareDataDirectory(const std::string& dataDir) { (void)assets::EnsureSpreadsheets(dataDir); }

// The short wait lets the server accept connections before the browser asks
// for the page.
void StartAppWindow(const std::string& address, bool kiosk) {
    std::thread([address, kiosk] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        openAppWindow(address, kiosk);
    }).detach();
}

// A CSV export holds one table; with every table asked for, only the ledger
// entries are taken from it, as the import page does.
Status RunLegacyImport(db::Holder& holder, const std::string& dbPath, const std::string& dataDir,
                       const std::string& file, const std::vector<std::string>& tables, bool replace) {
    auto chosen = importer::TablesForFile(file, tables);
    if (chosen != tables) PrintLine("➜ Arquivo CSV: somente a tabela 'fluxo' será importada.");
    if (replace) {
        repository::BackupRepository backups(holder, dbPath, dataDir);
        auto safety = importer::SafetyCopyBeforeReplace(backups);
        if (!safety)
            return Wrap("nada foi importado: não foi possível fazer a cópia de segurança antes de substituir os dados",
                        safety.error());
        PrintLine("🛡️  Cópia de segurança dos dados anteriores: " + *safety);
    }
    repository::FluxoRepository fluxo(holder);
    return importer::RunMDBImport(importer::ImporterOf(fluxo), file, chosen, replace);
}

}  // namespace orlix::shell
