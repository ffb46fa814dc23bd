/*
 * Brings text of unknown encoding to UTF-8: what passes the check is copied unchanged, and the
 * rest is converted byte by byte, which accepts any input.
 */
#include "internal/bank/text_encoding.h"

namespace orlix::bank {

// Well-formed sequences of two to four bytes; overlong two-byte forms refused.
bool IsUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if ((c & 0xF0) == 0xE0)
            more = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3;
        else
            return false;
        // The last continuation byte sits at i + more, so a sequence cut off by the end is refused
        // before the loop below indexes it.
        if (i + more >= text.size() && more > 0) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The top two bits go into the first byte and the low six into the second: 0xE9
            // becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string AsUtf8(std::string_view text) { return IsUtf8(text) ? std::string(text) : Latin1ToUtf8(text); }

bool LooksBinary(std::string_view bytes) { return bytes.find('\0') != std::string_view::npos; }

}  // namespace orlix::bank
