// Feeds arbitrary cells to normalizeValueForDb for each kind of column (the
// input is "type\0name\0cell"; missing parts are empty) and checks the
// promises each rule makes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "internal/repository/fluxo_import.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

std::string_view NextPart(std::string_view& rest) {
    size_t nul = rest.find('\0');
    std::string_view part = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view type = NextPart(rest), name = NextPart(rest), cell = rest;
    using orlix::repository::normalizeValueForDb;

    // Every column kind, whatever the input chose, plus the input's own.
    const std::string_view kinds[][2] = {{type, name}, {"DATETIME", "x"}, {"FLOAT", "x"}, {"BOOLEAN", "x"}, {"TEXT", "x"}};
    for (const auto& k : kinds) {
        auto v = normalizeValueForDb(cell, k[0], k[1]);
        Check(!std::holds_alternative<std::nullptr_t>(v) && !std::holds_alternative<double>(v));
        if (auto* i = std::get_if<int64_t>(&v)) Check(*i == 0 || *i == 1);
    }
    auto text = [&](std::string_view t) { return std::get<std::string>(normalizeValueForDb(cell, t, "x")); };
    // Anything else is passed through untouched.
    Check(text("VARCHAR(20)") == cell);
    // The stored date form is never rewritten.
    if (cell.size() >= 10 && cell[4] == '-' && cell[7] == '-') Check(text("DATETIME") == cell);
    // Money keeps no comma and no currency sign.
    std::string money = text("FLOAT");
    Check(money.find(',') == std::string::npos && money.find('$') == std::string::npos);
    Check(money.size() <= cell.size());
    return 0;
}
