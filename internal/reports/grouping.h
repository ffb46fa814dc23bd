#pragma once
// The grouping and totals link of the chain: rows arrive sorted by their
// groups (the query orders them), so a group ends where the next row's key
// differs. The renderer after it is told when groups open and close, with
// each closed group's sums and, at the end, the report's.
#include <memory>

#include "internal/reports/row_handler.h"

namespace orlix::reports {

// What a definition groups by. Levels are numbered from the outermost (0);
// there are at most kMaxGroupLevels.
inline constexpr int kMaxGroupLevels = 4;

class Grouping {
public:
    virtual ~Grouping() = default;
    virtual int Levels() const = 0;
    // Called once per row in order: the outermost level whose key differs
    // from the previous row's (Levels() when none does). The first row's
    // answer is ignored, so a grouping may record its keys here.
    virtual int Breaks(const ReportRow& row) = 0;
};

// No groups: the rows and the report's total.
class NoGrouping : public Grouping {
public:
    int Levels() const override { return 0; }
    int Breaks(const ReportRow&) override { return 0; }
};

class GroupedSink {
public:
    virtual ~GroupedSink() = default;
    virtual void Begin() {}
    virtual void Open(int /*level*/, const ReportRow& /*first*/) {}
    virtual void Row(const ReportRow& row) = 0;
    virtual void Close(int /*level*/, const Sums& /*sums*/) {}
    // After the last group closed; `any` is false when there were no rows.
    virtual void End(const Sums& total, bool any) = 0;
    virtual void Abort() {}
};

class GroupTotals : public RowHandler {
public:
    GroupTotals(std::unique_ptr<Grouping> grouping, std::unique_ptr<GroupedSink> sink);
    void Begin() override { sink_->Begin(); }
    void Row(const ReportRow& row) override;
    void End() override;
    void Abort() override { sink_->Abort(); }

private:
    void CloseFrom(int level);

    std::unique_ptr<Grouping> grouping_;
    std::unique_ptr<GroupedSink> sink_;
    const int levels_;
    Sums groupSums_[kMaxGroupLevels];
    Sums total_;
    bool any_ = false;
};

}  // namespace orlix::reports
