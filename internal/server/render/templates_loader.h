#pragma once
#include <array>
#include <string_view>

#include "internal/core/embed.h"
#include "internal/core/expected.h"
#include "internal/server/http/server.h"

namespace orlix::server {

// The page templates, in loading order.
inline constexpr std::array<std::string_view, 13> kTemplateNames = {
    "login.html",       "register.html",    "index.html",       "dashboard.html", "contas.html",
    "usuarios.html",    "relatorios.html",  "backup.html",      "restaurar.html", "reparar_base.html",
    "limpar_base.html", "conciliacao.html", "recorrencias.html"};

// The definitions every page is parsed with: the frame the pages share.
inline constexpr std::string_view kLayoutTemplate = "layout.html";

// Folder, relative to the working directory, whose files replace the
// built-in templates of the same name (development overrides).
inline constexpr std::string_view kTemplateOverrideFolder = "internal/web/templates";

// Parses every page of `builtIns` with its layout. The first failure names
// the file and the line: the program must not start with a broken page.
Status CheckTemplates(const EmbeddedDir& builtIns);
// The same for the templates built into the program.
Status CheckBuiltInTemplates();

// Parses the built-in page templates into s.Templates. An override (of a
// page or of the layout) replaces the built-in one when it parses; one that
// fails is refused with a console line giving the reason, and the built-in
// template serves.
void loadTemplates(Server& s);

}  // namespace orlix::server
