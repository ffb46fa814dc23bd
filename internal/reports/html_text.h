#pragma once
// Small pieces the report pages are written with: every text value that
// goes into a page passes through Esc, so a document number or a history
// holding "<" or "&" shows literally.
#include <string>
#include <string_view>

#include "internal/core/money.h"

namespace orlix::reports {

// HTML-escaped text.
std::string Esc(std::string_view text);
// Dictionary text of key in lang, HTML-escaped.
std::string Tx(const std::string& lang, std::string_view key);
// FormatCurrency, HTML-escaped.
std::string Amount(const std::string& lang, core::Money value);
// FormatDate without the time ("-" for an empty date), HTML-escaped.
std::string Day(const std::string& lang, std::string_view date);
// The same three, appended to out: the rows of the long reports are written
// this way, without a temporary string per cell.
void AppendEsc(std::string& out, std::string_view text);
void AppendAmount(std::string& out, const std::string& lang, core::Money value);
void AppendDay(std::string& out, const std::string& lang, std::string_view date);
// The current local date and time as "YYYY-MM-DD HH:MM:SS".
std::string NowText();
// "mnemonic - description", or the description alone when there is no mnemonic.
std::string PlanoLabel(std::string_view mnemonico, std::string_view descricao);

// Upper case for the section titles: ASCII letters and the accented Latin
// letters (two-byte UTF-8 from U+00E0 to U+00FE).
std::string UpperText(std::string text);

// The grey row that stands alone when a report has nothing to show.
std::string NoRecordsRow(const std::string& lang, int columns);

}  // namespace orlix::reports
