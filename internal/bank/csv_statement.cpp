/*
 * Turns a CSV bank statement into dated lines with amounts in cents, guided by a layout that says
 * which column holds what. ReadCsvStatement pulls records one at a time and sends their cells
 * through the day and amount parsers; the first record that fails discards the whole read.
 * SampleCsv is the lenient path: it picks the separator itself and returns raw rows, header
 * included.
 */
#include "internal/bank/csv_statement.h"

#include "internal/bank/text_encoding.h"
#include "internal/core/ascii.h"
#include "internal/import/import_csv.h"

namespace orlix::bank {
namespace {

// A negative column, or one past the end of the row, reads as empty. The result points into the
// row, so copy it before the next record refills that row.
std::string_view Cell(const std::vector<std::string>& row, int column) {
    if (column < 0 || static_cast<size_t>(column) >= row.size()) return {};
    return core::TrimAsciiSpace(row[static_cast<size_t>(column)]);
}

// Credit and debit columns: a debit is money out whatever sign it is written with.
bool AmountOf(const std::vector<std::string>& row, const CsvLayout& layout, int64_t& cents, bool& present) {
    // A single amount column takes precedence over credit and debit. A blank cell returns true
    // with present false; false means text that could not be read.
    if (layout.amount != kNoColumn) {
        std::string_view text = Cell(row, layout.amount);
        present = !text.empty();
        return !present || ParseStatementAmount(text, layout.decimal, cents);
    }
    int64_t credit = 0, debit = 0;
    std::string_view c = Cell(row, layout.credit), d = Cell(row, layout.debit);
    present = !c.empty() || !d.empty();
    if (!c.empty() && !ParseStatementAmount(c, layout.decimal, credit)) return false;
    if (!d.empty() && !ParseStatementAmount(d, layout.decimal, debit)) return false;
    // An empty side counts as zero, so a lone debit of 30,00 or -30,00 gives -3000.
    cents = credit - (debit < 0 ? -debit : debit);
    return true;
}

}  // namespace

bool CsvLayout::Complete() const {
    return date != kNoColumn && description != kNoColumn &&
           (amount != kNoColumn || credit != kNoColumn || debit != kNoColumn);
}

bool ParseStatementAmount(std::string_view text, char decimal, int64_t& cents) {
    const char grouping = decimal == ',' ? '.' : ',';
    bool negative = false, digits = false, afterDecimal = false;
    int64_t whole = 0, fraction = 0;
    int fractionDigits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (core::IsAsciiDigit(c)) {
            digits = true;
            if (afterDecimal) {
                if (++fractionDigits > 2) return false;
                fraction = fraction * 10 + (c - '0');
            } else {
                // Checked before multiplying, so the later conversion to cents stays within 64
                // bits.
                if (whole > 100000000000000LL) return false;
                whole = whole * 10 + (c - '0');
            }
        } else if (c == decimal && !afterDecimal) {
            afterDecimal = true;
        } else if (c == grouping && !afterDecimal) {
            // Grouping marks are dropped wherever they stand, so the decimal mark must be right:
            // with ',' as decimal, "12.50" reads as 1250.00.
            continue;
        } else if (c == '-' || c == '(' || c == ')') {
            // The sign may stand anywhere: "(12,00)" and "12,00-" both give -1200.
            negative = negative || c != ')';
        } else if (c == '+' || core::IsAsciiSpace(c) || c == 'R' || c == '$') {
            continue;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    // A lone fraction digit means tenths: "1.234,5" gives 1234 and 50, so 123450 cents.
    if (fractionDigits == 1) fraction *= 10;
    cents = whole * 100 + fraction;
    if (negative) cents = -cents;
    return true;
}

std::optional<core::Day> ParseStatementDay(std::string_view text) {
    text = core::TrimAsciiSpace(text);
    // Drops a time written after a space.
    text = text.substr(0, text.find(' '));
    if (text.size() >= 10 && text[4] == '-') return core::ParseIsoDay(text.substr(0, 10));
    std::string slashed(text);
    for (char& c : slashed)
        if (c == '-' || c == '.') c = '/';
    auto stored = core::DayMonthYearToStored(slashed);
    if (!stored) return std::nullopt;
    return core::ParseIsoDay(*stored);
}

StatementRead ReadCsvStatement(std::string_view bytes, const CsvLayout& layout) {
    if (LooksBinary(bytes)) return Problem("bank_err_encoding");
    if (!layout.Complete()) return Problem("bank_err_csv_columns");
    auto reader = importer::CsvReader::FromText(AsUtf8(bytes), layout.separator);
    Statement statement;
    std::vector<std::string> row;
    for (size_t record = 1;; ++record) {
        auto more = reader->Next(row);
        if (!more) return Problem("bank_err_csv_malformed", more.error().message);
        if (!*more) break;
        // The header still counts as a record, so the first data row after it is reported as 2.
        if (record == 1 && layout.header) continue;
        int64_t cents = 0;
        bool hasAmount = false;
        bool amountReads = AmountOf(row, layout, cents, hasAmount);
        std::string_view dateText = Cell(row, layout.date);
        // Rows with neither date nor amount are skipped; having just one of them is an error.
        if (dateText.empty() && !hasAmount) continue;
        auto day = ParseStatementDay(dateText);
        if (!day || !amountReads || !hasAmount) return Problem("bank_err_csv_value", std::to_string(record));
        StatementLine line;
        line.date = *day;
        line.amount = core::Money::FromCents(cents);
        line.description = std::string(Cell(row, layout.description));
        line.document = std::string(Cell(row, layout.document));
        statement.lines.push_back(std::move(line));
    }
    if (statement.lines.empty()) return Problem("bank_err_no_lines");
    NumberLines(statement);
    return {std::move(statement), {}};
}

CsvSample SampleCsv(std::string_view bytes, size_t maxRows) {
    CsvSample sample;
    if (LooksBinary(bytes)) return sample;
    std::string text = AsUtf8(bytes);
    // Must run before the text is moved into the reader.
    sample.separator = importer::ChooseSeparator(std::string_view(text).substr(0, text.find('\n')));
    auto reader = importer::CsvReader::FromText(std::move(text), sample.separator);
    std::vector<std::string> row;
    while (sample.rows.size() < maxRows) {
        auto more = reader->Next(row);
        // A malformed record ends the sample but keeps the rows already read.
        if (!more || !*more) break;
        sample.rows.push_back(row);
    }
    return sample;
}

}  // namespace orlix::bank
