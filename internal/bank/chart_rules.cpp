#include "internal/bank/chart_rules.h"

#include "internal/core/ascii.h"

namespace orlix::bank {
namespace {

// Lower case for ASCII and for the accented capitals of Latin-1 as UTF-8
// (À..Þ, but not the multiplication sign), which is what Portuguese and
// Spanish descriptions hold.
std::string Folded(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = core::AsciiLower(out[i]);
        auto lead = static_cast<unsigned char>(out[i]);
        if (lead == 0xC3 && i + 1 < out.size()) {
            auto next = static_cast<unsigned char>(out[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return out;
}

}  // namespace

std::optional<int64_t> SuggestChartLine(std::string_view description, std::span<const ChartRule> rules) {
    const std::string folded = Folded(description);
    std::optional<int64_t> chosen;
    size_t longest = 0;
    for (const auto& rule : rules) {
        std::string text = Folded(core::TrimAsciiSpace(rule.text));
        if (text.empty() || text.size() <= longest || folded.find(text) == std::string::npos) continue;
        longest = text.size();
        chosen = rule.codigoPlano;
    }
    return chosen;
}

}  // namespace orlix::bank
