/*
 * Adds up report rows into the income statement and the ABC curve. Add takes one row at a time,
 * and Finish completes the figures once all rows are in, because the month list and the shares
 * depend on the whole set. Finish moves the data out, so a collector serves for one run.
 */
#include "internal/reports/figures.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace orlix::reports {
namespace {

using core::Money;

// Takes a copy to upper-case it; the unsigned char parameter matters because toupper is undefined
// for negative values.
bool IsRevenue(std::string tipo) {
    std::transform(tipo.begin(), tipo.end(), tipo.begin(), [](unsigned char c) { return std::toupper(c); });
    return tipo == "C" || tipo == "R";
}

// Lines are identified by name within a section.
void AddToSection(DreSection& section, std::map<std::string, size_t>& index, const std::string& name,
                  const std::string& month, Money amount) {
    // The size before the push is the new line's index, so map and vector must grow together.
    auto [it, inserted] = index.try_emplace(name, section.lines.size());
    if (inserted) section.lines.push_back({name, {}});
    section.lines[it->second].byMonth[month] += amount;
}

// Accumulated shares that add up to a hair over a threshold through binary
// rounding still show that threshold, and are classed by what they show.
constexpr double kRoundingSlack = 1e-9;

char ClassOf(double accumulated) {
    if (accumulated <= 80 + kRoundingSlack) return 'A';
    if (accumulated <= 95 + kRoundingSlack) return 'B';
    return 'C';
}

}  // namespace

Money DreLine::Total() const {
    Money t;
    for (const auto& [month, v] : byMonth) t += v;
    return t;
}

// A month without an amount gives a default Money and adds no entry to byMonth.
Money DreLine::In(const std::string& month) const {
    auto it = byMonth.find(month);
    return it == byMonth.end() ? Money() : it->second;
}

std::vector<Money> DreSection::MonthTotals(const std::vector<std::string>& months) const {
    std::vector<Money> totals(months.size());
    for (const auto& line : lines)
        for (size_t i = 0; i < months.size(); ++i) totals[i] += line.In(months[i]);
    return totals;
}

Money DreSection::Total() const {
    Money t;
    for (const auto& line : lines) t += line.Total();
    return t;
}

void DreCollector::Add(const ReportRow& row) {
    if (row.mes.empty()) return;
    // A sorted map used as a set: it puts the months in order and drops duplicates.
    months_[row.mes] = true;
    if (IsRevenue(row.tipo))
        AddToSection(data_.receitas, receitas_, row.plano, row.mes, row.entrada);
    else
        AddToSection(data_.despesas, despesas_, row.plano, row.mes, row.saida);
}

DreData DreCollector::Finish() {
    data_.months.clear();
    for (const auto& [month, seen] : months_) data_.months.push_back(month);
    return std::move(data_);
}

std::string MonthLabel(const std::string& key) {
    // A second dash, as in "2026-01-15", or none at all returns the key unchanged.
    auto dash = key.find('-');
    if (dash == std::string::npos || key.find('-', dash + 1) != std::string::npos) return key;
    return key.substr(dash + 1) + "/" + key.substr(0, dash);
}

void AbcCollector::Add(const ReportRow& row) {
    if (row.saida <= Money()) return;
    data_.lines.push_back({row.plano, row.saida});
    data_.total += row.saida;
}

AbcData AbcCollector::Finish() {
    double accumulated = 0;
    const double total = data_.total.ToStored();
    for (auto& line : data_.lines) {
        // Exits of 80, 15 and 5 accumulate to 80, 95 and 100, giving A, B and C. A single line
        // holds 100 percent and is therefore C.
        line.share = total > 0 ? line.valor.ToStored() / total * 100 : 0;
        accumulated = std::min(accumulated + line.share, 100.0);
        line.accumulated = accumulated;
        line.klass = ClassOf(accumulated);
    }
    return std::move(data_);
}

std::string Percent(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f%%", value);
    return buf;
}

}  // namespace orlix::reports
