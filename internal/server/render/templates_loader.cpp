#include "internal/server/render/templates_loader.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "embedded/templates.h"
#include "internal/core/log.h"
#include "internal/server/render/page_funcs.h"
#include "internal/web/engine/template.h"

namespace orlix::server {
namespace {

std::optional<std::string> ReadOverride(std::string_view name) {
    std::filesystem::path path = std::filesystem::path(kTemplateOverrideFolder) / std::string(name);
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

void loadTemplates(Server& s) {
    for (std::string_view name : kTemplateNames) {
        std::optional<Expected<tmpl::Template>> parsed;
        if (const EmbeddedFile* builtIn = embedded::templates().Find(name))
            parsed = tmpl::Template::Parse(name, builtIn->data, PageFuncs());
        if (auto text = ReadOverride(name)) {
            auto over = tmpl::Template::Parse(name, *text, PageFuncs());
            if (over) parsed = std::move(over);
        }
        if (!parsed) continue;  // not written yet
        if (!*parsed) {
            PrintLine(fmt::format("Aviso ao carregar template {}: {}", name, parsed->error().message));
            continue;
        }
        s.Templates[std::string(name)] = std::make_shared<const tmpl::Template>(std::move(**parsed));
    }
}

}  // namespace orlix::server
