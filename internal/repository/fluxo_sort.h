#pragma once
// The ledger's ORDER BY text. Only the thirteen whitelisted keys can reach the
// SQL; everything else the user sends is dropped.
#include <string>
#include <string_view>

namespace orlix::repository {

inline constexpr std::string_view kTieBreaker = "f.codigofluxo ASC";
inline constexpr std::string_view kDefaultOrder = "f.datamovimento ASC, f.codigofluxo ASC";

// "key_DIR,key_DIR..." -> "column DIR, column DIR, f.codigofluxo ASC" (the
// entry code ends every order unless the user already sorts by it); the
// default order when no item is accepted.
std::string BuildOrderBy(std::string_view sortCols);

}  // namespace orlix::repository
