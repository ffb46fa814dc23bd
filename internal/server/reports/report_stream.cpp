// The HTML and CSV answers: a definition's text streamed in chunks as its
// rows are read.
#include "internal/core/clock.h"
#include "internal/i18n/i18n.h"
#include "internal/reports/html_frame.h"
#include "internal/reports/render.h"
#include "internal/server/http/error_answer.h"
#include "internal/server/reports/report_handlers.h"

namespace orlix::server {
namespace {

using reports::TextStream;

// Opens the rows; on failure answers with the definition's error text.
std::unique_ptr<reports::RowSource> OpenOrAnswer(Server& s, Response& res, const std::string& lang,
                                                 const reports::Definition& def, const ReportFilter& rf,
                                                 const char* what) {
    // Opening comes before any of the answer is set up, so a failure here can still get an error
    // status; once Stream has started a 200 answer, a failure can only show in the text or cut it
    // short.
    auto rows = reports::OpenRows(def, {*s.FluxoRepo, rf.Filtros, rf.User, lang});
    if (rows) return std::move(*rows);
    const Error& why = rows.error();
    SendError(res, lang, Error(why.code, std::string(def.errorPrefix) + why.message), what);
    // Null means res already holds the error answer, so the callers return without touching it.
    return nullptr;
}

// The provider runs, and is destroyed, on this request's thread, which the
// rows' database lease requires.
void Stream(Response& res, const char* contentType, std::shared_ptr<TextStream> stream) {
    res.status = 200;
    // The library calls this lambda after the handler has returned, so it shares ownership of the
    // stream, which in turn holds the rows.
    res.set_chunked_content_provider(contentType, [stream](size_t, httplib::DataSink& sink) {
        const auto step = stream->Next();
        // Returning false ends the transfer without the closing chunk, so the client can tell that
        // the text is incomplete.
        if (step == TextStream::Step::Cut) return false;
        const std::string& chunk = stream->Chunk();
        // The last step may carry text as well, so its chunk is written before done() closes the
        // body; an empty chunk is skipped.
        if (!chunk.empty() && !sink.write(chunk.data(), chunk.size())) return false;
        if (step == TextStream::Step::Done) sink.done();
        return true;
    });
}

}  // namespace

void AnswerReportPage(Server& s, Response& res, const std::string& lang, const reports::Definition& def,
                      const ReportFilter& rf) {
    auto rows = OpenOrAnswer(s, res, lang, def, rf, "relatório");
    if (!rows) return;
    const std::string kind(def.kind);
    std::string head =
        reports::PageHead(i18n::T(lang, def.titleKey), lang, reports::FiltersDescription(lang, rf.Filtros));
    Stream(res, "text/html; charset=utf-8",
           std::make_shared<TextStream>(def, lang, std::move(rows), reports::HtmlTableOf, std::move(head),
                                        reports::PageFoot(lang, kind, rf.Filtros), reports::WriteHtmlFailure));
}

void AnswerReportCsv(Server& s, Response& res, const std::string& lang, const reports::Definition& def,
                     const ReportFilter& rf) {
    auto rows = OpenOrAnswer(s, res, lang, def, rf, "relatório CSV");
    if (!rows) return;
    // Set only once the rows are open: an error answer must not carry a download file name.
    res.set_header("Content-Disposition", "attachment; filename=\"" + ReportFileTitle(i18n::T(lang, def.titleKey)) +
                                              "_" + core::LocalNowText("%Y-%m-%d") + ".csv\"");
    res.set_header("Cache-Control", "no-cache, no-store, must-revalidate");
    // No foot follows the records, and CutCsv takes the place that WriteHtmlFailure has for the
    // page.
    Stream(res, "text/csv; charset=utf-8",
           std::make_shared<TextStream>(def, lang, std::move(rows), reports::CsvRecordsOf, reports::CsvHead(), "",
                                        reports::CutCsv));
}

}  // namespace orlix::server
