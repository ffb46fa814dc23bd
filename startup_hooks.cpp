#include "startup_hooks.h"

#include "internal/core/log.h"
#include "internal/server/import_runner.h"

namespace orlix::shell {

void PrepareDataDirectory(const std::string&) {}

void StartAppWindow(const std::string&, bool) {}

// A CSV export holds one table; with every table asked for, only the ledger
// entries are taken from it, as the import page does.
Status RunLegacyImport(server::Server& srv, const std::string& file, const std::vector<std::string>& tables,
                       bool replace) {
    auto chosen = server::TablesForFile(file, tables);
    if (chosen != tables) PrintLine("➜ Arquivo CSV: somente a tabela 'fluxo' será importada.");
    return server::RunMDBImport(server::ImporterOf(*srv.FluxoRepo), file, chosen, replace);
}

}  // namespace orlix::shell
