#include "startup_hooks.h"

#include "internal/core/log.h"

namespace orlix::shell {

void PrepareDataDirectory(const std::string&) {}

void StartAppWindow(const std::string&, bool) {}

Status RunLegacyImport(server::Server&, const std::string&, const std::vector<std::string>&, bool) {
    return Error("a importação de dados legados não está disponível nesta versão");
}

}  // namespace orlix::shell
