/*
 * Drops lines whose bank id came earlier in the statement and gives the rest their keys and
 * consecutive ids.
 */
#include "internal/bank/statement.h"

#include <map>
#include <set>

namespace orlix::bank {

void NumberLines(Statement& statement) {
    std::vector<StatementLine> kept;
    std::set<std::string> fitids;
    std::map<std::string, int> occurrences;
    for (auto& line : statement.lines) {
        if (!line.fitid.empty()) {
            if (!fitids.insert(line.fitid).second) continue;
            line.key = "fitid:" + line.fitid;
        } else {
            std::string base =
                core::IsoDay(line.date) + "|" + std::to_string(line.amount.Cents()) + "|" + line.description;
            // The first of two equal purchases ends in "|1", the second in "|2"; counting starts
            // afresh with each call.
            line.key = base + "|" + std::to_string(++occurrences[base]);
        }
        line.id = std::to_string(kept.size() + 1);
        kept.push_back(std::move(line));
    }
    statement.lines = std::move(kept);
}

}  // namespace orlix::bank
