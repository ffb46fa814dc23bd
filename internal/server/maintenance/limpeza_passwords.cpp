/*
 * Chooses the text the cleanup page prints for a password: the repository's value when it offers
 * one, otherwise a phrase in the reader's language that names the environment variable and not its
 * value.
 */
#include "internal/server/maintenance/limpeza_passwords.h"

#include "internal/repository/limpeza_repository.h"

namespace orlix::server {
namespace {

std::string Configured(const std::string& lang, const char* variable) {
    std::string v = variable;
    if (lang == "en") return "(the password configured in " + v + ")";
    if (lang == "es") return "(la contraseña configurada en " + v + ")";
    // Any lang other than "en" or "es", the empty string included, ends here in Portuguese.
    return "(a senha configurada em " + v + ")";
}

}  // namespace

std::string ShownAdminPasswordText(const std::string& lang) {
    if (auto shown = repository::ShownAdminPassword()) return *shown;
    return Configured(lang, "ORLIX_ADMIN_PASSWORD");
}

std::string ShownDemoPasswordText(const std::string& lang) {
    if (auto shown = repository::ShownDemoPassword()) return *shown;
    return Configured(lang, "ORLIX_DEMO_PASSWORD");
}

}  // namespace orlix::server
