/*
 * Formats values for the report pages and escapes them for HTML. Dictionary texts, amounts and
 * dates are first formatted for the language and then escaped, as the formatted text could hold
 * markup characters too. PlanoLabel, UpperText and NowText return plain text, so their results
 * still have to pass through Esc.
 */
#include "internal/reports/html_text.h"

#include <ctime>

#include "internal/core/clock.h"
#include "internal/i18n/format.h"
#include "internal/i18n/i18n.h"
#include "internal/web/engine/escape_funcs.h"

namespace orlix::reports {

std::string Esc(std::string_view text) {
    std::string out;
    // A little spare room, so that a text with one or two entities needs no second allocation.
    out.reserve(text.size() + 8);
    tmpl::AppendHtmlEscaped(out, text);
    return out;
}

std::string Tx(const std::string& lang, std::string_view key) { return Esc(i18n::T(lang, key)); }

std::string Amount(const std::string& lang, core::Money value) {
    return Esc(i18n::FormatCurrency(lang, value.ToStored()));
}

std::string Day(const std::string& lang, std::string_view date) { return Esc(i18n::FormatDate(lang, date, false)); }

void AppendEsc(std::string& out, std::string_view text) { tmpl::AppendHtmlEscaped(out, text); }

void AppendAmount(std::string& out, const std::string& lang, core::Money value) {
    tmpl::AppendHtmlEscaped(out, i18n::FormatCurrency(lang, value.ToStored()));
}

void AppendDay(std::string& out, const std::string& lang, std::string_view date) {
    tmpl::AppendHtmlEscaped(out, i18n::FormatDate(lang, date, false));
}

std::string NowText() { return core::LocalNowText("%Y-%m-%d %H:%M:%S"); }

// Empty when both parts are empty, which lets a caller fall back to the code.
std::string PlanoLabel(std::string_view mnemonico, std::string_view descricao) {
    if (mnemonico.empty()) return std::string(descricao);
    return std::string(mnemonico) + " - " + std::string(descricao);
}

// Works in place and keeps the length, since both cases of these letters take two bytes.
std::string UpperText(std::string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c >= 'a' && c <= 'z') {
            text[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < text.size()) {
            // After the lead byte C3 the cases lie 0x20 apart: "ç" is C3 A7 and becomes C3 87,
            // "Ç". The letter "ÿ" (C3 BF) is left as it is, because its capital lies outside this
            // block.
            unsigned char n = text[i + 1];
            if (n >= 0xA0 && n <= 0xBE && n != 0xB7) text[i + 1] = static_cast<char>(n - 0x20);  // not the sign ÷
            // Steps over the second byte, which has been dealt with.
            ++i;
        }
    }
    return text;
}

std::string NoRecordsRow(const std::string& lang, int columns) {
    return "<tr><td colspan=\"" + std::to_string(columns) +
           "\" style=\"text-align:center;color:#64748b;padding:20px;\">" + Tx(lang, "no_records_found") +
           "</td></tr>\n";
}

}  // namespace orlix::reports
