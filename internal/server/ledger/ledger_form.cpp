/*
 * Reads numbers from form and link text under one rule: the whole text must be a number, or the
 * result is zero. Callers therefore cannot tell a typed 0 from unreadable input.
 */
#include "internal/server/ledger/ledger_form.h"

#include <algorithm>
#include <charconv>

namespace orlix::server {
namespace {

// from_chars takes a "-" but not a "+": drop one "+", refusing a second sign.
bool StripPlus(std::string_view& s) {
    if (s.empty() || s.front() != '+') return !s.empty();
    s.remove_prefix(1);
    // Without this check "+-5" would lose its plus and be read as -5.
    return !s.empty() && s.front() != '-' && s.front() != '+';
}

template <class T>
T Parse(std::string_view s) {
    T v{};
    if (!StripPlus(s)) return T{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Trailing text and overflow both give zero: "12x" is 0, not 12.
    if (ec != std::errc() || end != s.data() + s.size()) return T{};
    return v;
}

}  // namespace

int64_t IntOrZero(std::string_view text) { return Parse<int64_t>(text); }

double ValorFromForm(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    return Parse<double>(text);
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace orlix::server
