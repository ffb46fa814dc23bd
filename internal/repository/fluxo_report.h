#pragma once
// The queries behind the six financial reports and a forward-only reader
// over their rows. The first row is read when the report is opened, so a
// failing query is known before any byte of the page is written; after that
// rows are read one at a time, so a report never holds its rows in memory.
// Destroy the cursor on the thread that opened it (the lease is per thread).
#include <memory>
#include <optional>
#include <string>

#include "internal/core/money.h"
#include "internal/db/holder.h"
#include "internal/repository/fluxo_filters.h"
#include "internal/repository/fluxo_sums.h"

namespace orlix::repository {

enum class ReportKind { Sintetico, Analitico, Listagem, FluxoFuturo, DRE, CurvaABC };

// One row of a report query; each kind fills the fields its query selects.
struct ReportRow {
    std::string datamovimento;
    std::string dataocorrencia;
    std::string numerodocumento;
    std::string historico;
    std::string caixa;      // ReportLabels::noBox when the entry has no box
    std::string mnemonico;  // "" when the chart line has none
    std::string plano;      // the chart line's description, ReportLabels::noLine when none
    std::string tipo;       // the chart line's type, "D" when none (income statement)
    std::string mes;        // YYYY-MM of the movement date, "" when it has none (income statement)
    int64_t caixaCodigo = -1;  // the box's code, -1 when the entry names no box (detailed report)
    int64_t planoCodigo = -1;  // the line's code, -1 when the entry names no line (detailed report)
    core::Money entrada;       // to the cent, as every report figure
    core::Money saida;
    bool confirmado = false;
    core::Money saldo;  // the projected balance at the day's end (forecast report)
};

// What a report row shows for an entry with no box or no chart line: texts of
// the reader's language, so the caller gives them.
struct ReportLabels {
    std::string noBox = "Sem Caixa";
    std::string noLine = "Sem Plano";
};

// The complete statement of a kind over the report conditions.
std::string ReportSQL(ReportKind kind, const WhereClause& where);
// The same report over the summary's row source, with the same columns and
// order; nullopt for the kinds that list entries one by one.
std::optional<std::string> SummedReportSQL(ReportKind kind, const SummedSource& source);

class ReportCursor {
public:
    ~ReportCursor();
    ReportCursor(const ReportCursor&) = delete;
    ReportCursor& operator=(const ReportCursor&) = delete;

    // Reads the waiting row into `row` and moves on; false at the end. A
    // step that fails mid-way ends the rows early and is kept in Failure().
    bool Next(ReportRow& row);
    const Error* Failure() const { return failed_ ? &failure_ : nullptr; }

private:
    friend class FluxoRepository;
    ReportCursor(ReportKind kind, ReportLabels labels, db::Holder::Lease lease, db::Database::Pooled conn);
    Status Start(const std::string& sql, const db::Args& args);

    ReportKind kind_;
    ReportLabels labels_;
    db::Holder::Lease lease_;
    db::Database::Pooled conn_;
    db::Statement stmt_;
    bool hasRow_ = false;
    bool failed_ = false;
    Error failure_;
};

}  // namespace orlix::repository
