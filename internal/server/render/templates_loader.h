#pragma once
#include <array>
#include <string_view>

#include "internal/server/http/server.h"

namespace orlix::server {

// The page templates, in loading order.
inline constexpr std::array<std::string_view, 11> kTemplateNames = {
    "login.html",   "register.html",  "index.html",         "dashboard.html", "contas.html",      "usuarios.html",
    "relatorios.html", "backup.html", "restaurar.html", "reparar_base.html", "limpar_base.html"};

// Folder, relative to the working directory, whose files replace the
// built-in templates of the same name (development overrides).
inline constexpr std::string_view kTemplateOverrideFolder = "internal/web/templates";

// Parses the built-in page templates, and their overrides, into s.Templates.
// A template that fails to parse leaves a console warning and stays missing.
void loadTemplates(Server& s);

}  // namespace orlix::server
