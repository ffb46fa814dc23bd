#pragma once
// The figures of the two reports that must see every row before writing:
// the income statement (months by chart line, revenues and expenses) and
// the ABC curve of expenses. The HTML pages and the workbooks share them.
#include <map>
#include <string>
#include <vector>

#include "internal/repository/fluxo_report.h"

namespace orlix::server::report {

// ---- Income statement ----

struct DreLine {
    std::string name;
    std::map<std::string, double> byMonth;  // month key "YYYY-MM" -> amount
    double Total() const;
};

struct DreSection {
    std::vector<DreLine> lines;  // in order of first appearance
    std::vector<double> MonthTotals(const std::vector<std::string>& months) const;
    double Total() const;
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
    void Add(const repository::ReportRow& row);
    DreData Finish();

private:
    DreData data_;
    std::map<std::string, size_t> receitas_, despesas_;  // line name -> index
    std::map<std::string, bool> months_;
};
DreData CollectDre(repository::ReportCursor& cursor);

// "2026-01" -> "01/2026"; a key that does not split in two is kept.
std::string MonthLabel(const std::string& key);

// ---- ABC curve ----

struct AbcLine {
    std::string plano;
    double valor = 0;
    double share = 0;        // percent of the total
    double accumulated = 0;  // percent, this line included, at most 100
    char klass = 'C';
};

struct AbcData {
    std::vector<AbcLine> lines;  // ranking order
    double total = 0;
};

// Lines with a positive total, in the query's order, with their shares and
// classes: A up to 80% accumulated, B up to 95%, C above.
class AbcCollector {
public:
    void Add(const repository::ReportRow& row);
    AbcData Finish();

private:
    AbcData data_;
};
AbcData CollectAbc(repository::ReportCursor& cursor);

// Two decimals with a point in every language, and "%": "45.50%".
std::string Percent(double value);

}  // namespace orlix::server::report
