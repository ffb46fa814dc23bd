#pragma once
// The figures of the two reports that must see every row before writing:
// the income statement (months by chart line, revenues and expenses) and
// the ABC curve of expenses. Their collectors are the grouping link of
// these reports' chains; every renderer writes the same figures.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/reports/row_handler.h"

namespace orlix::reports {

// ---- Income statement ----

struct DreLine {
    std::string name;
    std::map<std::string, core::Money> byMonth;  // month key "YYYY-MM" -> amount
    core::Money Total() const;
    core::Money In(const std::string& month) const;
};

struct DreSection {
    std::vector<DreLine> lines;  // in order of first appearance
    std::vector<core::Money> MonthTotals(const std::vector<std::string>& months) const;
    core::Money Total() const;
};

struct DreData {
    std::vector<std::string> months;  // ascending, which is chronological
    DreSection receitas;
    DreSection despesas;
};

// A type "C" or "R" (any case) is a revenue line, counting only entries;
// anything else an expense line, counting only exits. Rows without a month
// are left out.
class DreCollector {
public:
    void Add(const ReportRow& row);
    DreData Finish();

private:
    DreData data_;
    std::map<std::string, size_t> receitas_, despesas_;  // line name -> index
    std::map<std::string, bool> months_;
};

// "2026-01" -> "01/2026"; a key that does not split in two is kept.
std::string MonthLabel(const std::string& key);

// ---- ABC curve ----

struct AbcLine {
    std::string plano;
    core::Money valor;
    double share = 0;        // percent of the total
    double accumulated = 0;  // percent, this line included, at most 100
    char klass = 'C';
};

struct AbcData {
    std::vector<AbcLine> lines;  // ranking order
    core::Money total;
};

// Lines with a positive total, in the query's order, with their shares and
// classes: A up to 80% accumulated, B up to 95%, C above.
class AbcCollector {
public:
    void Add(const ReportRow& row);
    AbcData Finish();

private:
    AbcData data_;
};

// Two decimals with a point in every language, and "%": "45.50%".
std::string Percent(double value);

// The renderer after a collector: the figures once every row is read.
template <typename Data>
class FiguresSink {
public:
    virtual ~FiguresSink() = default;
    virtual void Begin() {}
    virtual void Figures(const Data& data) = 0;
    virtual void Abort() {}
};

// The collecting link: adds up every row, then hands the figures on.
template <typename Collector, typename Data>
class Collect : public RowHandler {
public:
    explicit Collect(std::unique_ptr<FiguresSink<Data>> sink) : sink_(std::move(sink)) {}
    void Begin() override { sink_->Begin(); }
    void Row(const ReportRow& row) override { collector_.Add(row); }
    void End() override { sink_->Figures(collector_.Finish()); }
    void Abort() override { sink_->Abort(); }

private:
    Collector collector_;
    std::unique_ptr<FiguresSink<Data>> sink_;
};

using DreSink = FiguresSink<DreData>;
using AbcSink = FiguresSink<AbcData>;
using CollectDre = Collect<DreCollector, DreData>;
using CollectAbc = Collect<AbcCollector, AbcData>;

}  // namespace orlix::reports
