#include "internal/server/ledger/export_csv.h"

#include <memory>
#include <vector>

#include "internal/server/http/error_answer.h"
#include "internal/core/log.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/server/ledger/ledger_filters.h"

namespace orlix::server {
namespace {

// Entries read and written per chunk: large enough to keep the overhead per
// chunk small, small enough to keep memory flat.
constexpr size_t kBatchRows = 500;

class CsvStream {
public:
    CsvStream(std::unique_ptr<repository::FluxoCursor> cursor, CsvForm form)
        : cursor_(std::move(cursor)), form_(std::move(form)) {}

    // One chunk per call; false cuts the connection.
    bool WriteNext(httplib::DataSink& sink) {
        chunk_.clear();
        if (!headerWritten_) {
            chunk_ += CsvHeaderRecord(form_);
            headerWritten_ = true;
        }
        if (auto st = cursor_->Next(batch_, kBatchRows); !st) {
            log::Printf("exportação CSV interrompida: {}", st.error().message);
            return false;
        }
        for (const auto& f : batch_) AppendCsvRecord(chunk_, f, form_);
        if (!chunk_.empty() && !sink.write(chunk_.data(), chunk_.size())) return false;
        if (batch_.empty()) sink.done();
        return true;
    }

private:
    std::unique_ptr<repository::FluxoCursor> cursor_;
    CsvForm form_;
    std::vector<models::Fluxo> batch_;
    std::string chunk_;
    bool headerWritten_ = false;
};

}  // namespace

void handleExportCSV(Server& s, Request& req, Response& res) {
    auto cursor = s.FluxoRepo->OpenExportCursor(req.user, ReadFiltrosFluxo(req));
    if (!cursor) {
        SendError(res, req.user.Lang, cursor.error(), "exportação CSV");
        return;
    }
    // The provider runs, and is destroyed, on this request's thread, which
    // the cursor's database lease requires.
    auto stream = std::make_shared<CsvStream>(std::move(*cursor), CsvFormFor(req.user.Lang));
    res.status = 200;
    res.set_header("Content-Disposition", "attachment; filename=fluxo_de_caixa.csv");
    res.set_chunked_content_provider("text/csv; charset=utf-8",
                                     [stream](size_t, httplib::DataSink& sink) { return stream->WriteNext(sink); });
}

}  // namespace orlix::server
