#pragma once
// CSV statements: which column holds what differs from bank to bank, so the
// user names the columns once per cash box (CsvLayout) and the file is read
// through the program's CSV reader.
#include <string>
#include <string_view>
#include <vector>

#include "internal/bank/statement.h"

namespace orlix::bank {

inline constexpr int kNoColumn = -1;

struct CsvLayout {
    char separator = ';';
    char decimal = ',';  // ',' for "1.234,56", '.' for "1,234.56"
    bool header = true;  // the first record names the columns
    int date = kNoColumn;
    int description = kNoColumn;
    int amount = kNoColumn;  // signed; or credit and debit in two columns
    int credit = kNoColumn;
    int debit = kNoColumn;
    int document = kNoColumn;

    // Date, description, and an amount or at least one of credit/debit.
    bool Complete() const;
};

// The lines of a CSV statement, numbered (NumberLines). A record without a
// date or an amount that reads is a problem naming its line; records with
// neither (blank or summary rows) are passed over.
StatementRead ReadCsvStatement(std::string_view bytes, const CsvLayout& layout);

// The first records with the separator the first line suggests, for the
// column picker; empty when the bytes are not text.
struct CsvSample {
    char separator = ';';
    std::vector<std::vector<std::string>> rows;
};
CsvSample SampleCsv(std::string_view bytes, size_t maxRows = 6);

// "1.234,56", "-10,00", "(10.00)", "R$ 5,00-" in whole cents; false when the
// text is no amount in the given decimal style.
bool ParseStatementAmount(std::string_view text, char decimal, int64_t& cents);
// "31/12/2026", "31/12/26", "31-12-2026" or "2026-12-31".
std::optional<core::Day> ParseStatementDay(std::string_view text);

}  // namespace orlix::bank
