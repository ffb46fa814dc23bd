// Formatting functions of the page templates.
#include <fmt/format.h>

#include "internal/i18n/format.h"
#include "internal/server/render/page_funcs.h"

namespace orlix::server {

std::string FmtISODate(std::string_view text) {
    if (text.empty()) return "";
    // FormatDate reads exactly the three date forms a date input accepts and
    // returns any other text unchanged; its "en" form MM/DD/YYYY is
    // reordered here, so both always agree on what counts as a date.
    std::string us = i18n::FormatDate("en", text, false);
    if (us == text || us.size() != 10) return std::string(text.substr(0, 10));
    return us.substr(6, 4) + "-" + us.substr(0, 2) + "-" + us.substr(3, 2);
}

std::string FormatMoeda(std::string_view lang, double value) {
    if (lang == "pt") return "R$ " + i18n::FormatCurrency(lang, value);
    if (lang == "en") return i18n::FormatCurrency(lang, value);
    return "$ " + i18n::FormatCurrency(lang, value);
}

std::string FmtBytes(int64_t bytes) {
    if (bytes < 1024) return fmt::format("{} B", bytes);
    if (bytes >= 1048576) return fmt::format("{:.2f} MB", static_cast<double>(bytes) / 1048576.0);
    return fmt::format("{:.1f} KB", static_cast<double>(bytes) / 1024.0);
}

std::string AddSlashes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '\'' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace orlix::server
