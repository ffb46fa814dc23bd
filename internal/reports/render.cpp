/*
 * Turns a report definition and its rows into HTML, CSV or a workbook. For the two text forms,
 * TextStream pulls rows from the source and lets a handler append to one chunk buffer, and on an
 * error the failure writer picks between a visible ending and a cut. The workbook path pushes the
 * rows through Feed into a Sheet instead. Either way a handler sees Begin, the rows, then End or
 * Abort.
 */
#include "internal/reports/render.h"

#include "internal/core/clock.h"
#include "internal/core/log.h"
#include "internal/i18n/format.h"
#include "internal/i18n/i18n.h"
#include "internal/reports/html_frame.h"
#include "internal/reports/html_text.h"
#include "internal/reports/xlsx_sheet.h"

namespace orlix::reports {
namespace {

// Rows turned into text per chunk: large enough that the chunk overhead is
// small, small enough that memory stays flat.
constexpr int kRowsPerChunk = 1000;

std::string SheetName(const std::string& lang) {
    if (lang == "en") return "Report";
    if (lang == "es") return "Informe";
    return "Relatório";
}

// The grid as CSV: the grid's last row is written when the rows end.
class CsvRecords : public RowHandler {
public:
    CsvRecords(const Definition& def, const std::string& lang, std::string& out)
        : grid_(out, i18n::CsvFormFor(lang)), inner_(def.grid(lang, grid_)) {}
    void Begin() override { inner_->Begin(); }
    void Row(const ReportRow& row) override { inner_->Row(row); }
    void End() override {
        // The inner handler writes into grid_, so it must end before the grid is finished.
        inner_->End();
        grid_.Finish();
    }
    void Abort() override { inner_->Abort(); }

private:
    // Members are built in declaration order, and inner_ is built from grid_, so grid_ has to stay
    // first.
    CsvGrid grid_;
    std::unique_ptr<RowHandler> inner_;
};

}  // namespace

// The handler is bound to this object's own chunk_, so the stream must stay in place once
// constructed.
TextStream::TextStream(const Definition& def, std::string lang, std::unique_ptr<RowSource> rows, MakeHandler make,
                       std::string head, std::string foot, FailureWriter onFailure)
    : lang_(std::move(lang)),
      rows_(std::move(rows)),
      handler_(make(def, lang_, chunk_)),
      head_(std::move(head)),
      foot_(std::move(foot)),
      onFailure_(onFailure) {}

// Call until Done or Cut, and use Chunk() before the next call clears it. 2500 rows give More,
// More, then Done with the last 500 and the foot; exactly 1000 rows give More, then a Done without
// rows.
TextStream::Step TextStream::Next() {
    chunk_.clear();
    if (!started_) {
        chunk_.swap(head_);
        handler_->Begin();
        started_ = true;
    }
    bool more = true;
    // The count is tested before the source is read, so no row is fetched and then lost at a chunk
    // boundary.
    for (int i = 0; i < kRowsPerChunk && (more = rows_->Next(row_)); ++i) handler_->Row(row_);
    if (more) return Step::More;
    if (const Error* e = rows_->Failure()) {
        log::Printf("relatório interrompido: {}", e->message);
        // Abort closes what Begin opened before the failure writer appends, so an error line lands
        // after the table.
        handler_->Abort();
        if (!onFailure_(lang_, *e, chunk_)) return Step::Cut;
    } else {
        handler_->End();
    }
    chunk_ += foot_;
    return Step::Done;
}

std::unique_ptr<RowHandler> HtmlTableOf(const Definition& def, const std::string& lang, std::string& out) {
    return def.html(lang, out);
}

bool WriteHtmlFailure(const std::string& lang, const Error& why, std::string& out) {
    out +=
        "<div class=\"report-error\" id=\"report-error\" role=\"alert\" style=\"margin:12px 0;"
        "padding:10px 14px;border:1px solid #fca5a5;background:#fef2f2;color:#991b1b;"
        "font-weight:bold;\">" +
        Esc(i18n::T(lang, "report_interrupted", {{"msg", why.message}})) + "</div>\n";
    // True lets TextStream add the foot, so the page is still closed properly.
    return true;
}

std::unique_ptr<RowHandler> CsvRecordsOf(const Definition& def, const std::string& lang, std::string& out) {
    return std::make_unique<CsvRecords>(def, lang, out);
}

std::string CsvHead() { return std::string(i18n::kCsvByteOrderMark); }

bool CutCsv(const std::string&, const Error&, std::string&) { return false; }

Status WriteWorkbook(const std::string& path, const Definition& def, const std::string& lang,
                     const models::FiltrosFluxo& filtros, RowSource& rows) {
    auto sheet = TRY(Sheet::Create(path, SheetName(lang)));
    // The sheet takes rows in increasing order only, so these three are written before the grid.
    sheet->Text(0, 0, i18n::T(lang, def.titleKey));
    sheet->Text(1, 0,
                i18n::T(lang, "app_title") + " | " + i18n::T(lang, "col_created_at") + ": " +
                    i18n::FormatDate(lang, NowText(), true));
    sheet->Text(2, 0, i18n::T(lang, "filters") + ": " + FiltersDescription(lang, filtros));
    SheetGrid grid(*sheet, lang);
    auto handler = def.grid(lang, grid);
    if (const Error* e = Feed(rows, *handler)) {
        log::Printf("exportação Excel interrompida: {}", e->message);
        (void)sheet->Close();  // the file is discarded; its own failure adds nothing
        return *e;
    }
    return sheet->Close();
}

}  // namespace orlix::reports
