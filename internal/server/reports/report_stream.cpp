#include "internal/server/reports/report_stream.h"

#include "internal/server/http/error_answer.h"
#include "internal/core/log.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/server/reports/report_html.h"

namespace orlix::server::report {
namespace {

// Rows turned into HTML per chunk: large enough that the chunk overhead is
// small, small enough that memory stays flat.
constexpr int kRowsPerChunk = 1000;

class PageStream {
public:
    PageStream(std::unique_ptr<repository::ReportCursor> cursor, std::unique_ptr<ReportBody> body, std::string head,
               std::string foot, std::string lang)
        : cursor_(std::move(cursor)),
          body_(std::move(body)),
          head_(std::move(head)),
          foot_(std::move(foot)),
          lang_(std::move(lang)) {}

    // One chunk per call; false cuts the connection.
    bool WriteNext(httplib::DataSink& sink) {
        chunk_.clear();
        if (!started_) {
            chunk_.swap(head_);
            body_->Begin(chunk_);
            started_ = true;
        }
        bool more = true;
        for (int i = 0; i < kRowsPerChunk && (more = cursor_->Next(row_)); ++i) body_->Row(row_, chunk_);
        if (!more) {
            if (const Error* e = cursor_->Failure()) {
                log::Printf("relatório interrompido: {}", e->message);
                body_->Abort(chunk_);
                chunk_ += "<div class=\"report-error\" id=\"report-error\" role=\"alert\" style=\"margin:12px 0;"
                          "padding:10px 14px;border:1px solid #fca5a5;background:#fef2f2;color:#991b1b;"
                          "font-weight:bold;\">" +
                          Esc(i18n::T(lang_, "report_interrupted", {{"msg", e->message}})) + "</div>\n";
            } else {
                body_->End(chunk_);
            }
            chunk_ += foot_;
        }
        if (!chunk_.empty() && !sink.write(chunk_.data(), chunk_.size())) return false;
        if (!more) sink.done();
        return true;
    }

private:
    std::unique_ptr<repository::ReportCursor> cursor_;
    std::unique_ptr<ReportBody> body_;
    std::string head_, foot_, lang_, chunk_;
    repository::ReportRow row_;
    bool started_ = false;
};

}  // namespace

void StreamReport(Server& s, Response& res, const std::string& lang, const ReportFilter& rf, const ReportPage& page,
                  std::unique_ptr<ReportBody> body) {
    auto cursor = s.FluxoRepo->OpenReport(page.query, rf.Filtros, rf.User, report::MissingNames(lang));
    if (!cursor) {
        const Error& why = cursor.error();
        SendError(res, lang, Error(why.code, page.errorPrefix + why.message), "relatório");
        return;
    }
    std::string head =
        reportHeaderHTML(i18n::T(lang, page.titleKey), lang, formatFiltersDesc(lang, rf.Filtros));
    // The provider runs, and is destroyed, on this request's thread, which
    // the cursor's database lease requires.
    auto stream = std::make_shared<PageStream>(std::move(*cursor), std::move(body), std::move(head),
                                               reportFooterHTML(lang, page.kind, rf.Filtros), lang);
    res.status = 200;
    res.set_chunked_content_provider("text/html; charset=utf-8",
                                     [stream](size_t, httplib::DataSink& sink) { return stream->WriteNext(sink); });
}

}  // namespace orlix::server::report
