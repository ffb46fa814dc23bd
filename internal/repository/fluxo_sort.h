#pragma once
// The ledger's ORDER BY text. Only the thirteen whitelisted keys can reach the
// SQL; everything else the user sends is dropped.
#include <string>
#include <string_view>
#include <vector>

namespace orlix::repository {

inline constexpr std::string_view kTieBreaker = "f.codigofluxo ASC";
inline constexpr std::string_view kDefaultOrder = "f.datamovimento ASC, f.codigofluxo ASC";

// "key_DIR,key_DIR..." -> "column DIR, column DIR, f.codigofluxo ASC" (the
// entry code ends every order unless the user already sorts by it); the
// default order when no item is accepted.
std::string BuildOrderBy(std::string_view sortCols);

// The same order as its terms: each column and its direction, up to and
// including the entry code (terms after the unique code never decide).
struct OrderTerm {
    std::string column;
    bool descending = false;
};
std::vector<OrderTerm> OrderTerms(std::string_view sortCols);

}  // namespace orlix::repository
