#pragma once
// The user's rules for new entries: "description contains X → chart line Y",
// offered as the chart line of a statement line that matched no entry.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orlix::bank {

struct ChartRule {
    int64_t id = 0;
    std::string text;  // what the description must contain
    int64_t codigoPlano = 0;
};

// The chart line of the longest rule text found in the description,
// ignoring case (accented letters included); nullopt when none is.
std::optional<int64_t> SuggestChartLine(std::string_view description, std::span<const ChartRule> rules);

}  // namespace orlix::bank
