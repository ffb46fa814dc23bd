// The workbook layouts of the listing, detailed, summary and future cash
// flow reports: plain rows in query order and their totals.
#include "internal/server/reports/excel_layouts.h"

#include "internal/i18n/format.h"
#include "internal/i18n/i18n.h"
#include "internal/server/reports/report_html.h"

namespace orlix::server::excel {
namespace {

using i18n::T;

// Writes a date the way the language does; a text that FormatDate does not recognise as a date
// comes back unchanged.
std::string Day(const std::string& lang, const std::string& date) { return i18n::FormatDate(lang, date, false); }

// A key's place in the list is its column, so the order of the keys must match the column numbers
// used in the layout's Row and End.
void WriteHeads(Sheet& sheet, const std::string& lang, std::initializer_list<const char*> keys) {
    int col = 0;
    for (const char* key : keys) sheet.Text(kHeadRow, col++, T(lang, key));
}

// Shared state of the layouts that write each row as it arrives. row_ is the next free row and the
// two sums grow with every row, so an object serves one workbook only: a second one would start
// below the first and carry its totals along.
class RowsLayout : public Layout {
public:
    explicit RowsLayout(std::string lang) : lang_(std::move(lang)) {}

protected:
    std::string lang_;
    int row_ = kFirstDataRow;
    double entradas_ = 0, saidas_ = 0;
    // Each Row must call this once and then advance row_; otherwise the totals miss a row or the
    // next row overwrites this one.
    void Sum(const repository::ReportRow& r) { entradas_ += r.entrada, saidas_ += r.saida; }
};

// One line per movement, with its status as the last column.
class ListagemLayout : public RowsLayout {
public:
    using RowsLayout::RowsLayout;
    void Heads(Sheet& s) override {
        WriteHeads(s, lang_, {"col_movement_date", "col_document", "col_history", "col_cash_box", "chart_of_accounts",
                              "col_entry", "col_exit", "col_due_date", "col_status"});
        // The two status words are looked up once here instead of for every row. Heads must
        // therefore run before Row, or the status cells would be empty.
        cleared_ = T(lang_, "cleared");
        open_ = T(lang_, "open");
    }
    void Row(const repository::ReportRow& r, Sheet& s) override {
        s.Text(row_, 0, Day(lang_, r.datamovimento));
        s.Text(row_, 1, r.numerodocumento);
        s.Text(row_, 2, r.historico);
        s.Text(row_, 3, r.caixa);
        s.Text(row_, 4, r.plano);
        s.Number(row_, 5, r.entrada);
        s.Number(row_, 6, r.saida);
        s.Text(row_, 7, Day(lang_, r.dataocorrencia));
        // The confirmed flag picks between the words prepared in Heads.
        s.Text(row_, 8, r.confirmado ? cleared_ : open_);
        Sum(r);
        ++row_;
    }
    void End(Sheet& s) override {
        // row_ already stands below the last data row. The label goes in column 4 so that the sums
        // fall under their own columns, 5 and 6; with no data rows they are 0.
        s.Text(row_, 4, T(lang_, "result_total"));
        s.Number(row_, 5, entradas_);
        s.Number(row_, 6, saidas_);
    }

private:
    std::string cleared_, open_;
};

// Leads with the cash box and the account, then the movement's details. Rows are written in the
// order they arrive, without subtotals when the box or account changes.
class AnaliticoLayout : public RowsLayout {
public:
    using RowsLayout::RowsLayout;
    void Heads(Sheet& s) override {
        WriteHeads(s, lang_, {"col_cash_box", "chart_of_accounts", "col_movement_date", "col_document", "col_history",
                              "col_entry", "col_exit"});
    }
    void Row(const repository::ReportRow& r, Sheet& s) override {
        s.Text(row_, 0, r.caixa);
        // The label is built from mnemonic and name together, where the simple listing shows the
        // name alone.
        s.Text(row_, 1, report::PlanoLabel(r.mnemonico, r.plano));
        s.Text(row_, 2, Day(lang_, r.datamovimento));
        s.Text(row_, 3, r.numerodocumento);
        s.Text(row_, 4, r.historico);
        s.Number(row_, 5, r.entrada);
        s.Number(row_, 6, r.saida);
        Sum(r);
        ++row_;
    }
    void End(Sheet& s) override {
        s.Text(row_, 4, T(lang_, "result_total"));
        s.Number(row_, 5, entradas_);
        s.Number(row_, 6, saidas_);
    }
};

// One line per row received, with no dates or documents, and a balance computed here: an entry of
// 100 and an exit of 30 give 70.
class SinteticoLayout : public RowsLayout {
public:
    using RowsLayout::RowsLayout;
    void Heads(Sheet& s) override { WriteHeads(s, lang_, {"chart_of_accounts", "col_entry", "col_exit", "col_balance"}); }
    void Row(const repository::ReportRow& r, Sheet& s) override {
        s.Text(row_, 0, report::PlanoLabel(r.mnemonico, r.plano));
        s.Number(row_, 1, r.entrada);
        s.Number(row_, 2, r.saida);
        s.Number(row_, 3, r.entrada - r.saida);
        Sum(r);
        ++row_;
    }
    void End(Sheet& s) override {
        s.Text(row_, 0, T(lang_, "result_total"));
        s.Number(row_, 1, entradas_);
        s.Number(row_, 2, saidas_);
        // The difference of the two sums, which matches adding up the balance column apart from
        // floating-point rounding.
        s.Number(row_, 3, entradas_ - saidas_);
    }
};

// Lists projected movements by their due date, taken from dataocorrencia, and closes with two
// lines instead of one.
class FuturoLayout : public RowsLayout {
public:
    using RowsLayout::RowsLayout;
    void Heads(Sheet& s) override {
        WriteHeads(s, lang_, {"col_due_date", "col_cash_box", "chart_of_accounts", "col_document", "col_history",
                              "to_receive", "to_pay"});
    }
    void Row(const repository::ReportRow& r, Sheet& s) override {
        s.Text(row_, 0, Day(lang_, r.dataocorrencia));
        s.Text(row_, 1, r.caixa);
        s.Text(row_, 2, r.plano);
        s.Text(row_, 3, r.numerodocumento);
        s.Text(row_, 4, r.historico);
        s.Number(row_, 5, r.entrada);
        s.Number(row_, 6, r.saida);
        Sum(r);
        ++row_;
    }
    void End(Sheet& s) override {
        s.Text(row_, 4, T(lang_, "grand_total_projected"));
        s.Number(row_, 5, entradas_);
        s.Number(row_, 6, saidas_);
        // The balance takes the row after the totals, and row_ itself is not moved. With 500 to
        // receive and 200 to pay, column 5 shows 500 and, below it, 300.
        s.Text(row_ + 1, 4, T(lang_, "period_balance"));
        s.Number(row_ + 1, 5, entradas_ - saidas_);
    }
};

}  // namespace

// Defined in excel_figures.cpp. Declaring them here lets MakeLayout create those layouts without
// seeing their classes.
std::unique_ptr<Layout> MakeDreLayout(const std::string& lang);
std::unique_ptr<Layout> MakeAbcLayout(const std::string& lang);

// Maps the kind named in a request to its query, title key and error text. The error texts end in
// a colon and a space so that a reason can follow.
KindInfo ExcelKind(const std::string& kind) {
    using K = repository::ReportKind;
    if (kind == "dre") return {K::DRE, "report_dre_title", "Erro ao gerar DRE: "};
    if (kind == "analitico") return {K::Analitico, "report_analytic_title", "Erro ao gerar relatório analítico: "};
    if (kind == "curva_abc") return {K::CurvaABC, "report_abc_title", "Erro ao gerar curva ABC: "};
    if (kind == "sintetico") return {K::Sintetico, "report_synthetic_title", "Erro ao gerar relatório sintético: "};
    if (kind == "fluxo_futuro") return {K::FluxoFuturo, "report_future_title", "Erro ao gerar fluxo futuro: "};
    // An unknown or empty kind gives the simple listing instead of an error.
    return {K::Listagem, "report_listing_title", "Erro ao gerar listagem simples: "};
}

// Returns a new layout on each call, owned by the caller, as the layouts keep a row position and
// sums.
std::unique_ptr<Layout> MakeLayout(repository::ReportKind query, const std::string& lang) {
    using K = repository::ReportKind;
    switch (query) {
        case K::Analitico: return std::make_unique<AnaliticoLayout>(lang);
        case K::Sintetico: return std::make_unique<SinteticoLayout>(lang);
        case K::FluxoFuturo: return std::make_unique<FuturoLayout>(lang);
        case K::DRE: return MakeDreLayout(lang);
        case K::CurvaABC: return MakeAbcLayout(lang);
        // Leaves the switch for the return below, so the function returns a layout for any value.
        // With no default case, compilers can warn when a new report kind is not handled here.
        case K::Listagem: break;
    }
    return std::make_unique<ListagemLayout>(lang);
}

}  // namespace orlix::server::excel
