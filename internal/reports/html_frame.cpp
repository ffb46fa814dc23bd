// The frame every HTML report shares: the filter description, the page head
// with its action, title and filter bars, and the page foot with its scripts.
#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "internal/i18n/format.h"
#include "internal/i18n/i18n.h"
#include "internal/reports/html_frame.h"
#include "internal/reports/html_text.h"

namespace orlix::reports {
namespace {

// Gives for example "label [start to end]", with the dates in the language's form. One side may be
// empty, as callers ask for a period when either date is set; FormatDate then shows "-" there.
std::string Period(const std::string& lang, std::string_view key, const std::string& ini, const std::string& fim) {
    return i18n::T(lang, key) + " [" + i18n::FormatDate(lang, ini, false) + " " + i18n::T(lang, "to") + " " +
           i18n::FormatDate(lang, fim, false) + "]";
}

// The searched text is quoted as typed and not escaped here; PageHead escapes the whole
// description.
std::string Pattern(const std::string& lang, std::string_view key, const std::string& text, bool notLike) {
    if (notLike) return i18n::T(lang, key) + " (" + i18n::T(lang, "not_contains") + " '" + text + "')";
    return i18n::T(lang, key) + ": '" + text + "'";
}

// Shows how many items were chosen, not which, so the line stays short however long the list is.
std::string Selected(const std::string& lang, std::string_view key, size_t count) {
    return i18n::T(lang, key) + " (" + i18n::T(lang, "selected_count", {{"count", std::to_string(count)}}) + ")";
}

// Form encoding of one key or value: unreserved characters kept, blanks as
// "+", everything else as %XX.
void AppendFormEscaped(std::string& out, std::string_view s) {
    // Digits indexed by a half byte, upper case as percent encoding prefers.
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : s) {
        // isalnum depends on the C locale and may accept bytes above 0x7F, so the second test
        // sends those to %XX. The loop variable is unsigned because isalnum must not be given a
        // negative value.
        if (std::isalnum(c) && c < 0x80)
            out += static_cast<char>(c);
        else if (c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else {
            out += '%';
            // High half first: "[" is 0x5B, so 5 and 11 give "%5B". A UTF-8 letter is written byte
            // by byte, "ã" becoming "%C3%A3".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

// Placed inline in each page by PageHead. The CSS delimiter lets the rules hold parentheses and
// quotes without ending the string. Row classes such as group-header-caixa and grand-total-row are
// written by the report renderers, so a rename here has to be made there too. The print rules drop
// the action bar and the page's shadow and margins.
constexpr std::string_view kStyle = R"CSS(
*{box-sizing:border-box}
body{margin:0;background:#e2e8f0;font-family:'Inter',system-ui,-apple-system,'Segoe UI',Roboto,sans-serif;font-size:13px;color:#0f172a}
.page{max-width:1150px;margin:20px auto;background:#fff;border-radius:10px;box-shadow:0 4px 18px rgba(15,23,42,.12);padding:24px 28px}
.action-bar{display:flex;gap:8px;justify-content:flex-end;margin-bottom:14px}
.action-bar button{border:1px solid #cbd5e1;background:#f8fafc;color:#0f172a;border-radius:6px;padding:7px 14px;font:inherit;font-weight:600;cursor:pointer}
.action-bar button:hover{background:#e2e8f0}
.action-bar .btn-print{background:#0284c7;border-color:#0284c7;color:#fff}
.action-bar .btn-excel{background:#16a34a;border-color:#16a34a;color:#fff}
.action-bar .btn-close{background:#fee2e2;border-color:#fecaca;color:#991b1b}
.excel-note{margin-right:auto;align-self:center;color:#475569;font-size:12px;overflow-wrap:anywhere}
.excel-note.done{color:#166534}
.excel-note.failed{color:#991b1b}
@media print{.excel-note{display:none}}
.title-bar{display:flex;justify-content:space-between;align-items:flex-end;border-bottom:2px solid #0284c7;padding-bottom:10px;margin-bottom:12px}
.title-bar h1{margin:0;font-size:20px;color:#0f172a}
.title-bar .subtitle{color:#475569;margin-top:3px}
.title-bar .created{color:#475569;font-size:12px;text-align:right}
.filter-bar{background:#f1f5f9;border-radius:6px;padding:8px 12px;margin-bottom:14px;color:#334155}
.filter-bar i{color:#0284c7;margin-right:6px}
table.rep-table{width:100%;border-collapse:collapse;font-size:12.5px}
table.rep-table th{background:#fef08a;color:#713f12;text-align:left;padding:7px 8px;border-bottom:1px solid #eab308}
table.rep-table td{padding:6px 8px;border-bottom:1px solid #e2e8f0;vertical-align:top}
table.rep-table .num{text-align:right;white-space:nowrap}
tr.group-header-caixa td{background:#dbeafe;font-weight:700;border-top:2px solid #93c5fd}
tr.group-header-plano td{background:#f8fafc;font-weight:600}
tr.subtotal-row td{background:#fef3c7;font-weight:700;font-style:italic}
tr.grand-total-row td{background:#e5e7eb;font-weight:700;border-top:2px solid #64748b;border-bottom:2px solid #64748b}
.scroll-x{overflow-x:auto}
@media print{
  body{background:#fff}
  .page{max-width:none;margin:0;box-shadow:none;border-radius:0;padding:0}
  .action-bar{display:none}
}
)CSS";

}  // namespace

// The result is plain text in the given language, and PageHead escapes it. Each active filter adds
// one part, in the fixed order below, and the parts are joined with " | ".
std::string FiltersDescription(const std::string& lang, const models::FiltrosFluxo& f) {
    std::vector<std::string> parts;
    // Zero or less means no horizon and adds no part.
    if (f.HorizonteDias > 0)
        parts.push_back(i18n::T(lang, "forecast_horizon_days", {{"n", std::to_string(f.HorizonteDias)}}));
    // One date is enough to make the period active; the same test decides in ReportQueryString
    // whether the period is sent.
    if (!f.PeriodoMovIni.empty() || !f.PeriodoMovFim.empty())
        parts.push_back(Period(lang, "period_movement", f.PeriodoMovIni, f.PeriodoMovFim));
    if (!f.PeriodoOcoIni.empty() || !f.PeriodoOcoFim.empty())
        parts.push_back(Period(lang, "period_due", f.PeriodoOcoIni, f.PeriodoOcoFim));
    if (!f.Documento.empty()) parts.push_back(Pattern(lang, "col_document", f.Documento, f.DocumentoNotLike));
    if (!f.Historico.empty()) parts.push_back(Pattern(lang, "col_history", f.Historico, f.HistoricoNotLike));
    if (!f.Caixas.empty()) parts.push_back(Selected(lang, "cash_box_label", f.Caixas.size()));
    if (!f.PlanosContas.empty()) parts.push_back(Selected(lang, "chart_accounts_label", f.PlanosContas.size()));
    // Any value other than these two adds no part, which reads as no restriction on the situation.
    if (f.Situacao == "baixados") parts.push_back(i18n::T(lang, "situation") + " " + i18n::T(lang, "cleared"));
    if (f.Situacao == "abertos") parts.push_back(i18n::T(lang, "situation") + " " + i18n::T(lang, "open"));
    // Also guards parts.front() below, which needs at least one element.
    if (parts.empty()) return i18n::T(lang, "all");
    std::string out = parts.front();
    for (size_t i = 1; i < parts.size(); ++i) out += " | " + parts[i];
    return out;
}

std::string ReportQueryString(const std::string& kind, const models::FiltrosFluxo& f) {
    std::vector<std::pair<std::string, std::string>> kv;
    kv.emplace_back("tipo_relatorio", kind);
    if (f.HorizonteDias > 0) kv.emplace_back("dias", std::to_string(f.HorizonteDias));
    // The flag goes with both dates, even when one is empty, so an open-ended period is sent as
    // such.
    if (!f.PeriodoMovIni.empty() || !f.PeriodoMovFim.empty()) {
        kv.emplace_back("filtrar_mov", "1");
        kv.emplace_back("mov_ini", f.PeriodoMovIni);
        kv.emplace_back("mov_fim", f.PeriodoMovFim);
    }
    if (!f.PeriodoOcoIni.empty() || !f.PeriodoOcoFim.empty()) {
        kv.emplace_back("filtrar_oco", "1");
        kv.emplace_back("oco_ini", f.PeriodoOcoIni);
        kv.emplace_back("oco_fim", f.PeriodoOcoFim);
    }
    if (!f.Documento.empty()) kv.emplace_back("documento", f.Documento);
    if (!f.Historico.empty()) kv.emplace_back("historico", f.Historico);
    // The negation flags are sent on their own account, even when the text they apply to is empty;
    // the description mentions them only together with a text.
    if (f.DocumentoNotLike) kv.emplace_back("documento_not_like", "1");
    if (f.HistoricoNotLike) kv.emplace_back("historico_not_like", "1");
    // A list is sent as one pair per item under the same key, the "[]" marking it as a list.
    for (const auto& c : f.Caixas) kv.emplace_back("caixas[]", c);
    for (const auto& p : f.PlanosContas) kv.emplace_back("planos[]", p);
    kv.emplace_back("situacao", f.Situacao == "baixados" ? "1" : f.Situacao == "abertos" ? "0" : "todos");
    // Sorted by key; repeated keys keep their order.
    std::stable_sort(kv.begin(), kv.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [k, v] : kv) {
        // No separator before the first pair; out is non-empty from then on because the keys are
        // never empty.
        if (!out.empty()) out += '&';
        AppendFormEscaped(out, k);
        out += '=';
        AppendFormEscaped(out, v);
    }
    return out;
}

// Title and description must come in as plain text, since they are escaped here; text escaped
// beforehand would show its entities. The "page" div stays open for the report's table, and
// PageFoot closes it.
std::string PageHead(const std::string& title, const std::string& lang, const std::string& filtersDesc) {
    std::string h;
    // Room for the style sheet and the markup around it, to spare repeated growth; a longer head
    // still grows as needed.
    h.reserve(6000);
    h += "<!DOCTYPE html>\n<html lang=\"" + Esc(lang) + "\">\n<head>\n<meta charset=\"UTF-8\">\n";
    h += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n";
    h += "<title>" + Esc(title) + " - Orlix</title>\n";
    h += "<link rel=\"icon\" href=\"/logo.png\">\n";
    // Served by this program, so reports print the same without a network.
    h += "<link rel=\"stylesheet\" href=\"/static/vendor/inter/inter.css\">\n";
    h += "<link rel=\"stylesheet\" href=\"/static/vendor/fontawesome/css/all.min.css\">\n";
    h += "<style>";
    h += kStyle;
    h += "</style>\n</head>\n<body>\n<div class=\"page\">\n";
    // The note starts empty: a status region has to be in the page before its text changes for
    // screen readers to announce the change. The buttons carry classes and no inline handlers, in
    // keeping with a page that runs no inline script.
    h += "<div class=\"action-bar\">\n<span class=\"excel-note\" id=\"excel-note\" role=\"status\"></span>\n";
    h += "<button type=\"button\" class=\"btn-print\"><i class=\"fa-solid fa-print\"></i> " + Tx(lang, "btn_print") +
         "</button>\n";
    h += "<button type=\"button\" class=\"btn-excel\"><i class=\"fa-solid "
         "fa-file-excel\"></i> " +
         Tx(lang, "action_export") + " Excel (.xlsx)</button>\n";
    h += "<button type=\"button\" class=\"btn-help\"><i class=\"fa-solid "
         "fa-circle-question\"></i> " +
         Tx(lang, "btn_help") + "</button>\n";
    h += "<button type=\"button\" class=\"btn-close\"><i class=\"fa-solid "
         "fa-xmark\"></i> " +
         Tx(lang, "btn_close") + "</button>\n</div>\n";
    h += "<div class=\"title-bar\">\n<div>\n<h1>" + Esc(title) + "</h1>\n<div class=\"subtitle\">" +
         Tx(lang, "app_title") + "</div>\n</div>\n";
    // The moment the page is built, in local time and, unlike the period dates, with the time of
    // day.
    h += "<div class=\"created\">" + Tx(lang, "col_created_at") + ": " + Esc(i18n::FormatDate(lang, NowText(), true)) +
         "</div>\n</div>\n";
    h += "<div class=\"filter-bar\"><i class=\"fa-solid fa-filter\"></i><b>" + Tx(lang, "filters") + ":</b> " +
         Esc(filtersDesc) + "</div>\n";
    return h;
}

// Opens with the end tag of the "page" div from PageHead, so the two must be used as a pair around
// the report's body. The query is escaped although it is already form-encoded: its "&" separators
// would otherwise stand raw in an attribute, and the browser turns them back when the attribute is
// read.
std::string PageFoot(const std::string& lang, const std::string& kind, const models::FiltrosFluxo& f) {
    // What report.js needs, as attributes: the page runs no inline script.
    std::string h = "</div>\n<div id=\"report-data\" hidden data-kind=\"" + Esc(kind) + "\" data-query=\"" +
                    Esc(ReportQueryString(kind, f)) + "\" data-downloading=\"" + Tx(lang, "excel_downloading") +
                    "\" data-downloaded=\"" + Tx(lang, "excel_downloaded") + "\" data-saved-copy=\"" +
                    Tx(lang, "excel_saved_copy") + "\" data-failed=\"" + Tx(lang, "excel_failed") + "\"></div>\n";
    // Plain script tags run in the order written, and they stand after the report-data element, so
    // it already exists when they run.
    h += R"(<script src="/static/download.js"></script>
<script src="/static/report.js"></script>
<script src="/static/app.js"></script>
</body>
</html>
)";
    return h;
}

}  // namespace orlix::reports
