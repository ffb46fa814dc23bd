#pragma once
// How the ledger's forms and links turn their fields into numbers.
#include <cstdint>
#include <string>
#include <string_view>

namespace orlix::server {

// A whole decimal integer with an optional sign; 0 for anything else.
int64_t IntOrZero(std::string_view text);

// A money value as the editor sends it: every "," read as ".", then a decimal
// number; 0 when empty or unreadable (so "1.234,56" gives 0).
double ValorFromForm(std::string text);

// Lower case, ASCII letters only.
std::string LowerAscii(std::string text);

}  // namespace orlix::server
