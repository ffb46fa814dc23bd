/*
 * Lists for each statement line the entries of equal amount inside the day window, then pairs
 * lines and entries in repeated passes over those lists. Lines and entries are known by their
 * index in the two spans, and `taken` is what one pairing tells the next. Ledger codes come in
 * only at the end, as a suggestion for a paired line and as ties for the others.
 */
#include "internal/bank/matching.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "internal/core/ascii.h"

namespace orlix::bank {
namespace {

// Smaller is better: settled after pending, no document after a matching one, then the distance in days.
using Score = std::tuple<int, int, int>;

struct Candidate {
    size_t entry;
    Score score;
};

int DaysApart(core::Day a, core::Day b) {
    auto d = (std::chrono::sys_days(a) - std::chrono::sys_days(b)).count();
    return static_cast<int>(d < 0 ? -d : d);
}

// Keeps the last character, so "000" becomes "0" and stays distinct from an empty text. The result
// is a view into the caller's text.
std::string_view WithoutLeadingZeros(std::string_view text) {
    text = core::TrimAsciiSpace(text);
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    return text;
}

// Every entry each line could pair with, by the amount first.
std::vector<std::vector<Candidate>> CandidatesOf(std::span<const StatementLine> lines,
                                                 std::span<const LedgerEntry> entries, int windowDays) {
    std::multimap<int64_t, size_t> byAmount;
    for (size_t e = 0; e < entries.size(); ++e) byAmount.emplace(entries[e].amount.Cents(), e);
    std::vector<std::vector<Candidate>> out(lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
        auto [from, to] = byAmount.equal_range(lines[l].amount.Cents());
        for (auto it = from; it != to; ++it) {
            const LedgerEntry& entry = entries[it->second];
            int apart = DaysApart(lines[l].date, entry.date);
            if (apart > windowDays) continue;
            // Tuples compare from the left: a pending entry with another document two days off
            // scores {0, 1, 2} and beats a settled one with the same document and day, {1, 0, 0}.
            Score score{entry.pending ? 0 : 1, SameDocument(lines[l].document, entry.document) ? 0 : 1, apart};
            out[l].push_back({it->second, score});
        }
    }
    return out;
}

struct Best {
    std::optional<Score> score;
    std::vector<size_t> entries;
};

// A lower score restarts the list, an equal one joins it. With no free candidate the score stays
// empty.
Best BestFree(const std::vector<Candidate>& candidates, const std::vector<bool>& taken) {
    Best best;
    for (const auto& c : candidates) {
        if (taken[c.entry]) continue;
        if (!best.score || c.score < *best.score) {
            best.score = c.score;
            best.entries = {c.entry};
        } else if (c.score == *best.score) {
            best.entries.push_back(c.entry);
        }
    }
    return best;
}

}  // namespace

bool SameDocument(std::string_view a, std::string_view b) {
    a = WithoutLeadingZeros(a);
    b = WithoutLeadingZeros(b);
    return !a.empty() && a == b;
}

std::vector<Proposal> MatchLines(std::span<const StatementLine> lines, std::span<const LedgerEntry> entries,
                                 int windowDays) {
    auto candidates = CandidatesOf(lines, entries, windowDays);
    std::vector<bool> taken(entries.size(), false);
    std::vector<std::optional<size_t>> paired(lines.size());
    std::vector<Best> best(lines.size());
    // Pair the lines whose best entry is theirs alone until nothing changes:
    // each pairing frees other lines from a competitor.
    for (bool changed = true; changed;) {
        changed = false;
        // All lines are scored before any is paired, so a claim seen below may be out of date by
        // the time its turn comes.
        for (size_t l = 0; l < lines.size(); ++l) best[l] = paired[l] ? Best{} : BestFree(candidates[l], taken);
        for (size_t l = 0; l < lines.size(); ++l) {
            if (paired[l] || best[l].entries.size() != 1) continue;
            size_t entry = best[l].entries.front();
            if (taken[entry]) continue;  // paired earlier in this pass; the next pass looks again
            bool contested = false;
            for (size_t other = 0; other < lines.size() && !contested; ++other) {
                if (other == l || paired[other] || !best[other].score) continue;
                const auto& theirs = best[other].entries;
                // Only an equal or better score holds the line back: a rival at {0, 1, 2} does not
                // stop one at {0, 1, 0}, while two lines at the same score block each other.
                contested = *best[other].score <= *best[l].score &&
                            std::find(theirs.begin(), theirs.end(), entry) != theirs.end();
            }
            if (contested) continue;
            paired[l] = entry;
            taken[entry] = true;
            changed = true;
        }
    }
    std::vector<Proposal> out(lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
        if (paired[l]) {
            out[l].suggestion = entries[*paired[l]].codigo;
            continue;
        }
        // Scored again with the final `taken`, so paired entries are left out. Two lines
        // contesting one entry both list it, even as a single tie.
        for (size_t e : BestFree(candidates[l], taken).entries) out[l].ties.push_back(entries[e].codigo);
        std::sort(out[l].ties.begin(), out[l].ties.end());
    }
    return out;
}

}  // namespace orlix::bank
