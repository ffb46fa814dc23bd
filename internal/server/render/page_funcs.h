#pragma once
// The functions page templates may call besides the builtins. All are pure
// and never fail: unreadable input gives the fallbacks stated below.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/web/engine/function.h"

namespace orlix::server {

// T, fmtMoney, fmtDate, fmtISODate, formatMoeda, toJson, addslashes,
// isSelectedCaixa, hasItemInCSV, resolveMnemonicos, resolveContas,
// campoTabelaLabel, confirmacaoLabel, fmtBytes, and the helpers dict
// (dict "key" value ... builds a map, e.g. placeholders for T) and add.
const tmpl::FuncMap& PageFuncs();

// The plain functions behind some of the entries.
std::string FmtISODate(std::string_view text);        // YYYY-MM-DD, or the first ten characters
std::string FormatMoeda(std::string_view lang, double value);  // with a currency symbol
std::string FmtBytes(int64_t bytes);                   // "1023 B", "1.0 KB", "1.00 MB"
std::string AddSlashes(std::string_view text);
bool IsSelectedCaixa(int64_t code, const std::vector<std::string>& selected);
bool HasItemInCSV(int64_t code, std::string_view csv);

}  // namespace orlix::server
