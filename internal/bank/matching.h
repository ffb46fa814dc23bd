#pragma once
// Pairing statement lines with ledger entries of the same cash box. Pure:
// the caller reads the entries and decides what to do with the proposals.
//
// A line and an entry can pair when their amounts are equal to the cent and
// their days are at most `windowDays` apart. Among an entry's candidates a
// pending entry beats a settled one, then an equal document number beats
// none, then the nearer day wins. Each entry pairs with one line at most. A
// line whose best candidates are equally good, or whose best entry is as
// good a match for another line, gets no suggestion: the equally good
// entries are listed for the user to choose from, never guessed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "internal/bank/statement.h"

namespace orlix::bank {

struct LedgerEntry {
    int64_t codigo = 0;
    core::Day date;
    core::Money amount;  // money in positive, money out negative
    std::string document;
    bool pending = true;  // not settled yet
};

struct Proposal {
    std::optional<int64_t> suggestion;
    std::vector<int64_t> ties;  // when there is no suggestion: the equally good entries, in code order
};

inline constexpr int kDefaultWindowDays = 3;

// One proposal per line, in the lines' order.
std::vector<Proposal> MatchLines(std::span<const StatementLine> lines, std::span<const LedgerEntry> entries,
                                 int windowDays = kDefaultWindowDays);

// Document numbers as banks and people write them: blanks around and leading
// zeros do not count; two empty ones do not match.
bool SameDocument(std::string_view a, std::string_view b);

}  // namespace orlix::bank
