/*
 * Cuts the grid out of a rendered page by finding two literal marks, which must match the
 * template's text byte for byte.
 */
#include "internal/server/ledger/ledger_grid_part.h"

namespace orlix::server {
namespace {

constexpr std::string_view kStart = "id=\"grid-container\">";
constexpr std::string_view kEnd = "<i id=\"grid-end\" hidden></i>";

}  // namespace

std::optional<std::string_view> GridPart(std::string_view page) {
    const size_t start = page.find(kStart);
    if (start == std::string_view::npos) return std::nullopt;
    const size_t from = start + kStart.size();
    const size_t end = page.find(kEnd, from);
    if (end == std::string_view::npos) return std::nullopt;
    // The result points into `page`, so the page's text must outlive it.
    return page.substr(from, end - from);
}

}  // namespace orlix::server
