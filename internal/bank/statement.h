#pragma once
// One bank statement as the readers hand it over: its lines in file order,
// each with the key that tells whether it was reconciled before.
#include <optional>
#include <string>
#include <vector>

#include "internal/core/date.h"
#include "internal/core/money.h"

namespace orlix::bank {

struct StatementLine {
    std::string id;           // "1", "2", … in file order; what the page sends back
    core::Day date;           // the day the bank booked it
    core::Money amount;       // credits positive, debits negative
    std::string description;  // UTF-8
    std::string document;     // check or reference number, may be empty
    std::string fitid;        // the bank's transaction id (OFX only)
    // What makes the line the same line in a later file: the bank's id, or
    // (without one) day, amount, description and which occurrence of those
    // it is, so two equal purchases on one day stay two lines.
    std::string key;
};

struct Statement {
    std::vector<StatementLine> lines;
    std::optional<core::Money> closingBalance;  // the bank's ledger balance, when the file has one
};

// Why a file could not be read: a dictionary key for the user, and a detail
// (a line number, a value) that goes with it.
struct ReadProblem {
    std::string key;
    std::string detail;
};

struct StatementRead {
    std::optional<Statement> statement;  // empty when `problem` says why
    ReadProblem problem;
};

inline StatementRead Problem(std::string key, std::string detail = {}) {
    return {std::nullopt, {std::move(key), std::move(detail)}};
}

// Gives the lines their ids and keys; a repeated bank id is the same line
// sent twice and is dropped.
void NumberLines(Statement& statement);

}  // namespace orlix::bank
