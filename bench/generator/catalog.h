#pragma once
// The fixed part of a generated database: cash boxes and chart lines.
#include <string>
#include <vector>

#include "internal/core/expected.h"
#include "internal/db/connection.h"

namespace orlix::gen {

struct CashBox {
    int code;
    std::string name;
    bool adminOnly;
    int weight;  // relative share of the entries
};

struct ChartLine {
    int code;
    std::string name;
    std::string mnemonic;
    char type;  // 'R' revenue, 'D' expense
    std::string colour;
    int weight;
};

// Ten boxes, two of them reserved to administrators.
const std::vector<CashBox>& CashBoxes();
// Sixty lines, revenues and expenses.
const std::vector<ChartLine>& ChartLines();

// Replaces the starter boxes, chart lines and sample entries with the catalogue.
Status WriteCatalog(db::Connection& conn);

}  // namespace orlix::gen
