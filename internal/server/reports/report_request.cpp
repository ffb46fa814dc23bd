// /relatorio_financeiro and /gerar_relatorio_financeiro.php: reads the
// report language, kind and filter, then answers with the HTML page of the
// kind or, when an export flag is set, with its workbook or its CSV file.
#include "internal/server/ledger/ledger_form.h"
#include "internal/server/sessions/login_language.h"
#include "internal/server/reports/report_handlers.h"
#include "internal/server/sessions/session.h"

namespace orlix::server {
namespace {

std::string ReportLanguage(const Request& req) {
    for (const std::string& candidate :
         {req.Query("set_lang"), req.FormValue("lang"), req.Cookie(std::string(kLangCookieName))})
        if (auto code = KnownLang(candidate); !code.empty()) return code;
    return req.user.Lang.empty() ? "pt" : req.user.Lang;
}

// The first of the two field names that carries any value wins.
std::vector<std::string> Codes(const Request& req, const std::string& name) {
    auto values = req.FormValues(name + "[]");
    return values.empty() ? req.FormValues(name) : values;
}

std::string Situacao(const std::string& value) {
    if (value == "1") return "baixados";
    if (value == "0") return "abertos";
    return "todos";
}

// Only these fields ever come from the request: reports never show deleted
// entries and are never paged.
models::FiltrosFluxo ReadReportFilter(const Request& req) {
    models::FiltrosFluxo f;
    if (!req.FormValue("filtrar_mov").empty()) {
        f.PeriodoMovIni = req.FormValue("mov_ini");
        f.PeriodoMovFim = req.FormValue("mov_fim");
    }
    if (!req.FormValue("filtrar_oco").empty()) {
        f.PeriodoOcoIni = req.FormValue("oco_ini");
        f.PeriodoOcoFim = req.FormValue("oco_fim");
    }
    f.Documento = req.FormValue("documento");
    f.DocumentoNotLike = req.FormValue("documento_not_like") == "1";
    f.Historico = req.FormValue("historico");
    f.HistoricoNotLike = req.FormValue("historico_not_like") == "1";
    f.Caixas = Codes(req, "caixas");
    f.PlanosContas = Codes(req, "planos");
    f.Situacao = Situacao(req.FormValue("situacao"));
    f.HorizonteDias = IntOrZero(req.FormValue("dias"));
    return f;
}

// SQLite refuses a LIKE pattern over 50,000 bytes ("pattern too complex"),
// and the searches are "%text%". The form posts its body, which has no length
// limit, so a longer text is the client's error, not a failed report.
constexpr size_t kMaxSearchText = 50000 - 2;

bool SearchTooLong(const models::FiltrosFluxo& f) {
    return f.Documento.size() > kMaxSearchText || f.Historico.size() > kMaxSearchText;
}

enum class Format { Html, Excel, Csv };

Format Wanted(const Request& req) {
    if (req.FormValue("exportar_excel") == "1" || req.FormValue("export") == "excel" ||
        req.FormValue("abrir_excel") == "1")
        return Format::Excel;
    if (req.FormValue("exportar_csv") == "1" || req.FormValue("export") == "csv") return Format::Csv;
    return Format::Html;
}

}  // namespace

void handleRelatorioFinanceiro(Server& s, Request& req, Response& res) {
    const std::string lang = ReportLanguage(req);
    const reports::Definition& def = reports::FindDefinition(req.FormValue("tipo_relatorio"));
    const ReportFilter rf{req.user, reports::NarrowFilter(def, ReadReportFilter(req))};
    if (SearchTooLong(rf.Filtros)) {
        res.status = 400;
        res.set_content(i18n::T(lang, "report_search_too_long"), "text/plain; charset=utf-8");
        return;
    }
    switch (Wanted(req)) {
        case Format::Excel: return AnswerReportWorkbook(s, res, req, lang, def, rf);
        case Format::Csv: return AnswerReportCsv(s, res, lang, def, rf);
        case Format::Html: return AnswerReportPage(s, res, lang, def, rf);
    }
}

}  // namespace orlix::server
