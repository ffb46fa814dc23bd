#pragma once
// The chain a report runs through: a source reads the rows once, each row
// goes down a chain of handlers (grouping and totals, then a renderer), and
// the chain is told when the rows end or stop on an error.
#include <memory>
#include <vector>

#include "internal/core/expected.h"
#include "internal/core/money.h"
#include "internal/repository/fluxo_report.h"

namespace orlix::reports {

using repository::ReportRow;

// Where a report's rows come from, read forward once.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Reads the next row into `row`; false at the end or on a failure.
    virtual bool Next(ReportRow& row) = 0;
    // Why the rows stopped early, or null when they all came.
    virtual const Error* Failure() const = 0;
};

// One link of the chain.
class RowHandler {
public:
    virtual ~RowHandler() = default;
    virtual void Begin() {}
    virtual void Row(const ReportRow& row) = 0;
    // Every row was read.
    virtual void End() = 0;
    // The rows stopped on an error: close what Begin opened, with no totals,
    // which would look like those of the whole report.
    virtual void Abort() {}
};

// Feeds every row of the source to the handler, then ends or aborts it;
// answers the source's failure, if any.
const Error* Feed(RowSource& source, RowHandler& handler);

// Entries and exits added up exactly.
struct Sums {
    core::Money entrada, saida;
    void Add(const ReportRow& row) {
        entrada += row.entrada;
        saida += row.saida;
    }
    core::Money Balance() const { return entrada - saida; }
};

// Hands each event to several handlers in turn: one reading of the rows
// rendered several ways.
class Tee : public RowHandler {
public:
    explicit Tee(std::vector<RowHandler*> handlers) : handlers_(std::move(handlers)) {}
    void Begin() override;
    void Row(const ReportRow& row) override;
    void End() override;
    void Abort() override;

private:
    std::vector<RowHandler*> handlers_;
};

}  // namespace orlix::reports
