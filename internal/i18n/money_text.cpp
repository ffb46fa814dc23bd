#include "internal/i18n/money_text.h"

#include <charconv>
#include <optional>
#include <string>

#include "internal/models/money_limit.h"

namespace orlix::i18n {
namespace {

bool AllDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Trims ASCII blanks and the no-break space (U+00A0, "\xC2\xA0") that
// copied formatted figures often carry.
std::string_view Trim(std::string_view s) {
    for (;;) {
        if (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        else if (s.size() >= 2 && s.substr(0, 2) == "\xC2\xA0") s.remove_prefix(2);
        else break;
    }
    for (;;) {
        if (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        else if (s.size() >= 2 && s.substr(s.size() - 2) == "\xC2\xA0") s.remove_suffix(2);
        else break;
    }
    return s;
}

// Whole part with optional groups of three after a first group of one to
// three digits; digits only when grouping is not used. nullopt when invalid.
std::optional<std::string> WholeDigits(std::string_view whole, char group) {
    if (whole.find(group) == std::string_view::npos) {
        if (!AllDigits(whole)) return std::nullopt;
        return std::string(whole);
    }
    std::string digits;
    size_t start = 0;
    for (bool first = true;; first = false) {
        size_t at = whole.find(group, start);
        std::string_view part = whole.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        bool sized = first ? (!part.empty() && part.size() <= 3) : part.size() == 3;
        if (!sized || !AllDigits(part)) return std::nullopt;
        digits += part;
        if (at == std::string_view::npos) return digits;
        start = at + 1;
    }
}

// "<whole>[<decimal><1-2 digits>]" as "digits.digits" for from_chars.
std::optional<std::string> Normalised(std::string_view s, char decimal, std::optional<char> group) {
    size_t at = s.find(decimal);
    std::string_view whole = s.substr(0, at);
    std::string_view cents = at == std::string_view::npos ? std::string_view() : s.substr(at + 1);
    if (at != std::string_view::npos && (cents.empty() || cents.size() > 2 || !AllDigits(cents))) return std::nullopt;
    if (whole.empty() && cents.empty()) return std::nullopt;
    std::optional<std::string> digits;
    if (group) digits = WholeDigits(whole, *group);
    else if (AllDigits(whole)) digits = std::string(whole);
    if (!digits) return std::nullopt;
    return (digits->empty() ? "0" : *digits) + "." + (cents.empty() ? "0" : std::string(cents));
}

}  // namespace

MoneyText ParseMoneyText(std::string_view lang, std::string_view text) {
    std::string_view s = Trim(text);
    if (s.empty()) return {};
    const bool en = lang == "en";
    auto plain = Normalised(s, en ? '.' : ',', en ? ',' : '.');
    if (!plain) plain = Normalised(s, '.', std::nullopt);  // the bare form, the same in every language
    if (!plain) return {{}, kMoneyInvalid};
    double value = 0;
    auto [end, ec] = std::from_chars(plain->data(), plain->data() + plain->size(), value);
    if (ec == std::errc::result_out_of_range) return {{}, kMoneyTooLarge};
    if (ec != std::errc() || end != plain->data() + plain->size()) return {{}, kMoneyInvalid};
    if (!models::IsStorableMoney(value)) return {{}, kMoneyTooLarge};
    // At most two decimals were read, so this is the typed figure exactly.
    return {core::Money::FromStored(value), {}};
}

}  // namespace orlix::i18n
