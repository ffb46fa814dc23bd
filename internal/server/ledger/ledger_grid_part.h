#pragma once
// The ledger's grid as a part of the main page: what filters, sorting and
// entry changes swap in place of a full page load. It is cut from the page
// rendered as usual, so rows, totals, paging and the outcome notice have one
// definition, the page template's.
#include <optional>
#include <string_view>

namespace orlix::server {

// Asked for with parte=grade in the main page's address. The part carries
// this header, so the page never takes another answer (the login page after
// an expired session, an error) for a grid.
inline constexpr std::string_view kGridPartParam = "parte";
inline constexpr std::string_view kGridPartValue = "grade";
inline constexpr std::string_view kGridPartHeader = "X-Orlix-Part";

// What the page's grid container holds (between its opening tag and the
// end mark the template puts last inside it); nullopt when a mark is missing.
std::optional<std::string_view> GridPart(std::string_view page);

}  // namespace orlix::server
