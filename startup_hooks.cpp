#include "startup_hooks.h"

#include <chrono>
#include <thread>

#include "internal/assets/spreadsheets.h"
#include "internal/core/log.h"
#include "internal/server/import_runner.h"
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
Status RunLegacyImport(server::Server& srv, const std::string& file, const std::vector<std::string>& tables,
                       bool replace) {
    auto chosen = server::TablesForFile(file, tables);
    if (chosen != tables) PrintLine("➜ Arquivo CSV: somente a tabela 'fluxo' será importada.");
    if (replace) {
        auto safety = server::SafetyCopyBeforeReplace(*srv.BackupRepo);
        if (!safety)
            return Wrap("nada foi importado: não foi possível fazer a cópia de segurança antes de substituir os dados",
                        safety.error());
        PrintLine("🛡️  Cópia de segurança dos dados anteriores: " + *safety);
    }
    return server::RunMDBImport(server::ImporterOf(*srv.FluxoRepo), file, chosen, replace);
}

}  // namespace orlix::shell
