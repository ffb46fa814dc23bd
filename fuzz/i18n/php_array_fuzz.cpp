// Feeds arbitrary bytes to the dictionary file reader. Besides memory errors it
// checks what every parsed entry must look like.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "internal/i18n/php_array.h"

namespace {

bool IsKeyEdge(char c) { return c == '\'' || c == '"' || c == ' '; }

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    const orlix::i18n::Dictionary dict = orlix::i18n::parsePHPArray(in);
    for (const auto& [key, value] : dict) {
        // Keys are stripped of quotes and blanks and never empty.
        Check(!key.empty() && !IsKeyEdge(key.front()) && !IsKeyEdge(key.back()));
        Check(key.find('\n') == std::string::npos && value.find('\n') == std::string::npos);
        // Parsing only ever removes text from a line.
        Check(key.size() + value.size() <= size);
    }
    return 0;
}
