#pragma once
// Resets the business data: a clean starting state for production use, or a
// realistic demonstration set, each in one transaction after a safety backup.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/repository/backup_repository.h"

namespace orlix::repository {

struct ResultadoOperacaoLimpeza {
    std::string Tipo;  // "limpeza" or "demo"
    std::string Lang;  // "pt", "en" or "es"
    std::string BackupArquivo;
    int64_t BackupTamanho = 0;
    int64_t FluxoAfetados = 0;
    int64_t ContasCriadas = 0;
    int64_t PlanosCriados = 0;
    int64_t SubcontasCriadas = 0;
    int64_t TamanhoAntes = 0;
    int64_t TamanhoDepois = 0;
};

// "en" and "es" stand; any other code means "pt".
std::string NormalizeLimpezaLang(std::string_view lang);

// The demonstration operator's password: ORLIX_DEMO_PASSWORD or the built-in
// default.
std::string ConfiguredDemoPassword();
// The passwords as pages may show them: the text while it is the built-in
// default (shipped and printed anyway), nothing when it was configured.
std::optional<std::string> ShownAdminPassword();
std::optional<std::string> ShownDemoPassword();

// Today plus days, "YYYY-MM-DD <time>" (time "10:00:00" when empty).
std::string dtRel(std::chrono::year_month_day today, int days, std::string_view time = "");

class LimpezaRepository {
public:
    LimpezaRepository(db::Holder& holder, std::string dbPath, std::string dataDir)
        : holder_(holder), backups_(holder, dbPath, dataDir) {}

    Expected<ResultadoOperacaoLimpeza> ExecutarLimpeza(const std::string& lang);
    Expected<ResultadoOperacaoLimpeza> ExecutarCargaDemo(const std::string& lang);
    // The same with a fixed "today" for every demonstration date.
    Expected<ResultadoOperacaoLimpeza> ExecutarCargaDemo(const std::string& lang, std::chrono::year_month_day today);

private:
    db::Holder& holder_;
    BackupRepository backups_;  // its own instance, for the safety copies
};

}  // namespace orlix::repository
