#include "internal/workbook/xstring.h"

#include <cstdio>

namespace orlix::xlsx::detail {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "_xHHHH_" at `at`, the shape both directions care about.
bool EscapeAt(std::string_view text, size_t at) {
    if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return false;
    for (size_t i = at + 2; i < at + 6; ++i)
        if (!IsHex(text[i])) return false;
    return true;
}

bool NeedsEscape(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

std::string Hex4(unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "_x%04X_", value);
    return buffer;
}

void AppendUtf8(std::string& out, unsigned value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

}  // namespace

std::string EscapeCellText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (NeedsEscape(c))
            out += Hex4(c);
        else if (EscapeAt(text, i))
            out += Hex4('_'), out += text.substr(i + 1, 6), i += 6;
        else
            out += text[i];
    }
    return out;
}

std::string UnescapeCellText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (!EscapeAt(text, i)) {
            out += text[i];
            continue;
        }
        unsigned value = static_cast<unsigned>(std::stoul(std::string(text.substr(i + 2, 4)), nullptr, 16));
        if (value >= 0xD800 && value <= 0xDFFF) {  // half a surrogate pair means nothing alone
            out += text[i];
            continue;
        }
        AppendUtf8(out, value);
        i += 6;
    }
    return out;
}

}  // namespace orlix::xlsx::detail
