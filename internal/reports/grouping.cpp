/*
 * Turns a sorted stream of rows into open, row and close calls on the sink, keeping one running
 * sum per open group level plus the report total.
 */
#include "internal/reports/grouping.h"

namespace orlix::reports {

// levels_ reads the member grouping_, already set because it is declared first; the parameter has
// been moved from.
GroupTotals::GroupTotals(std::unique_ptr<Grouping> grouping, std::unique_ptr<GroupedSink> sink)
    : grouping_(std::move(grouping)), sink_(std::move(sink)), levels_(grouping_->Levels()) {}

void GroupTotals::CloseFrom(int level) {
    // Innermost first, so a line's subtotal comes before its box's. Clearing the sums readies the
    // level for its next group.
    for (int l = levels_ - 1; l >= level; --l) {
        sink_->Close(l, groupSums_[l]);
        groupSums_[l] = {};
    }
}

void GroupTotals::Row(const ReportRow& row) {
    // Asked for the first row too, so that the grouping records its keys. An answer of levels_
    // runs neither loop: the row stays in the open groups.
    int from = grouping_->Breaks(row);
    if (!any_)
        from = 0;
    else
        CloseFrom(from);
    for (int l = from; l < levels_; ++l) sink_->Open(l, row);
    sink_->Row(row);
    for (int l = 0; l < levels_; ++l) groupSums_[l].Add(row);
    total_.Add(row);
    any_ = true;
}

void GroupTotals::End() {
    if (any_) CloseFrom(0);
    sink_->End(total_, any_);
}

}  // namespace orlix::reports
