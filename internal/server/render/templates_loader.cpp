/*
 * Turns the page sources into parsed templates, each combined with the shared layout and the
 * PageFuncs map. CheckTemplates is the strict pass, where the first missing or broken built-in
 * page is an error. loadTemplates is the lenient pass: it also reads the override folder, falls
 * back to the built-in page when an override fails to parse, and fills s.Templates, where
 * RenderPage looks pages up.
 */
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

// No value means the file could not be opened. An empty file gives an empty text, which still
// counts as an override.
std::optional<std::string> ReadOverride(std::string_view name) {
    std::filesystem::path path = std::filesystem::path(kTemplateOverrideFolder) / std::string(name);
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Expected<tmpl::Template> ParsePage(std::string_view name, std::string_view text, std::string_view layout) {
    // The layout is parsed along with every page as a shared source, so a change in it can break a
    // page whose own text did not change.
    const tmpl::Template::Source shared[] = {{kLayoutTemplate, layout}};
    return tmpl::Template::Parse(name, text, PageFuncs(), shared);
}

void Refuse(std::string_view name, const Error& error) {
    PrintLine(fmt::format("Template {} da pasta {} recusado, usando o embutido: {}", name, kTemplateOverrideFolder,
                          error.message));
}

// The layout override, when there is one and it parses on its own.
std::optional<std::string> LayoutOverride() {
    auto text = ReadOverride(kLayoutTemplate);
    if (!text) return std::nullopt;
    // Parsed with an empty page, so an error here belongs to the layout itself and is reported
    // once instead of for each page.
    if (auto alone = ParsePage("", "", *text); !alone) {
        Refuse(kLayoutTemplate, alone.error());
        return std::nullopt;
    }
    return text;
}

std::string_view Layout(const EmbeddedDir& builtIns) {
    const EmbeddedFile* layout = builtIns.Find(kLayoutTemplate);
    // Without a built-in layout the pages are parsed with an empty one.
    return layout ? layout->data : std::string_view{};
}

}  // namespace

Status CheckTemplates(const EmbeddedDir& builtIns) {
    for (std::string_view name : kTemplateNames) {
        const EmbeddedFile* page = builtIns.Find(name);
        if (!page) return Error(fmt::format("{}: template embutido ausente", name));
        if (auto parsed = ParsePage(name, page->data, Layout(builtIns)); !parsed) return parsed.error();
    }
    return Ok();
}

Status CheckBuiltInTemplates() { return CheckTemplates(embedded::templates()); }

void loadTemplates(Server& s) {
    const std::string_view builtInLayout = Layout(embedded::templates());
    const std::optional<std::string> layoutOverride = LayoutOverride();
    for (std::string_view name : kTemplateNames) {
        const EmbeddedFile* builtIn = embedded::templates().Find(name);
        std::optional<Expected<tmpl::Template>> parsed;
        // The built-in page is parsed first, so a usable result is already in hand if the override
        // is refused.
        if (builtIn) parsed = ParsePage(name, builtIn->data, builtInLayout);
        auto text = ReadOverride(name);
        // A layout override alone is reason enough to parse again: the built-in page text is then
        // combined with the new layout.
        if (text || (layoutOverride && builtIn)) {
            auto over = ParsePage(name, text ? *text : builtIn->data, layoutOverride ? *layoutOverride : builtInLayout);
            if (!over) {
                // Without a page override only the layout differs from the built-in pair, so the
                // refusal names the layout.
                Refuse(text ? name : kLayoutTemplate, over.error());
            } else {
                parsed = std::move(over);
            }
        }
        // Neither a built-in page nor an accepted override exists; the name stays out of the map
        // and RenderPage answers 500 for it.
        if (!parsed) continue;
        // A broken built-in page has stopped the start already (CheckBuiltInTemplates);
        // a server built without that check still runs, without the page.
        if (!*parsed) {
            PrintLine(fmt::format("Aviso ao carregar template {}: {}", name, parsed->error().message));
            continue;
        }
        s.Templates[std::string(name)] = std::make_shared<const tmpl::Template>(std::move(**parsed));
    }
}

}  // namespace orlix::server
